// The "File" menu: projects, levels, the mesh import, saving and quitting.
#include "MenuCallbacks.h"

#include "CallbackContext.h"
#include "DialogUi.h"
#include "EditorWindow.h"

#include "Editor.h"
#include "EditorWindowState.h"

#include "KLog.h"

#include <FL/Fl.H>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const char* const SOURCE = "editorfltk/fluid/FileCallbacks";

// The Import Mesh chooser: every format the importer is tested with first (the default), then one
// filter per format. FLTK matches the patterns without regard to case (".3DS" files too).
const char* const IMPORT_FILTER = "All meshes (OBJ, COLLADA, 3DS, B3D, glTF, FBX, STL, PLY)\t"
                                  "*.{obj,dae,3ds,b3d,gltf,glb,fbx,stl,ply}\n"
                                  "Wavefront OBJ\t*.obj\n"
                                  "COLLADA\t*.dae\n"
                                  "3D Studio\t*.3ds\n"
                                  "Blitz3D\t*.b3d\n"
                                  "glTF 2.0\t*.{gltf,glb}\n"
                                  "FBX\t*.fbx\n"
                                  "STL\t*.stl\n"
                                  "PLY\t*.ply";
}

// True means the caller may go on and drop the current level: there is no editor, nothing is
// unsaved, the save worked or the user chose not to save. Callers ask this before they open a
// chooser or touch the level, so a Cancel leaves both as they were.
bool ask_to_save_changes()
{
    Editor* editor = CallbackContext::editor();
    if (!editor || !editor->hasUnsavedChanges())
        return true;
    const std::string& level = editor->getLevelFile();
    std::string question =
        level.empty() ? std::string("Save changes to the new level?") : "Save changes to \"" + level + "\"?";
    switch (CallbackContext::ui()->askSaveChanges(question))
    {
    case EditorUi::SaveChoice::Save:
        // A cancelled chooser or a failed save (alerted) keeps the changes and the level.
        return save_level(false);
    case EditorUi::SaveChoice::DontSave:
        // Nothing is reset here, so the changes are still in the editor: when the user then
        // cancels the project or level chooser, the level goes on as unsaved.
        return true;
    default:
        return false;
    }
}

void new_project_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    if (!editor || !ask_to_save_changes())
        return;
    EditorWindow* window = EditorWindow::getInstance();
    std::string path = CallbackContext::ui()->chooseFile("Select project file", "*.kproj", std::string(), true);
    if (path.empty())
        return;
    CallbackContext::log(K_LOG_INFO, "new_project_callback", SOURCE, __LINE__, "Creating new project in " + path);

    if (editor->newProject(path.c_str()))
    {
        window->levelFile.clear();
        // The editor appends ".kproj" when the chosen name lacks it.
        window->setProjectPaths(editor->getProjectFile());
    }
    else
        CallbackContext::ui()->alert("Could not create the project \"" + path + "\"");
    CallbackContext::refresh();
    CallbackContext::redrawViewport();
}

void new_level_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    if (!editor || !ask_to_save_changes())
        return;
    // Without this, a plain Save after New Level would write the new level over the file of the
    // previous one, since save_level() reuses a path that is not empty.
    EditorWindow::getInstance()->levelFile.clear();
    editor->newLevel();
    CallbackContext::refresh();
    CallbackContext::redrawViewport();
}

namespace
{
// Settles unsaved changes (or confirms closing the open project); false when the user cancelled.
bool mayCloseProject()
{
    Editor* editor = CallbackContext::editor();
    // The user gets one question at most: the save question when there are changes, otherwise the
    // closing question when a project is open. The editor is used unchecked, so callers test it
    // for null first.
    if (editor->hasUnsavedChanges())
        return ask_to_save_changes();
    return !EditorWindow::getInstance()->isProjectOpen() ||
           CallbackContext::ui()->ask("You need to close the current project. Do you want to proceed?");
}

// Opens the project file and makes it the window's project; alerts when it cannot be opened.
void openProjectFile(const std::string& path)
{
    Editor* editor = CallbackContext::editor();
    EditorWindow* window = EditorWindow::getInstance();
    if (editor->openProject(path.c_str()))
    {
        window->setProjectPaths(path);
        // The project brings its own level, so the path is read back from the editor and a later
        // Save goes to that file. When opening fails, the window keeps its former paths.
        window->levelFile = editor->getLevelFile();
        CallbackContext::log(K_LOG_INFO, "open_project_callback", SOURCE, __LINE__,
                             "Loaded level " + window->levelFile);
        CallbackContext::refresh();
    }
    else
        CallbackContext::ui()->alert("Could not open the project \"" + path + "\"");
    CallbackContext::redrawViewport();
    CallbackContext::redrawTree();
}
}

void open_project_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    if (!editor || !mayCloseProject())
        return;
    // getenv returns null when HOME is not set, and a std::string must not be built from null.
    const char* home = std::getenv("HOME");
    std::string path = CallbackContext::ui()->chooseFile("Open project", "*.kproj", home ? home : "", false);
    if (!path.empty())
        openProjectFile(path);
    else
    {
        CallbackContext::redrawViewport();
        CallbackContext::redrawTree();
    }
}

