/*
 * Builds the real main window once per test process and gives each test a fresh level in it. The
 * first SetUp() creates the window and waits for its viewport; the statics keep the result, so
 * after a failure later tests skip without a new attempt. Log lines are captured from the end of
 * SetUp() until TearDown(), and logged() searches them.
 */
#include "MainWindowFixture.h"

#include "EditorWindow.h"
#include "MainWindow.h"
#include "PanelCallbacks.h"

#include "Editor.h"
#include "EditorWindowState.h"

#include "KEngine.h"
#include "KLevel.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>

#include <unistd.h>

namespace
{
TestDialogUi* s_ui = nullptr;
Fl_Double_Window* s_window = nullptr;
bool s_windowFailed = false;
std::string s_startDirectory;
}

TestDialogUi* MainWindowTest::ui()
{
    return s_ui;
}

Fl_Double_Window* MainWindowTest::window()
{
    return s_window;
}

void MainWindowTest::SetUp()
{
    if (!s_window && !s_windowFailed)
    {
        char buffer[4096];
        s_startDirectory = getcwd(buffer, sizeof(buffer)) ? buffer : ".";
        // The editor reads its helper meshes from its own directory, the build tree's bin/.
        if (chdir(KORVANE_BINARY_DIR "/bin") != 0)
            (void)chdir(KORVANE_BINARY_DIR);
        s_ui = new TestDialogUi();
        s_window = MainWindow::build(s_ui);
        if (!Fl::visual(FL_RGB))
            s_windowFailed = true;
        else
        {
            s_window->show();
            // Fl::wait() runs the event loop, which the viewport needs to initialise; 500 rounds
            // of 0.02 s limit this to about 10 seconds.
            for (int i = 0; i < 500 && !EditorWindowState::getInstance()->viewportInitialised; ++i)
                Fl::wait(0.02);
            s_windowFailed = !EditorWindowState::getInstance()->viewportInitialised;
        }
    }
    if (s_windowFailed)
        GTEST_SKIP() << "no display with OpenGL";

    editor = Editor::getExisting();
    ASSERT_NE(editor, nullptr);
    editor->setUi(s_ui);
    // GL calls made while the level is replaced need a current context.
    EditorWindow::getInstance()->viewport->make_current();
    EditorWindow::getInstance()->clearPaths();
    editor->newLevel();
    editor->resetUndo();
    refresh_lists();
    s_ui->clear();
    KLog::setCapture(&lines);
}

void MainWindowTest::TearDown()
{
    // The capture points at this fixture's own list, which is gone after the test.
    KLog::setCapture(nullptr);
}

bool MainWindowTest::logged(int level, const std::string& text) const
{
    for (const KLogLine& line : lines)
        if (line.level == level && line.text == text)
            return true;
    return false;
}

void MainWindowTest::makeProject(const std::string& directory, const std::string& name)
{
    std::string path = directory + "/" + name;
    // A failure only leaves this function; the calling test carries on.
    ASSERT_TRUE(editor->newProject(path.c_str()));
    EditorWindow* w = EditorWindow::getInstance();
    w->setProjectPaths(editor->getProjectFile());
    w->levelFile.clear();
    refresh_lists();
}
