// Live reload, game plugins, the input and system contexts.
#include "EditorTestSupport.h"

#include "EditorWindowState.h"
#include "KInput.h"
#include "KWinContext.h"
#include "Plugin.h"

#include "KEngine.h"
#include "KGame.h"
#include "KLevel.h"
#include "KTextureRef.h"
#include "KTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace ktest;

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
// Collects the events in the order testPluginReport receives them. It outlives a single test, so
// each step clears it first and then compares the whole list, which checks both the order and the
// absence of extra events.
std::vector<std::string> s_pluginEvents;

// An uncompressed 24-bit TGA of size x size pixels.
std::string tga(int size)
{
    // The 18 header bytes start at zero, so only the fields that differ are set: image type,
    // width, height and bits per pixel. Width and height get their low byte only, so size must
    // stay below 256. tga(2) gives 18 + 2 * 2 * 3 = 30 bytes.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = (char)size;
    bytes[14] = (char)size;
    bytes[16] = 24;
    bytes += std::string(size * size * 3, '\x7f');
    return bytes;
}

// Sets access and modification time to a chosen whole second, so that two writes in quick
// succession still differ in time, whatever the resolution of the file system's clock.
void setModificationTime(const std::string& path, time_t seconds)
{
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Puts the library beside the project file as Game.so, the path the plugin test later expects from
// getPath(). A null plugin copies nothing.
void makeProject(const ScratchDir& dir, const char* plugin)
{
    if (plugin)
        ASSERT_TRUE(copyFile(plugin, dir.file("Game.so").c_str()));
}
}

// C linkage keeps the name unmangled and default visibility keeps it exportable, so a library
// loaded at run time can find it in the test program. The text is copied into the list, so the
// pointer need only be valid during the call.
extern "C" __attribute__((visibility("default"))) void testPluginReport(const char* event)
{
    s_pluginEvents.push_back(event);
}

TEST(EditorLiveReload, ChangedTextureReloadsInOneTickOnlyWithFocusAndNoGame)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir dir;
    ASSERT_TRUE(editor->newProject(dir.file("live").c_str()));
    std::string path = dir.file("maps/t.tga");
    ASSERT_TRUE(writeFile(path, tga(2)));
    // The time of the first version; the rewritten file gets 2000000, so the change is visible
    // without waiting.
    setModificationTime(path, 1000000);
    KTextureRef* texture = editor->getLevel()->loadTexture(path.c_str());
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->getWidth(), 2u);

    ASSERT_TRUE(writeFile(path, tga(4)));
    setModificationTime(path, 2000000);

    // The changed file stays pending through the next two ticks. Neither may use up the change,
    // because the last tick must still find it and reload the texture.
    editor->setViewportFocus(false);
    editor->tick();
    EXPECT_EQ(texture->getWidth(), 2u) << "no reload without focus";
    editor->setViewportFocus(true);

    editor->getGame()->begin();
    ASSERT_TRUE(editor->getGame()->isRunning());
    editor->tick();
    EXPECT_EQ(texture->getWidth(), 2u) << "no reload while the game runs";
    editor->getGame()->end();

    editor->tick();
    EXPECT_EQ(texture->getWidth(), 4u);
}

