// The editor as a game maker uses it, under Xvfb: one real main window per test program (its
// viewport's first draw builds the editor core and opens the sample project given on the command
// line), driven through the menu, tree, page and panel callbacks. AnswerUi (QueuedDialogUi) answers
// the file choosers and questions from queues and records every box. The real programs (korvane-editor,
// the published player) run through ktest::runChild; RgbImage reads the player's PNG frames.
#pragma once

#include "ChildProcess.h"
#include "QueuedDialogUi.h"

#include "KLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class Editor;
class Fl_Group;
class Fl_Widget;
class KObject3d;

using ktest::ChildRun;
using ktest::runChild;

using AnswerUi = QueuedDialogUi;

// What the first draw left behind: the log lines until then, the objects of the current scene by
// name and the project file the editor opened.
struct FirstDrawState
{
    std::vector<KLogLine> lines;
    std::vector<std::string> objectNames;
    std::string projectFile;
    std::string levelFile;
    // Alerts shown until then.
    std::vector<std::string> alerts;
};

class EditorSession : public ::testing::Test
{
protected:
    // Builds and shows the window once (its command-line project: the sample); skips when there
    // is no display with OpenGL.
    void SetUp() override;
    void TearDown() override;

    static AnswerUi* ui();
    static const FirstDrawState& firstDraw();
    // The sample project of the repository.
    static std::string sampleProject();
    // The directory the editor runs in (the build tree's bin/).
    static std::string editorDirectory();

    // Selects the object's item in the scene tree and runs the tree's callback, as a click does.
    static void clickInTree(KObject3d* object);
    // Sets a number field and runs its callback, as typing and Enter do.
    static void typeNumber(Fl_Widget* field, double value);
    // The first widget labelled label inside group (depth first); null when none.
    static Fl_Widget* findWidget(Fl_Group* group, const std::string& label);
    // Lets FLTK draw and delete the widgets scheduled for deletion.
    static void settle();

    Editor* editor = nullptr;
    std::vector<KLogLine> lines;
};

// An RGB image read from a PNG file; empty (width 0) when the file cannot be read.
struct RgbImage
{
    int width = 0;
    int height = 0;
    // Rows from the top, 3 bytes per pixel.
    std::vector<unsigned char> pixels;

    static RgbImage read(const std::string& path);
    const unsigned char* at(int x, int y) const { return &pixels[((size_t)y * width + x) * 3]; }
};
