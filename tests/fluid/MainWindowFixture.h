// The main window under Xvfb for the menu, tool bar and player tests: one real main window (and
// so one real editor, built by the viewport's first draw) per test program, driven through its
// callbacks. TestDialogUi answers the choosers and questions from queues and records every box.
#pragma once

#include "DialogUi.h"

#include "KLog.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

class Editor;
class Fl_Double_Window;

struct ChooserCall
{
    std::string title;
    std::string filter;
    std::string directory;
    bool save;
};

class TestDialogUi : public DialogUi
{
public:
    void alert(const std::string& text) override { alerts.push_back(text); }
    void message(const std::string& text) override { messages.push_back(text); }
    bool ask(const std::string& question) override;
    std::string chooseFile(const std::string& title, const std::string& filter, const std::string& directory,
                           bool save) override;
    void setTitle(const std::string& title) override { this->title = title; }
    void redrawViewport() override;
    bool makeViewportCurrent() override;
    void rebuildSceneTree() override;

    void clear();

    // Answers, used front first; an empty queue answers "no" and cancels.
    std::deque<bool> answers;
    std::deque<std::string> chosenPaths;

    std::vector<std::string> alerts;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<ChooserCall> choosers;
    std::string title;
};

class MainWindowTest : public ::testing::Test
{
protected:
    // Builds and shows the window once; skips when there is no display or no GL.
    void SetUp() override;
    void TearDown() override;

    // True when a line of that level and text was logged during the test.
    bool logged(int level, const std::string& text) const;
    // Gives the editor a fresh project at directory/name (through the editor, not the menu) and
    // the window the paths Open project would set.
    void makeProject(const std::string& directory, const std::string& name);

    static TestDialogUi* ui();
    static Fl_Double_Window* window();
    Editor* editor = nullptr;
    std::vector<KLogLine> lines;
};