TEST(EditorPlugins, OpeningAThenBEndsABeforeStartingB)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    // The third directory gets no library, and its project is the last one created, so the first
    // openProject below has no plugin to end.
    ScratchDir a, b, none;
    makeProject(a, TEST_PLUGIN_A);
    makeProject(b, TEST_PLUGIN_B);
    ASSERT_TRUE(editor->newProject(a.file("a").c_str()));
    ASSERT_TRUE(editor->newProject(b.file("b").c_str()));
    ASSERT_TRUE(editor->newProject(none.file("none").c_str()));

    // Drops whatever creating the three projects reported.
    s_pluginEvents.clear();
    ASSERT_TRUE(editor->openProject(a.file("a.kproj").c_str()));
    EXPECT_EQ(s_pluginEvents, std::vector<std::string>({"start A", "lua 42"}));
    EXPECT_NE(KEngine::getInstance()->getBehaviorManager()->getBehaviorByName("PluginBehaviorA"), nullptr);
    ASSERT_NE(editor->getGamePlugin(), nullptr);
    EXPECT_EQ(editor->getGamePlugin()->getPath(), a.file("Game.so"));

    s_pluginEvents.clear();
    ASSERT_TRUE(editor->openProject(b.file("b.kproj").c_str()));
    EXPECT_EQ(s_pluginEvents, std::vector<std::string>({"end A", "start B", "lua 42"}));
    // A's behaviour must leave the manager together with A; an entry left behind would refer to a
    // plugin that has already ended.
    EXPECT_EQ(KEngine::getInstance()->getBehaviorManager()->getBehaviorByName("PluginBehaviorA"), nullptr);
    EXPECT_NE(KEngine::getInstance()->getBehaviorManager()->getBehaviorByName("PluginBehaviorB"), nullptr);

    // A project without a plugin: B ends, an empty plugin object stays.
    s_pluginEvents.clear();
    ASSERT_TRUE(editor->openProject(none.file("none.kproj").c_str()));
    EXPECT_EQ(s_pluginEvents, std::vector<std::string>({"end B"}));
    ASSERT_NE(editor->getGamePlugin(), nullptr);
    EXPECT_FALSE(editor->getGamePlugin()->isLoaded());
}

TEST(EditorPlugins, LibraryWithOnlyEndPluginIsLoadedUnstartedAndStillEnded)
{
    // Allocated with new so that delete runs the destructor at a chosen point, between the check
    // that nothing was reported and the check for the end event.
    Plugin* plugin = new Plugin();
    s_pluginEvents.clear();
    EXPECT_TRUE(plugin->load(TEST_PLUGIN_ENDONLY));
    EXPECT_TRUE(plugin->isLoaded());
    EXPECT_EQ(plugin->getPath(), "");
    EXPECT_TRUE(s_pluginEvents.empty());
    delete plugin;
    EXPECT_EQ(s_pluginEvents, std::vector<std::string>({"end ENDONLY"}));

    // After a failed load the object must still be usable: it reports itself unloaded and is
    // destroyed normally at the end of the scope.
    Plugin missing;
    EXPECT_FALSE(missing.load("/no/such/Game.so"));
    EXPECT_FALSE(missing.isLoaded());
}

TEST(KInputTest, RegistryAndKeyCycle)
{
    KInput input;
    // These totals pin the built-in registry, so adding or removing a key or an axis means
    // changing them here.
    EXPECT_EQ(input.getKeysNumber(), 129u);
    EXPECT_EQ(input.getAxesNumber(), 27u);
    // A registered idle key reads 0 while an unknown name reads -1, so this also proves that each
    // name exists.
    for (const char* name : {"A", "Z", "BACKSPACE", "0", "9", "ENTER", "F12", "LALT", "MOUSE_BUTTON_X2",
                             "JOY1_BUTTON_A", "JOY4_BUTTON_DPADRIGHT"})
        EXPECT_EQ(input.getKeyState(name), 0) << name;

    // Key names are case-sensitive: "A" is registered, "a" is not, and pressing an unknown name
    // does not register it.
    input.downKey("a");
    EXPECT_FALSE(input.isKeyPressed("a"));
    EXPECT_EQ(input.getKeyState("a"), -1);

    // onKeyDown and onKeyUp hold only until the next flush, whereas isKeyPressed stays true across
    // flushes until upKey. The flush after the release brings the state back to 0.
    input.downKey("W");
    EXPECT_TRUE(input.isKeyPressed("W"));
    EXPECT_TRUE(input.onKeyDown("W"));
    input.flush();
    EXPECT_TRUE(input.isKeyPressed("W"));
    EXPECT_FALSE(input.onKeyDown("W"));
    input.upKey("W");
    EXPECT_TRUE(input.onKeyUp("W"));
    EXPECT_FALSE(input.isKeyPressed("W"));
    input.flush();
    EXPECT_EQ(input.getKeyState("W"), 0);

    // Creating a key that already exists resets it, so the press is lost.
    input.downKey("Q");
    input.createKey("Q");
    EXPECT_EQ(input.getKeyState("Q"), 0);

    // A flush clears the wheel but keeps the mouse position. Setting an unknown axis is ignored,
    // and reading it gives 0.
    input.setAxis("MOUSE_WHEEL", 3.0f);
    input.setAxis("MOUSE_X", 3.0f);
    input.setAxis("NOPE", 3.0f);
    input.flush();
    EXPECT_EQ(input.getAxis("MOUSE_WHEEL"), 0.0f);
    EXPECT_EQ(input.getAxis("MOUSE_X"), 3.0f);
    EXPECT_EQ(input.getAxis("NOPE"), 0.0f);

    // A property must be created before it can be set: the first value is dropped, the second is
    // kept.
    input.setProperty("p", 4);
    EXPECT_EQ(input.getProperty("p"), 0);
    input.createProperty("p");
    input.setProperty("p", 4);
    EXPECT_EQ(input.getProperty("p"), 4);
}

