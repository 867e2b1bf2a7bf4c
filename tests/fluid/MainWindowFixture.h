// The main window under Xvfb for the menu, tool bar and player tests: one real main window (and
// so one real editor, built by the viewport's first draw) per test program, driven through its
// callbacks. TestDialogUi (QueuedDialogUi) answers the choosers and questions from queues and records
// every box.
#pragma once

#include "QueuedDialogUi.h"

#include "KLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class Editor;
class Fl_Double_Window;

using TestDialogUi = QueuedDialogUi;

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
