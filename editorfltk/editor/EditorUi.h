// EditorUi: what the editor core asks of its user interface: alerts and questions, the main
// window's title, redrawing and making current the viewport, and rebuilding the scene tree.
// The core never talks to widgets directly; the main window implements this interface and hands
// it to Editor::setUi. The base class is complete on its own: it logs alerts and messages,
// answers every question with "no" (or the answer that changes nothing) and ignores the window
// requests (tests replace it).
//
// Ownership: whoever calls Editor::setUi keeps the object and must outlive the editor's use of it.
#pragma once

#include <string>

class EditorUi
{
public:
    virtual ~EditorUi() {}

    // A problem the user must see (a failed save, a missing data file).
    virtual void alert(const std::string& text);
    // Plain information.
    virtual void message(const std::string& text);
    // A yes/no question; true for yes.
    virtual bool ask(const std::string& question);

    // The answers of the unsaved-changes question.
    enum class SaveChoice
    {
        Save,
        DontSave,
        Cancel
    };
    // "Save changes to ...?" with the buttons Save (the default, Enter), Don't Save and Cancel;
    // closing the box or Escape is Cancel. The base class logs the question and answers Cancel.
    virtual SaveChoice askSaveChanges(const std::string& question);

    // The answers of the crash-recovery question; Later keeps the changes for the next start.
    enum class RecoverChoice
    {
        Recover,
        Discard,
        Later
    };
    // "Recover the unsaved changes of ...?" with Recover (the default, Enter) and Discard; closing
    // the box or Escape is Later. The base class logs the question and answers Later.
    virtual RecoverChoice askRecover(const std::string& question);

    // Long work (publishing, importing a mesh, opening a large level) shows where it is: what is
    // being done (title), its step, the file at hand and the fraction done (0 to 1; negative when
    // unknown). A cancellable one offers Cancel; the work asks isProgressCancelled between its
    // parts and stops, changing nothing, once it is true. showProgress opens the progress window
    // or updates it; hideProgress closes it. The base class shows nothing and never cancels.
    struct Progress
    {
        std::string title;
        std::string step;
        std::string file;
        double fraction = -1.0;
        bool cancellable = false;
    };
    virtual void showProgress(const Progress& progress) {}
    virtual bool isProgressCancelled() { return false; }
    virtual void hideProgress() {}

    // Copies the editor's title to the main window.
    virtual void setTitle(const std::string& title) {}
    // Asks for a new viewport frame.
    virtual void redrawViewport() {}
    // Makes the viewport's GL context current (the editor tears its GL services down at exit);
    // false when there is none any more.
    virtual bool makeViewportCurrent() { return false; }
    // Rebuilds the scene tree and scene menu after the level's scenes or objects changed.
    virtual void rebuildSceneTree() {}
};
