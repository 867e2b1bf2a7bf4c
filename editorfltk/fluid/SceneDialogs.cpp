/*
 * Runs two modal dialogs, one to set up the current scene and one to name a new scene, and holds
 * the menu callbacks that change scenes. A callback creates its dialog on the stack, passes the
 * window to SceneDialogs::run(), then reads the outcome from the dialog and hands it to the
 * Editor. The setup dialog reports acceptance through its window's label, the other through
 * result, where an empty string means cancelled. After a successful change the callbacks refresh
 * the lists.
 */
#include "SceneDialogs.h"

#include "DialogUi.h"
#include "EditorWindow.h"
#include "ObjectPanels.h"
#include "PanelCallbacks.h"

#include "Editor.h"
#include "KLevel.h"
#include "KLog.h"
#include "KScene.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>

#include <cstring>

namespace
{
const char* const SOURCE = "editorfltk/fluid/callbacks";
SceneDialogs::Runner s_runner;

void logLine(int level, const char* function, const char* text)
{
    KLog::m_string = text;
    KLog::log(level, function, SOURCE, __LINE__);
}

void hideWindow(Fl_Widget* widget, void*)
{
    // The close box and setupCancel() arrive with the dialog window itself, which has no parent
    // window and is hidden directly.
    if (widget->window())
        widget->window()->hide();
    else
        widget->hide();
}

void setupOk(Fl_Widget* widget, void*)
{
    // The label doubles as the dialog's result: confirmed() compares it with this very text, so
    // the two must change together. It starts as "Scene setup", so closing in another way counts
    // as cancelled.
    widget->window()->label("Success");
    widget->window()->hide();
}

void setupCancel(Fl_Widget* widget, void*)
{
    widget->window()->do_callback();
}

void setupBrowse(Fl_Widget* widget, void* data)
{
    SceneSetupDlg* dialog = (SceneSetupDlg*)data;
    DialogUi* ui = EditorWindow::getInstance()->ui;
    if (!ui)
        return;
    std::string path = ui->chooseFile("Choose file", "*.lua", "", false);
    if (!path.empty())
        dialog->scriptFile->value(path.c_str());
}

void newSceneOk(Fl_Widget* widget, void* data)
{
    NewSceneDlg* dialog = (NewSceneDlg*)data;
    // Ok on an empty field gives the same empty result as Cancel, so no scene is added.
    dialog->result = dialog->sceneName->value() ? dialog->sceneName->value() : "";
    dialog->window->hide();
}

void newSceneCancel(Fl_Widget*, void* data)
{
    NewSceneDlg* dialog = (NewSceneDlg*)data;
    dialog->result.clear();
    dialog->window->hide();
}

void newSceneClose(Fl_Widget*, void* data)
{
    newSceneCancel(nullptr, data);
}
}

SceneSetupDlg::SceneSetupDlg()
{
    // With no current group the window is created as a top-level one; the caller's group is put
    // back at the end.
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    window = new Fl_Double_Window(405, 132, "Scene setup");
    sceneName = new Fl_Input(3, 21, 150, 21, "Scene Name:");
    sceneName->align(FL_ALIGN_TOP_LEFT);
    scriptFile = new Fl_Input(6, 66, 363, 21, "LUA-Script:");
    scriptFile->align(FL_ALIGN_TOP_LEFT);
    browse = new Fl_Button(372, 66, 24, 21, "...");
    browse->callback(setupBrowse, this);
    ok = new Fl_Button(291, 96, 108, 27, "Ok");
    ok->callback(setupOk);
    cancel = new Fl_Button(9, 96, 108, 27, "Cancel");
    cancel->callback(setupCancel);
    window->end();
    window->set_modal();
    window->callback(hideWindow);
    Fl_Group::current(current);
}

SceneSetupDlg::~SceneSetupDlg()
{
    delete window;
}

bool SceneSetupDlg::confirmed() const
{
    return window->label() && std::strcmp(window->label(), "Success") == 0;
}

NewSceneDlg::NewSceneDlg()
{
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    window = new Fl_Double_Window(273, 87, "New Scene");
    ok = new Fl_Button(174, 48, 87, 27, "Ok");
    ok->callback(newSceneOk, this);
    cancel = new Fl_Button(9, 45, 78, 27, "Cancel");
    cancel->callback(newSceneCancel, this);
    sceneName = new Fl_Input(105, 12, 156, 27, "Scene Name:");
    window->end();
    window->set_modal();
    window->callback(newSceneClose, this);
    Fl_Group::current(current);
    // The input is also reachable through EditorWindow, but only while this dialog lives.
    EditorWindow::getInstance()->newSceneName = sceneName;
}

NewSceneDlg::~NewSceneDlg()
{
    EditorWindow* w = EditorWindow::getInstance();
    // The pointer is cleared before the input is deleted, and only if it is still this dialog's
    // own.
    if (w->newSceneName == sceneName)
        w->newSceneName = nullptr;
    delete window;
}

void SceneDialogs::run(Fl_Double_Window* window)
{
    // A runner replaces the loop below entirely and receives the window before it is shown.
    if (s_runner)
    {
        s_runner(window);
        return;
    }
    window->show();
    // Fl::wait() runs the button callbacks, and the loop ends when one of them hides the window.
    while (window->shown())
        Fl::wait();
}

void SceneDialogs::setRunner(Runner runner)
{
    s_runner = std::move(runner);
}

void scene_setup_callback(Fl_Widget*, void*)
{
    Editor* editor = Editor::getExisting();
    KScene* scene = ObjectPanels::currentScene();
    if (!editor || !scene)
        return;
    SceneSetupDlg dialog;
    dialog.scriptFile->value(scene->getScriptFilename());
    dialog.sceneName->value(scene->getName());
    SceneDialogs::run(dialog.window);
    if (!dialog.confirmed())
    {
        logLine(K_LOG_INFO, "scene_setup_callback", "Won't change scene.");
        return;
    }
    editor->setupCurrentScene(dialog.sceneName->value(), dialog.scriptFile->value());
    refresh_lists();
}

void add_scene_callback(Fl_Widget*, void*)
{
    Editor* editor = Editor::getExisting();
    if (!editor)
        return;
    std::string name;
    {
        // The name is copied out because the dialog is destroyed at the end of this block, before
        // the scene is added.
        NewSceneDlg dialog;
        SceneDialogs::run(dialog.window);
        name = dialog.result;
    }
    if (name.empty() || !editor->addScene(name.c_str()))
        return;
    refresh_lists();
    ObjectPanels::redrawViewport();
}

void delete_scene_callback(Fl_Widget*, void*)
{
    Editor* editor = Editor::getExisting();
    if (!editor || !editor->getLevel())
        return;
    // A refusal is reported as the last-scene case, and the lists stay as they are.
    if (!editor->deleteCurrentScene())
    {
        const char* text = "Can not delete scene! The level needs at least one scene!";
        logLine(K_LOG_INFO, "delete_scene_callback", text);
        ObjectPanels::alert(text);
        return;
    }
    refresh_lists();
    ObjectPanels::redrawViewport();
}
