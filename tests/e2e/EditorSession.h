// The editor as a game maker uses it, under Xvfb: one real main window per test program (its
// viewport's first draw builds the editor core and opens the sample project given on the command
// line), driven through the menu, tree, page and panel callbacks. AnswerUi answers the file
// choosers and questions from queues and records every box. Also a child-process runner for the
// real programs (korvane-editor, the published player) and a PNG reader for the player's frames.
#pragma once

#include "DialogUi.h"

#include "KLog.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class Editor;
class Fl_Group;
class Fl_Widget;
class KObject3d;

class AnswerUi : public DialogUi
{
public:
    void alert(const std::string& text) override { alerts.push_back(text); }
    void message(const std::string& text) override { messages.push_back(text); }
    // Answers front first; an empty queue answers No.
    bool ask(const std::string& question) override;
    // Paths front first; an empty queue cancels.
    std::string chooseFile(const std::string& title, const std::string& filter, const std::string& directory,
                           bool save) override;
    void setTitle(const std::string& text) override { title = text; }
    void redrawViewport() override;
    bool makeViewportCurrent() override;
    void rebuildSceneTree() override;

    std::deque<bool> answers;
    std::deque<std::string> chosenPaths;
    std::vector<std::string> alerts;
    std::vector<std::string> messages;
    std::vector<std::string> choosers;
    std::string title;
};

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

// A finished child process.
struct ChildRun
{
    // Exit status; -1 when it did not exit by itself (killed, or could not start).
    int status = -1;
    // Standard output and standard error, interleaved as written.
    std::string output;
    // True when stopWhen asked for the stop and the process was still running after the grace time.
    bool stoppedByTest = false;

    bool contains(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Runs program with args (posix_spawn, argument array, no shell) in directory (empty: the test's),
// with SDL on X11 and OpenAL on its null device. stopWhen (may be empty) sees the output so far
// after each read; once it returns true the process runs graceSeconds more and is then killed
// (stoppedByTest; status stays -1 when it was still running then). A run past timeoutSeconds is
// killed and reported with status -1.
ChildRun runChild(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                  int timeoutSeconds, const std::function<bool(const std::string&)>& stopWhen = {},
                  int graceSeconds = 0);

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
