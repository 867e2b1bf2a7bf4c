// The type panels' field callbacks: thin adapters from a widget event to the panel's apply
// routine on the object named in "Name:".
#include "PanelFieldCallbacks.h"

#include "CameraPanel.h"
#include "DialogUi.h"
#include "EditorWindow.h"
#include "EntityPanel.h"
#include "LightPanel.h"
#include "MaterialEditDlg.h"
#include "ObjectPanels.h"
#include "SoundPanel.h"
#include "TextPanel.h"

#include "Editor.h"
#include "KFontRef.h"
#include "KLevel.h"
#include "KLog.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KPhysicsProperties.h"
#include "KScene.h"

#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

#include <string>

namespace
{
const char* const SOURCE = "editorfltk/fluid/callbacks";

// Fetches the object named in "Name:" anew on each event. find picks the kind and T follows from
// it: &KScene::getLightByName gives a KOLight. Null means no current scene or no such object, so
// callers test the result.
template <class T> T* lookup(T* (KScene::*find)(const char*) const)
{
    KScene* scene = ObjectPanels::currentScene();
    return scene ? (scene->*find)(ObjectPanels::editedName()) : nullptr;
}

void redrawSpecialPage()
{
    EditorWindow* w = EditorWindow::getInstance();
    if (w->specialPage)
        w->specialPage->redraw();
}

// A change that is its own undo step (a check box, a choice, a chosen file).
void recordChange()
{
    if (Editor* editor = Editor::getExisting())
        editor->recordChange();
}

// Runs the colour chooser on three fields; false when cancelled.
bool chooseColor(Fl_Value_Input* r, Fl_Value_Input* g, Fl_Value_Input* b)
{
    EditorWindow* w = EditorWindow::getInstance();
    if (!w->ui || !r || !g || !b)
        return false;
    // The chooser works on local copies, which reach the fields after it reports success; a
    // cancelled choice leaves the fields as they were.
    double red = r->value(), green = g->value(), blue = b->value();
    if (!w->ui->chooseColor("Choose a color", &red, &green, &blue))
        return false;
    // Setting the values does not run the fields' callbacks; the caller makes up for it by calling
    // the panel's edit routine.
    r->value(red);
    g->value(green);
    b->value(blue);
    return true;
}
}

// widget is part of the undo key. The colour chooser calls this with null, so its picks get a key
// of their own and do not merge with edits of a single colour field.
void edit_light_properties(Fl_Widget* widget, void*)
{
    EditorWindow* w = EditorWindow::getInstance();
    KOLight* light = lookup(&KScene::getLightByName);
    if (!light)
    {
        KLog::m_string = std::string("Light with the name '") + ObjectPanels::editedName() + "' does not exist!";
        KLog::log(K_LOG_WARNING, "edit_light_properties", SOURCE, __LINE__);
        return;
    }
    if (!w->lightPanel)
    {
        KLog::m_string = "There is no light selected! This should not happen!";
        KLog::log(K_LOG_ERROR, "edit_light_properties", SOURCE, __LINE__);
        return;
    }
    LightPanel::apply(w, light);
    ObjectPanels::recordEdit("light", widget, light->getName());
    ObjectPanels::redrawViewport();
    redrawSpecialPage();
}

void edit_light_check_callback(Fl_Widget*, void*)
{
    KOLight* light = lookup(&KScene::getLightByName);
    if (!light)
        return;
    LightPanel::applyChecks(EditorWindow::getInstance(), light);
    recordChange();
    ObjectPanels::redrawViewport();
}

void light_choose_color_callback(Fl_Widget*, void*)
{
    EditorWindow* w = EditorWindow::getInstance();
    if (chooseColor(w->lightRed, w->lightGreen, w->lightBlue))
        edit_light_properties(nullptr, nullptr);
}

void edit_entity_check_callback(Fl_Widget*, void*)
{
    EditorWindow* w = EditorWindow::getInstance();
    KOEntity* entity = lookup(&KScene::getEntityByName);
    if (!entity)
        return;
    // applyChecks can create or remove the physics properties, so their presence is noted first
    // and compared afterwards: gone means return, new means the panel is filled again, unchanged
    // means just a redraw.
    bool hadPhysics = entity->getPhysicsProperties() != nullptr;
    EntityPanel::applyChecks(w, entity);
    recordChange();
    if (hadPhysics && !entity->getPhysicsProperties())
        return;
    // Freshly created properties carry the engine's defaults: show them, so the next field edit
    // does not write the stale values still in the fields.
    if (!hadPhysics && entity->getPhysicsProperties())
        EntityPanel::show(w, entity, false);
    ObjectPanels::redrawViewport();
}

// data carries the shape code as an integer in the pointer. An entity without physics properties
// has nowhere to keep a shape, so the choice is ignored and no undo step is made.
void entity_shape_callback(Fl_Widget*, void* data)
{
    KOEntity* entity = lookup(&KScene::getEntityByName);
    if (entity && entity->getPhysicsProperties())
    {
        entity->getPhysicsProperties()->setCollisionShape((int)(fl_intptr_t)data);
        recordChange();
    }
}

void edit_entity_physics_callback(Fl_Widget* widget, void*)
{
    KOEntity* entity = lookup(&KScene::getEntityByName);
    if (!entity)
        return;
    EntityPanel::applyPhysics(EditorWindow::getInstance(), entity);
    ObjectPanels::recordEdit("physics", widget, entity->getName());
}

void edit_materials_callback(Fl_Widget*, void*)
{
    MaterialEditDlg* dialog = new MaterialEditDlg();
    // show() returns at once, so the dialog object must outlive this call; it is deleted here just
    // when no window was made.
    Fl_Double_Window* window = dialog->create_window(ObjectPanels::editedName());
    if (window)
        window->show();
    else
        delete dialog;
}

