// Shared set-up of the editor tests: a private temporary directory (TMPDIR) for the undo ring,
// the source tree's data folder as current directory (gui/meshs is found there), one real GL
// window whose context stays current, and an EditorUi that records what the editor reports.
#pragma once

#include "Editor.h"
#include "EditorUi.h"

#include "ChildProcess.h"

class KScene;

#include <deque>
#include <string>
#include <vector>

class RecordingUi : public EditorUi
{
public:
    void alert(const std::string& text) override { alerts.push_back(text); }
    // Answers front first; an empty queue answers Later.
    RecoverChoice askRecover(const std::string& question) override
    {
        questions.push_back(question);
        if (recoverChoices.empty())
            return RecoverChoice::Later;
        RecoverChoice choice = recoverChoices.front();
        recoverChoices.pop_front();
        return choice;
    }
    void setTitle(const std::string& title) override { titles.push_back(title); }
    void redrawViewport() override { redraws++; }
    bool makeViewportCurrent() override;

    std::deque<RecoverChoice> recoverChoices;
    std::vector<std::string> questions;
    std::vector<std::string> alerts;
    std::vector<std::string> titles;
    int redraws = 0;
};

namespace edtest
{
// False when there is no display (the tests then skip).
bool haveGl();
// The editor, built on first use with the recording UI and its viewport marked drawn.
Editor* editor();
RecordingUi* ui();
// Destroys the editor (the next editor() builds a new one).
void destroyEditor();
// The current scene of editor's level, and the names of its objects in scene order.
KScene* currentScene(Editor* editor);
std::vector<std::string> objectNames(Editor* editor);
// The private temporary directory the undo ring lives in.
const std::string& temporaryDirectory();
// The data folder of the source tree (current directory of the tests).
std::string dataDirectory();
// Runs this test program again with only the tests filter names, in this run's temporary
// directory (KORVANE_EDITOR_TEST_TMP) and with the NAME=value settings of environment (a later
// one wins); blocks until it ends (killed after five minutes).
ktest::ChildRun runSelf(const std::string& filter, const std::vector<std::string>& environment);
}

#define EDTEST_REQUIRE_GL()                        \
    do                                             \
    {                                              \
        if (!edtest::haveGl())                     \
            GTEST_SKIP() << "no X display for GL"; \
    } while (0)