void open_recent_project(const std::string& path)
{
    Editor* editor = CallbackContext::editor();
    // An empty path is turned away before mayCloseProject(), so the user is not asked to close a
    // project for nothing.
    if (!editor || path.empty() || !mayCloseProject())
        return;
    openProjectFile(path);
}

void open_recent_callback(Fl_Widget*, void* data)
{
    const std::vector<std::string>& projects = EditorWindow::getInstance()->recentProjects;
    // The menu item carries its index in the pointer itself. A negative value turns into a huge
    // size_t, so the one upper test below rejects it as well; with 4 projects, 0 to 3 pass and 4
    // is ignored.
    size_t index = static_cast<size_t>(reinterpret_cast<intptr_t>(data));
    // A copy: opening the project rebuilds the list this item belongs to.
    if (index < projects.size())
        open_recent_project(std::string(projects[index]));
}

void open_level_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    if (!editor || !ask_to_save_changes())
        return;
    EditorWindow* window = EditorWindow::getInstance();
    std::string path = CallbackContext::ui()->chooseFile("Open level", "*.level", window->projectDirectory, false);
    if (!path.empty())
    {
        if (editor->loadLevel(path.c_str()))
        {
            CallbackContext::refresh();
            // Set once the level has loaded: after a failure the window keeps the former path, so
            // Save does not go to a file that could not be read.
            window->levelFile = path;
        }
        else
            CallbackContext::ui()->alert("Could not load the level \"" + path + "\"");
    }
    CallbackContext::redrawViewport();
    CallbackContext::redrawTree();
}

void import_mesh_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    if (!editor)
        return;
    EditorWindow* window = EditorWindow::getInstance();
    std::string path = CallbackContext::ui()->chooseFile("Choose file", IMPORT_FILTER,
                                                         window->projectDirectory, false);
    if (path.empty())
        return;
    std::string reason;
    if (!editor->importMesh(path.c_str(), &reason))
        CallbackContext::ui()->alert(reason.empty() ? "Could not import \"" + path + "\"" : reason);
    CallbackContext::refresh();
    CallbackContext::redrawViewport();
}

// Returns true when the level was written. The path goes first to the editor, since saveLevel()
// takes none, and to the window after success, so a failed or cancelled save leaves both with
// their former path.
bool save_level(bool alwaysAsk)
{
    Editor* editor = CallbackContext::editor();
    if (!editor)
        return false;
    EditorWindow* window = EditorWindow::getInstance();
    CallbackContext::log(K_LOG_INFO, "save_level_callback", SOURCE, __LINE__, "Saving level");

    std::string target = window->levelFile;
    if (alwaysAsk || target.empty())
    {
        target = CallbackContext::ui()->chooseFile("Select a file to save", "*.level",
                                                   window->projectDirectory + "levels", true);
        if (target.empty())
            return false;
        // A name typed without an extension still makes a level the Open Level filter lists.
        std::string name = target.substr(target.rfind('/') + 1);
        // The search starts at the second character, so a leading dot does not count as an
        // extension: "cave" becomes "cave.level", ".cave" becomes ".cave.level" and "cave.v2"
        // stays. Cutting at the last slash keeps dots in folder names out of it.
        if (name.find('.', 1) == std::string::npos)
            target += ".level";
    }

    std::string previousEditorFile = editor->getLevelFile();
    editor->setLevelFile(target);
    if (!editor->saveLevel())
    {
        // Nothing was written there: keep the path that names the level's last good file.
        editor->setLevelFile(previousEditorFile);
        editor->updateTitle(" *");
        return false;
    }
    window->levelFile = target;
    return true;
}

void save_level_callback(Fl_Widget*, void* data)
{
    // The menu item's data picks the kind of save: 1 opens the chooser even when the level has a
    // file, other values save to the known file.
    save_level(reinterpret_cast<intptr_t>(data) == 1);
}

bool recover_abandoned_work(const std::string& temporaryDirectory)
{
    Editor* editor = CallbackContext::editor();
    if (!editor || !editor->recoverAbandonedWork(temporaryDirectory))
        return false;
    EditorWindow* window = EditorWindow::getInstance();
    // Recovered work may belong to no project. The paths are cleared then, so the window does not
    // go on naming a project the editor does not report.
    if (editor->getProjectFile().empty())
        window->clearPaths();
    else
        window->setProjectPaths(editor->getProjectFile());
    window->levelFile = editor->getLevelFile();
    CallbackContext::refresh();
    CallbackContext::redrawViewport();
    CallbackContext::redrawTree();
    return true;
}

void offer_recovery_timeout(void*)
{
    // The editor exists once the viewport has drawn (and opened the command-line project).
    if (!EditorWindowState::getInstance()->viewportInitialised || !CallbackContext::editor())
    {
        // An FLTK timeout fires once, so it is added again until both conditions hold. After the
        // recovery attempt it is not added again, whatever the answer was.
        Fl::add_timeout(0.2, offer_recovery_timeout);
        return;
    }
    recover_abandoned_work(EditorWindowState::getTemporaryDirectory());
}

void quit_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    // Unsaved changes replace the exit question by the save question: Save exits once the file is
    // written, Don't Save exits at once, and Cancel or a failed save stays in the editor.
    if (editor && editor->hasUnsavedChanges())
    {
        if (ask_to_save_changes())
            std::exit(0);
        return;
    }
    if (CallbackContext::ui()->ask("Do you really want to exit?"))
        std::exit(0);
}
