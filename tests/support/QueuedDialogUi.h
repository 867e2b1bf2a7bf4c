// The editor's dialogs for tests that drive the real main window (header only: include it only
// from programs that link the FLTK editor, kfluid): answers questions and file choosers from
// queues the test fills, records every box, question and chooser, and redraws the real viewport
// and scene tree as the program's own dialogs do.
#pragma once

#include "DialogUi.h"
#include "EditorWindow.h"
#include "PanelCallbacks.h"

#include <FL/Fl_Gl_Window.H>

#include <deque>
#include <string>
#include <vector>

struct ChooserCall
{
    std::string title;
    std::string filter;
    std::string directory;
    bool save;
};

class QueuedDialogUi : public DialogUi
{
public:
    void alert(const std::string& text) override { alerts.push_back(text); }
    void message(const std::string& text) override { messages.push_back(text); }
    // Answers front first; an empty queue answers No.
    bool ask(const std::string& question) override
    {
        questions.push_back(question);
        if (answers.empty())
            return false;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Answers front first, the question recorded with the others; an empty queue answers Cancel.
    SaveChoice askSaveChanges(const std::string& question) override
    {
        questions.push_back(question);
        if (saveChoices.empty())
            return SaveChoice::Cancel;
        SaveChoice choice = saveChoices.front();
        saveChoices.pop_front();
        return choice;
    }
    // Answers front first, the question recorded with the others; an empty queue answers Later.
    RecoverChoice askRecover(const std::string& question) override
    {
        questions.push_back(question);
        if (recoverChoices.empty())
            return RecoverChoice::Later;
        RecoverChoice choice = recoverChoices.front();
        recoverChoices.pop_front();
        return choice;
    }
    // Paths front first; an empty queue cancels (empty path).
    std::string chooseFile(const std::string& title, const std::string& filter, const std::string& directory,
                           bool save) override
    {
        choosers.push_back({title, filter, directory, save});
        if (chosenPaths.empty())
            return std::string();
        std::string path = chosenPaths.front();
        chosenPaths.pop_front();
        return path;
    }
    // Records every progress update; Cancel is "pressed" once more than cancelProgressAfter
    // updates were shown (never when negative).
    void showProgress(const Progress& shown) override { progress.push_back(shown); }
    bool isProgressCancelled() override
    {
        return cancelProgressAfter >= 0 && (int)progress.size() > cancelProgressAfter;
    }
    void hideProgress() override { progressHidden = true; }
    void setTitle(const std::string& text) override { title = text; }
    void redrawViewport() override
    {
        if (Fl_Gl_Window* viewport = EditorWindow::getInstance()->viewport)
            viewport->redraw();
    }
    // False when the viewport is not shown or has no GL context yet.
    bool makeViewportCurrent() override
    {
        Fl_Gl_Window* viewport = EditorWindow::getInstance()->viewport;
        if (!viewport || !viewport->shown() || !viewport->context())
            return false;
        viewport->make_current();
        return true;
    }
    void rebuildSceneTree() override { refresh_lists(); }

    // Empties the queues and the records (not the title).
    void clear()
    {
        answers.clear();
        saveChoices.clear();
        recoverChoices.clear();
        chosenPaths.clear();
        alerts.clear();
        messages.clear();
        questions.clear();
        choosers.clear();
        progress.clear();
        cancelProgressAfter = -1;
        progressHidden = false;
    }

    std::deque<bool> answers;
    std::deque<SaveChoice> saveChoices;
    std::deque<RecoverChoice> recoverChoices;
    std::deque<std::string> chosenPaths;

    std::vector<std::string> alerts;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<ChooserCall> choosers;
    std::vector<Progress> progress;
    int cancelProgressAfter = -1;
    bool progressHidden = false;
    std::string title;
};
