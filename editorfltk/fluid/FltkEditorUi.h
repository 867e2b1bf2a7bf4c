// FltkEditorUi: the real DialogUi. Alerts, messages and questions are FLTK's message boxes,
// choosers are FLTK's native file chooser; the window requests of the editor core go to the
// widgets EditorWindow points at (main window title, viewport) and to the list refresh.
//
// Ownership: the progress window only; the main window copies the title it is given.
#pragma once

#include "DialogUi.h"
#include "ProgressWindow.h"

#include <string>

class FltkEditorUi : public DialogUi
{
public:
    // Logged as well, so alerts also reach the log.
    void alert(const std::string& text) override;
    void message(const std::string& text) override;
    // Buttons "Yes" and "No"; the close box and Escape answer No.
    bool ask(const std::string& question) override;
    // Buttons "Don't Save", "Save" (the Enter button) and "Cancel" (the close box and Escape).
    SaveChoice askSaveChanges(const std::string& question) override;
    // Buttons "Discard" and "Recover" (the Enter button); the close box and Escape answer Later.
    RecoverChoice askRecover(const std::string& question) override;
    std::string chooseFile(const std::string& title, const std::string& filter, const std::string& directory,
                           bool save) override;

    // The progress window (ProgressWindow) above the main window.
    void showProgress(const Progress& progress) override;
    bool isProgressCancelled() override;
    void hideProgress() override;

    void setTitle(const std::string& title) override;
    void redrawViewport() override;
    bool makeViewportCurrent() override;
    void rebuildSceneTree() override;

private:
    ProgressWindow m_progress;
};
