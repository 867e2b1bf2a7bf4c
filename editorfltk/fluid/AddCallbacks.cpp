// The "Add" / "Add Object" menu items: meshes, lights, texts, cameras and sounds.
#include "MenuCallbacks.h"

#include "CallbackContext.h"
#include "DialogUi.h"
#include "EditorWindow.h"

#include "Editor.h"

namespace
{
// The chooser of an asset kind, starting in the project's folder of that kind.
std::string chooseAsset(const char* title, const char* filter, const char* folder)
{
    // The folder name is appended with no separator, so projectDirectory has to end with one.
    return CallbackContext::ui()->chooseFile(title, filter, EditorWindow::getInstance()->projectDirectory + folder,
                                             false);
}
}

void add_mesh_callback(Fl_Widget*, void*)
{
    // Without an editor there is nothing to add to, so the handlers here return before they open a
    // chooser.
    Editor* editor = CallbackContext::editor();
    if (!editor)
        return;
    std::string path = chooseAsset("Choose mesh", "*.mesh", "meshs");
    // An empty path means nothing was chosen. Here that skips the loading but still redraws and
    // refreshes below, while the font and sound handlers return at once.
    if (!path.empty())
    {
        if (!editor->addEntity(path.c_str()))
            CallbackContext::ui()->alert("Could not load the mesh \"" + path + "\"");
        CallbackContext::refresh();
    }
    CallbackContext::redrawViewport();
    CallbackContext::refresh();
}

void add_light_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    if (!editor)
        return;
    // No file is needed for a light, so the object is added straight away and the window then
    // brought up to date.
    editor->addLight();
    CallbackContext::refresh();
    CallbackContext::redrawViewport();
}

void add_text_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    if (!editor)
        return;
    std::string path = chooseAsset("Choose font", "*.ttf", "fonts");
    if (path.empty())
        return;
    std::string reason;
    // The editor's own reason is shown when it gives one; otherwise a general message names the
    // file. Either way the window is refreshed afterwards.
    if (!editor->addText(path.c_str(), &reason))
        CallbackContext::ui()->alert(reason.empty() ? "Could not load the font \"" + path + "\"" : reason);
    CallbackContext::redrawViewport();
    CallbackContext::refresh();
}

void add_camera_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    if (!editor)
        return;
    editor->addCamera();
    CallbackContext::redrawViewport();
    CallbackContext::refresh();
}

void add_sound_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    if (!editor)
        return;
    // FLTK's pattern syntax for "*.wav, *.ogg".
    std::string path = chooseAsset("Choose file", "*.{wav,ogg}", "sounds");
    if (path.empty())
        return;
    std::string reason;
    // Failure is reported as for texts: the editor's reason first, the general message when that
    // is empty.
    if (!editor->addSound(path.c_str(), &reason))
        CallbackContext::ui()->alert(reason.empty() ? "Could not load the sound \"" + path + "\"" : reason);
    CallbackContext::refresh();
    CallbackContext::redrawViewport();
}