TEST(KInputTest, Touches)
{
    KInput input;
    // Touch 10 is outside the accepted range, so it is ignored and must not disturb another slot
    // such as 3.
    input.beginTouch(10, KVector2(1.0f, 2.0f));
    EXPECT_EQ(input.getTouchPhase(10), K_TOUCH_NONE);
    EXPECT_EQ(input.getTouchPhase(3), K_TOUCH_NONE);
    input.beginTouch(3, KVector2(1.0f, 2.0f));
    // An update keeps the former position as the last one: x goes from 1 to 5, so the last x reads
    // 1.
    input.updateTouch(3, KVector2(5.0f, 6.0f));
    EXPECT_EQ(input.getTouchPhase(3), K_TOUCH_MOVED);
    EXPECT_EQ(input.getTouchPosition(3).x, 5.0f);
    EXPECT_EQ(input.getLastTouchPosition(3).x, 1.0f);
    input.endTouch(3, KVector2(7.0f, 8.0f));
    EXPECT_EQ(input.getTouchPhase(3), K_TOUCH_ENDED);
    // The ended phase is visible until the flush, which then clears the phase and both positions.
    input.flush();
    EXPECT_EQ(input.getTouchPhase(3), K_TOUCH_NONE);
    EXPECT_EQ(input.getTouchPosition(3).x, 0.0f);
    EXPECT_EQ(input.getLastTouchPosition(3).x, 0.0f);
}

TEST(KWinContextTest, SizeWorkingDirectoryAndCursorWarnings)
{
    KWinContext context;
    EditorWindowState* state = EditorWindowState::getInstance();
    // The context takes its screen size from this shared state, so the values are saved here and
    // put back for the tests that follow.
    int width = state->viewportWidth, height = state->viewportHeight;
    state->viewportWidth = 0;
    state->viewportHeight = 0;
    // Starting at 1 shows that a zero size is really written and not just left untouched.
    unsigned int w = 1, h = 1;
    context.getScreenSize(&w, &h);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
    state->viewportWidth = 320;
    state->viewportHeight = 200;
    context.getScreenSize(&w, &h);
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 200u);
    state->viewportWidth = width;
    state->viewportHeight = height;

    EXPECT_EQ(std::string(context.getWorkingDirectory()), state->workingDirectory);

    testing::internal::CaptureStdout();
    context.hideCursor();
    context.setCursorPosition(1, 2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "--> Warning: Can't hide cursor! This has to be done in the FLTK window!\n"
              "--> Warning: Can't set cursor position! This has to be done in the FLTK window!\n");
    unsigned int t0 = context.getSystemTick();
    EXPECT_GE(context.getSystemTick() - t0, 0u);
}
