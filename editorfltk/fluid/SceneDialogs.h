// SceneDialogs: the two modal scene dialogs, "Scene setup" (name and script file of the current
// scene) and "New Scene" (the name of a scene to add), and how a dialog is run. Each opening
// builds a fresh dialog; the caller deletes it. run() shows the window and processes events until
// it is hidden; tests replace that step with setRunner to fill the fields and press the buttons.
//
// Ownership: a dialog object owns its window (deleted with the object). EditorWindow points at
// the new-scene name input while that dialog exists.
#pragma once

#include <functional>
#include <string>

class Fl_Button;
class Fl_Double_Window;
class Fl_Input;

class SceneSetupDlg
{
public:
    SceneSetupDlg();
    ~SceneSetupDlg();
    SceneSetupDlg(const SceneSetupDlg&) = delete;
    SceneSetupDlg& operator=(const SceneSetupDlg&) = delete;

    // True when the user pressed "Ok" (the window's title reads "Success").
    bool confirmed() const;

    Fl_Double_Window* window;
    Fl_Input* sceneName;
    Fl_Input* scriptFile;
    Fl_Button* browse;
    Fl_Button* ok;
    Fl_Button* cancel;
};

class NewSceneDlg
{
public:
    NewSceneDlg();
    ~NewSceneDlg();
    NewSceneDlg(const NewSceneDlg&) = delete;
    NewSceneDlg& operator=(const NewSceneDlg&) = delete;

    // The name confirmed with "Ok"; empty after "Cancel", the close box, or while open.
    std::string result;

    Fl_Double_Window* window;
    Fl_Input* sceneName;
    Fl_Button* ok;
    Fl_Button* cancel;
};

class SceneDialogs
{
public:
    typedef std::function<void(Fl_Double_Window*)> Runner;
    // Shows window and returns once it is hidden (the runner set by the last setRunner, else the
    // FLTK event loop).
    static void run(Fl_Double_Window* window);
    // An empty runner restores the event loop.
    static void setRunner(Runner runner);
};
