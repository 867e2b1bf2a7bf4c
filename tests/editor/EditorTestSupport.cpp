/*
 * Backs the editor tests with one GL window, one recording UI and one temporary directory, all
 * held in file-local statics. A global gtest environment sets TMPDIR and the current directory
 * before the tests run, and destroys the editor before it removes the directory. The editor is
 * built lazily: editor() asks haveGl(), which tries the window once, then makes the context
 * current before it creates the instance. runSelf() starts the same binary again and hands it the
 * directory through an environment variable.
 */
#include "EditorTestSupport.h"

#include "EditorWindowState.h"
#include "GlTestWindow.h"

#include "KLevel.h"
#include "KObject3d.h"
#include "KScene.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace
{
GlTestWindow* s_window = nullptr;
bool s_glTried = false;
bool s_haveGl = false;
RecordingUi s_ui;
std::string s_temporaryDirectory;

class EditorEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Child runs share the directory their parent chose.
        if (const char* shared = std::getenv("KORVANE_EDITOR_TEST_TMP"))
            s_temporaryDirectory = shared;
        else
        {
            char pattern[] = "/tmp/korvane-editor-test-XXXXXX";
            if (mkdtemp(pattern))
                s_temporaryDirectory = pattern;
        }
        setenv("TMPDIR", s_temporaryDirectory.c_str(), 1);
        chdir(edtest::dataDirectory().c_str());
    }
    void TearDown() override
    {
        edtest::destroyEditor();
        // Only the run that made the directory deletes it; a child finds the variable set and
        // leaves its parent's files alone.
        if (!std::getenv("KORVANE_EDITOR_TEST_TMP") && !s_temporaryDirectory.empty())
            std::system(("rm -rf '" + s_temporaryDirectory + "'").c_str());
    }
};

testing::Environment* const s_environment = testing::AddGlobalTestEnvironment(new EditorEnvironment);
}

bool RecordingUi::makeViewportCurrent()
{
    if (!s_window)
        return false;
    s_window->make_current();
    return true;
}

namespace edtest
{
bool haveGl()
{
    if (!s_glTried)
    {
        // Set before the attempt, so a failed open is remembered and not tried again by the next
        // caller.
        s_glTried = true;
        s_window = new GlTestWindow(64);
        s_haveGl = s_window->open();
    }
    return s_haveGl;
}

Editor* editor()
{
    if (!haveGl())
        return nullptr;
    Editor* editor = Editor::getExisting();
    if (!editor)
    {
        s_window->make_current();
        editor = Editor::getInstance();
        // Reached only for a new instance, so the first call after destroyEditor() wires the UI
        // and the viewport size again.
        editor->setUi(&s_ui);
        EditorWindowState* state = EditorWindowState::getInstance();
        state->viewportInitialised = true;
        state->viewportWidth = 640;
        state->viewportHeight = 480;
    }
    return editor;
}

RecordingUi* ui()
{
    return &s_ui;
}

void destroyEditor()
{
    // The window is null when nothing has asked for GL in this run.
    if (s_window)
        s_window->make_current();
    Editor::destroyInstance();
}

KScene* currentScene(Editor* editor)
{
    return editor->getLevel()->getCurrentScene();
}

std::vector<std::string> objectNames(Editor* editor)
{
    std::vector<std::string> list;
    KScene* scene = currentScene(editor);
    for (unsigned int i = 0; i < scene->getObjectsNumber(); ++i)
        list.push_back(scene->getObjectByIndex(i)->getName());
    return list;
}

const std::string& temporaryDirectory()
{
    return s_temporaryDirectory;
}

std::string dataDirectory()
{
    return std::string(KORVANE_SOURCE_DIR) + "/data";
}

ktest::ChildRun runSelf(const std::string& filter, const std::vector<std::string>& environment)
{
    std::vector<std::string> settings{"KORVANE_EDITOR_TEST_TMP=" + s_temporaryDirectory};
    settings.insert(settings.end(), environment.begin(), environment.end());
    return ktest::runChild("/proc/self/exe", {"--gtest_filter=" + filter}, std::string(), 300, settings);
}
}