void edit_camera_properties(Fl_Widget* widget, void*)
{
    KOCamera* camera = lookup(&KScene::getCameraByName);
    if (!camera)
    {
        KLog::m_string = "Camera object does not exist!";
        KLog::log(K_LOG_ERROR, "edit_camera_properties", SOURCE, __LINE__);
        return;
    }
    CameraPanel::apply(EditorWindow::getInstance(), camera);
    ObjectPanels::recordEdit("camera", widget, camera->getName());
}

// Goes through recordChange() and not recordEdit, so a click is not merged by widget the way value
// edits are.
void edit_camera_properties_chk_btn(Fl_Widget*, void*)
{
    KOCamera* camera = lookup(&KScene::getCameraByName);
    if (!camera)
    {
        KLog::m_string = "Camera object does not exist!";
        KLog::log(K_LOG_ERROR, "edit_camera_properties_chk_btn", SOURCE, __LINE__);
        return;
    }
    CameraPanel::applyChecks(EditorWindow::getInstance(), camera);
    recordChange();
}

// On failure the text keeps the font it had; on success it has the font of path, loaded now or
// before.
bool text_load_font(const char* path, KOText* text)
{
    if (!path || !text)
        return false;
    // edit_text_properties comes here for each text field, so a change of size must not load the
    // font again. The comparison is by exact string: another spelling of the same path does load.
    if (text->getFontRef() && std::string(path) == text->getFontRef()->getFilename())
        return true;
    Editor* editor = Editor::getExisting();
    KFontRef* font = (editor && editor->getLevel()) ? editor->getLevel()->loadFont(path) : nullptr;
    if (!font)
    {
        EditorWindow* w = EditorWindow::getInstance();
        KLog::m_string = std::string("Could not load font ") + ((w->textFont && w->textFont->value()) ? w->textFont->value() : path);
        KLog::log(K_LOG_ERROR, "text_load_font", SOURCE, __LINE__);
        return false;
    }
    text->setFontRef(font);
    return true;
}

void edit_text_properties(Fl_Widget* widget, void*)
{
    EditorWindow* w = EditorWindow::getInstance();
    KOText* text = lookup(&KScene::getTextByName);
    if (!text)
    {
        KLog::m_string = "Text field does not exist!";
        KLog::log(K_LOG_ERROR, "edit_text_properties", SOURCE, __LINE__);
        return;
    }
    TextPanel::apply(w, text);
    // The other fields are already applied, and a failed font does not take them back: the edit is
    // still recorded below.
    if (w->textFont && !text_load_font(w->textFont->value(), text))
    {
        // Back to the font in use; left as it was, the wrong name would be tried and reported
        // again at the next change of a text field.
        w->textFont->value(text->getFontRef() ? text->getFontRef()->getFilename() : "");
        ObjectPanels::alert("Could not load font!");
    }
    ObjectPanels::recordEdit("text", widget, text->getName());
    ObjectPanels::redrawViewport();
}

void text_find_font_callback(Fl_Widget*, void*)
{
    EditorWindow* w = EditorWindow::getInstance();
    if (!w->ui)
        return;
    // The folder name is joined without a separator, so projectDirectory must end with one.
    std::string path = w->ui->chooseFile("Choose font", "*.ttf", w->projectDirectory + "fonts", false);
    // Looked up after the chooser has closed, so no pointer to a scene object is held while it is
    // open.
    KOText* text = lookup(&KScene::getTextByName);
    if (!text)
    {
        KLog::m_string = "Text field does not exist!";
        KLog::log(K_LOG_ERROR, "text_find_font_callback", SOURCE, __LINE__);
        return;
    }
    if (path.empty())
        return;
    // A font from outside the project is brought into its "fonts" folder, as Add Text does.
    if (Editor* editor = Editor::getExisting())
    {
        std::string reason;
        // The returned path replaces the chosen one; empty means the font could not be brought in,
        // and reason says why.
        path = editor->bringIntoProject(path, "fonts", &reason);
        if (path.empty())
        {
            ObjectPanels::alert(reason);
            return;
        }
    }
    if (text_load_font(path.c_str(), text))
    {
        // edit_text_properties loads the font named in this field, so the field must follow the
        // new font or the next edit would bring the old one back.
        if (w->textFont)
            w->textFont->value(path.c_str());
        recordChange();
        ObjectPanels::redrawViewport();
    }
    else
    {
        ObjectPanels::alert("Could not load font!");
    }
}

void text_alignment_callback(Fl_Widget*, void* data)
{
    KOText* text = lookup(&KScene::getTextByName);
    if (!text)
    {
        KLog::m_string = "Text field does not exist!";
        KLog::log(K_LOG_ERROR, "text_alignment_callback", SOURCE, __LINE__);
        return;
    }
    text->setAlign((int)(fl_intptr_t)data);
    recordChange();
    ObjectPanels::redrawViewport();
}

void text_choose_color_callback(Fl_Widget*, void*)
{
    EditorWindow* w = EditorWindow::getInstance();
    if (chooseColor(w->textRed, w->textGreen, w->textBlue))
        edit_text_properties(nullptr, nullptr);
}

// Serves "Loop" and "Relative" as well as the value fields, so their ticks are recorded under the
// widget's key too.
void edit_sound_properties(Fl_Widget* widget, void*)
{
    KOSound* sound = lookup(&KScene::getSoundByName);
    if (!sound)
        return;
    SoundPanel::apply(EditorWindow::getInstance(), sound);
    ObjectPanels::recordEdit("sound", widget, sound->getName());
}
