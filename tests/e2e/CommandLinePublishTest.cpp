// The build-script path of the README: `korvane-editor --publish game.kproj --verify` on a copy of
// the sample project, then the published sample played headless; its scene and behaviour scripts run
// and its frame is drawn.
#include "EditorSession.h"

#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <set>

TEST(CommandLinePublish, PublishesTheSampleAndItsPlayerRunsIt)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    ktest::ScratchDir dir;
    const std::filesystem::path sample = KORVANE_SOURCE_DIR "/samples/demo";
    for (const auto& entry : std::filesystem::directory_iterator(sample))
        if (entry.path().filename() != "published")
            std::filesystem::copy(entry.path(), dir.file(entry.path().filename().string()),
                                  std::filesystem::copy_options::recursive);

    // --verify: a copy of the published game, away from the project, loads every file of the level.
    ChildRun publish =
        runChild(KORVANE_EDITOR_PATH, {"--publish", dir.file("demo.kproj"), "--verify"}, std::string(), 300);
    ASSERT_EQ(publish.status, 0) << publish.output;
    EXPECT_TRUE(publish.contains("Verified: the published game loads every file of every level\n")) << publish.output;
    ASSERT_TRUE(std::filesystem::exists(dir.file("published/demo")));
    ASSERT_TRUE(std::filesystem::exists(dir.file("published/demo.npk")));

    // Only the player, its package and its libraries (lib/ and the editor's own): no loose game files.
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("published")))
    {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "demo" || name == "demo.npk" || name == "lib" || name.find(".so") != std::string::npos)
            << name;
    }

    const std::string published = dir.file("published");
    ChildRun run = runChild(published + "/demo", {"--frames", "60", "--screenshot", "last.png"}, published, 600);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.contains("main.lua: the sample scene is running\n")) << run.output;
    EXPECT_TRUE(run.contains("spin.lua: Crate starts turning\n")) << run.output;

    // A real scene, not a cleared screen: the frame holds many colours.
    RgbImage frame = RgbImage::read(published + "/last.png");
    ASSERT_EQ(frame.width, 1024);
    ASSERT_EQ(frame.height, 768);
    std::set<int> colours;
    for (int y = 0; y < frame.height; y += 8)
        for (int x = 0; x < frame.width; x += 8)
        {
            const unsigned char* p = frame.at(x, y);
            colours.insert((p[0] << 16) | (p[1] << 8) | p[2]);
        }
    EXPECT_GT(colours.size(), 50u);
}
