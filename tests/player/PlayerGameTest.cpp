// The real KorvanePlayer program on small projects: scripts and behaviours over 60 frames,
// physics, key events reaching scripts, level changes and quit, screenshots, a published copy
// playing from its package, and the errors for games it cannot play.
#include "GameProject.h"
#include "PlayerProcess.h"
#include "TestSupport.h"

#include "KBinMeshLoader.h"
#include "KImageLoader.h"
#include "KMeshFile.h"
#include "KPackageManagerNPK.h"
#include "KPhysicsProperties.h"

#include "KEngine.h"
#include "KImage.h"
#include "KMesh.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <sys/stat.h>

using ktest::ChildRun;
using ktest::runChild;

namespace
{
// "name x y z" lines printed by the test scripts, read back as numbers.
bool readPosition(const std::string& line, KVector3* position)
{
    char name[64];
    return sscanf(line.c_str(), "%63s %f %f %f", name, &position->x, &position->y, &position->z) == 4;
}

// A scene script that prints "at<frame> x y z" for the named object at each of the given frames.
std::string positionReporter(const std::string& object, std::initializer_list<int> frames)
{
    std::string table;
    for (int frame : frames)
        table += "[" + std::to_string(frame) + "] = true, ";
    return "frame = 0\n"
           "report = {" + table + "}\n"
           "function onSceneUpdate()\n"
           "  frame = frame + 1\n"
           "  if report[frame] then\n"
           "    local p = getPosition(getObject('" + object + "'))\n"
           "    print(string.format('at%d %f %f %f', frame, p[1], p[2], p[3]))\n"
           "  end\n"
           "end\n";
}

// Where a picture is red (the test meshes glow red) and how much of it is pure blue (the test
// cameras' clear colour).
struct RedArea
{
    unsigned int width = 0, height = 0;
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    unsigned int blue = 0;

    bool read(const std::string& file)
    {
        KImage image;
        if (!K_loadImage(file.c_str(), &image) || image.getComponents() < 3)
            return false;
        width = image.getWidth();
        height = image.getHeight();
        unsigned int components = image.getComponents();
        const unsigned char* pixels = (const unsigned char*)image.getData();
        for (unsigned int y = 0; y < height; y++)
            for (unsigned int x = 0; x < width; x++)
            {
                const unsigned char* p = pixels + ((size_t)y * width + x) * components;
                if (p[0] > 200 && p[1] < 60 && p[2] < 60)
                {
                    minX = std::min(minX, (int)x);
                    maxX = std::max(maxX, (int)x);
                    minY = std::min(minY, (int)y);
                    maxY = std::max(maxY, (int)y);
                }
                if (p[0] < 30 && p[1] < 30 && p[2] > 200)
                    blue++;
            }
        return true;
    }
};

class PlayerGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no X display: run under xvfb-run";
    }

    ktest::ScratchDir m_dir;
};
}

TEST_F(PlayerGameTest, BehaviourMovesItsObjectAndScriptsPrintOverSixtyFrames)
{
    {
        GameProject project(m_dir.path());
        project.writeBoxMesh("box.mesh", KVector3(1, 1, 1), KVector3(1, 0, 0));
        project.writeScript("mover.lua",
                            "public = {speed = 0.25}\n"
                            "calls = 0\n"
                            "function onSceneUpdate(object)\n"
                            "  translate(object, {public.speed, 0, 0})\n"
                            "  calls = calls + 1\n"
                            "  if calls == 1 then print('mover started') end\n"
                            "end\n");
        project.writeScript("scene.lua", positionReporter("Mover", {60}) +
                                             "print('scene script loaded')\n");
        project.addCamera(KVector3(0, 0, 50));
        KOEntity* mover = project.addBox("Mover", "box.mesh", KVector3(-5, 2, 0));
        project.addLuaBehavior(mover, "mover.lua");
        project.setSceneScript("scene.lua");
        ASSERT_TRUE(project.saveLevel("main.level"));
        ASSERT_TRUE(project.saveProject("demo", "main.level"));
    }

    ChildRun run = runChild(playerPath(), {m_dir.file("demo.kproj"), "320", "240", "0", "1", "--frames", "60"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.linesStartingWith("scene script loaded").size(), 1u) << run.output;
    EXPECT_EQ(run.linesStartingWith("mover started").size(), 1u) << run.output;
    std::vector<std::string> at = run.linesStartingWith("at60 ");
    ASSERT_EQ(at.size(), 1u) << run.output;
    KVector3 position;
    ASSERT_TRUE(readPosition(at[0], &position)) << at[0];
    // The behaviour ran in each of the 60 updates, before the scene script read the position
    // in the next one: 59 or 60 steps of 0.25 depending on the order within a frame.
    EXPECT_NEAR(position.x, -5.0f + 0.25f * 60, 0.25f * 1.01f) << at[0];
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    EXPECT_FLOAT_EQ(position.z, 0.0f);
}

TEST_F(PlayerGameTest, PhysicsBoxComesToRestOnTheGround)
{
    {
        GameProject project(m_dir.path());
        project.writeBoxMesh("box.mesh", KVector3(1, 1, 1), KVector3(1, 0, 0));
        project.writeBoxMesh("ground.mesh", KVector3(20, 20, 1), KVector3(0, 1, 0));
        project.writeScript("scene.lua", positionReporter("Crate", {100, 120}));
        project.addCamera(KVector3(0, -40, 10))->setEulerRotation(KVector3(90, 0, 0));
        project.addBox("Ground", "ground.mesh", KVector3(0, 0, 0))->createPhysicsProperties();
        KOEntity* crate = project.addBox("Crate", "box.mesh", KVector3(0, 0, 10));
        crate->createPhysicsProperties()->setMass(1.0f);
        project.setSceneScript("scene.lua");
        ASSERT_TRUE(project.saveLevel("main.level"));
        ASSERT_TRUE(project.saveProject("drop", "main.level"));
    }

    ChildRun run = runChild(playerPath(), {m_dir.file("drop.kproj"), "160", "120", "0", "0", "--frames", "120"});
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> at100 = run.linesStartingWith("at100 ");
    std::vector<std::string> at120 = run.linesStartingWith("at120 ");
    ASSERT_EQ(at100.size(), 1u) << run.output;
    ASSERT_EQ(at120.size(), 1u) << run.output;
    KVector3 before, after;
    ASSERT_TRUE(readPosition(at100[0], &before));
    ASSERT_TRUE(readPosition(at120[0], &after));
    // The ground's top is at z 1 and the crate's half height 1: it rests at z 2, not moving.
    EXPECT_NEAR(after.z, 2.0f, 0.05f) << at120[0];
    EXPECT_NEAR(after.z, before.z, 0.01f);
    EXPECT_NEAR(after.x, 0.0f, 0.05f);
    EXPECT_NEAR(after.y, 0.0f, 0.05f);
}

TEST_F(PlayerGameTest, SyntheticKeyEventsReachTheScriptsWithTheRegistryNames)
{
    {
        GameProject project(m_dir.path());
        project.writeScript("keys.lua",
                            "frame = 0\n"
                            "held = 0\n"
                            "function onSceneUpdate()\n"
                            "  frame = frame + 1\n"
                            "  for _, k in ipairs({'SPACE', 'LSHIFT', 'A', 'ENTER', 'F5', 'UP', '7'}) do\n"
                            "    if onKeyDown(k) then print('down ' .. k .. ' ' .. frame) end\n"
                            "    if onKeyUp(k) then print('up ' .. k .. ' ' .. frame) end\n"
                            "  end\n"
                            "  if isKeyPressed('SPACE') then held = held + 1 end\n"
                            "  if frame == 20 then print('held SPACE ' .. held) end\n"
                            "end\n");
        project.addCamera(KVector3(0, 0, 50));
        project.setSceneScript("keys.lua");
        ASSERT_TRUE(project.saveLevel("main.level"));
        ASSERT_TRUE(project.saveProject("keys", "main.level"));
    }

    ChildRun run = runChild(playerPath(), {m_dir.file("keys.kproj"), "160", "120", "0", "0", "--frames", "20",
                                             "--key-script",
                                             "5:down:Space,10:up:Space,3:down:Left Shift,4:down:A,4:up:A,"
                                             "6:down:Return,7:down:F5,8:down:Up,9:down:7"});
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> expected = {"down LSHIFT 3", "down A 4", "down SPACE 5", "down ENTER 6",
                                         "down F5 7",     "down UP 8", "down 7 9",    "up SPACE 10"};
    std::vector<std::string> seen;
    for (const char* prefix : {"down ", "up "})
        for (const std::string& line : run.linesStartingWith(prefix))
            seen.push_back(line);
    std::sort(seen.begin(), seen.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(a.rfind(' '))) < std::stoi(b.substr(b.rfind(' ')));
    });
    // A pressed and released before the same update: the update sees the release only.
    std::vector<std::string> withoutA;
    for (const std::string& line : seen)
        if (line.rfind(" A ") == std::string::npos)
            withoutA.push_back(line);
    std::vector<std::string> expectedWithoutA;
    for (const std::string& line : expected)
        if (line != "down A 4")
            expectedWithoutA.push_back(line);
    EXPECT_EQ(withoutA, expectedWithoutA) << run.output;
    EXPECT_EQ(run.linesStartingWith("up A 4").size(), 1u) << run.output;
    // Pressed in update 5, held through update 9, released in 10.
    EXPECT_EQ(run.linesStartingWith("held SPACE 5").size(), 1u) << run.output;
}

TEST_F(PlayerGameTest, LevelChangeRequestAndQuitEndTheRun)
{
    {
        GameProject project(m_dir.path());
        project.writeScript("first.lua",
                            "frame = 0\n"
                            "function onSceneUpdate()\n"
                            "  frame = frame + 1\n"
                            "  if frame == 5 then print('first asks for second'); loadLevel('levels/second.level') end\n"
                            "end\n");
        project.writeScript("second.lua",
                            "print('second level begins')\n"
                            "frame = 0\n"
                            "function onSceneUpdate()\n"
                            "  frame = frame + 1\n"
                            "  print('second frame ' .. frame)\n"
                            "  if frame == 3 then quit() end\n"
                            "end\n");
        project.addCamera(KVector3(0, 0, 50));
        project.setSceneScript("first.lua");
        ASSERT_TRUE(project.saveLevel("first.level"));
        project.addCamera(KVector3(0, 0, 50));
        project.setSceneScript("second.lua");
        ASSERT_TRUE(project.saveLevel("second.level"));
        ASSERT_TRUE(project.saveProject("levels", "first.level"));
    }

    // Thousands of frames asked for; quit ends the run after the third frame of the second level.
    ChildRun run = runChild(playerPath(), {m_dir.file("levels.kproj"), "160", "120", "0", "0", "--frames", "5000"}, "",
                              60);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.linesStartingWith("first asks for second").size(), 1u) << run.output;
    EXPECT_EQ(run.linesStartingWith("second level begins").size(), 1u) << run.output;
    EXPECT_EQ(run.linesStartingWith("second frame ").size(), 3u) << run.output;
}

TEST_F(PlayerGameTest, RunGameStartsItBesideTheProjectAndItPlaysInRealTime)
{
    {
        GameProject project(m_dir.path());
        project.writeScript("clock.lua",
                            "frame = 0\n"
                            "function onSceneUpdate()\n"
                            "  frame = frame + 1\n"
                            "  if frame == 30 then print('tick ' .. getSystemTick()); quit() end\n"
                            "end\n");
        project.addCamera(KVector3(0, 0, 50));
        project.setSceneScript("clock.lua");
        ASSERT_TRUE(project.saveLevel("main.level"));
        ASSERT_TRUE(project.saveProject("demo", "main.level"));
    }
    // As the editor's "Run Game" does: the player copied into the project directory, started
    // from another directory with the game name and the four numbers.
    std::string copy = m_dir.file("KorvanePlayer");
    ASSERT_TRUE(copyFile(playerPath().c_str(), copy.c_str()));
    ktest::ScratchDir elsewhere;
    ChildRun run = runChild(copy, {"demo", "160", "120", "0", "1"}, elsewhere.path(), 60);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> tick = run.linesStartingWith("tick ");
    ASSERT_EQ(tick.size(), 1u) << run.output;
    // 30 updates at 60 a second: the script's clock says about half a second.
    int milliseconds = std::stoi(tick[0].substr(5));
    EXPECT_GE(milliseconds, 450) << tick[0];
    EXPECT_LT(milliseconds, 5000) << tick[0];
}

// Not a speed test but a resource bound: a trivial scene played in real time sleeps between its
// updates whatever the vsync setting (vsync has no effect under Xvfb), so the player uses at most
// one core-second per second of play, where it once spun several cores. The script measures its
// process's processor time (os.clock) and the game clock from its 60th to its 240th update.
TEST_F(PlayerGameTest, PlayingATrivialSceneUsesAtMostOneCore)
{
    {
        GameProject project(m_dir.path());
        project.writeScript("idle.lua",
                            "frame = 0\n"
                            "function onSceneUpdate()\n"
                            "  frame = frame + 1\n"
                            "  if frame == 60 then cpu, tick = os.clock(), getSystemTick() end\n"
                            "  if frame == 240 then\n"
                            "    print(string.format('play %f %f', os.clock() - cpu, (getSystemTick() - tick) / 1000))\n"
                            "    quit()\n"
                            "  end\n"
                            "end\n");
        project.addCamera(KVector3(0, 0, 50));
        project.setSceneScript("idle.lua");
        ASSERT_TRUE(project.saveLevel("main.level"));
        ASSERT_TRUE(project.saveProject("idle", "main.level"));
    }
    for (const char* vsync : {"1", "0"})
    {
        SCOPED_TRACE(std::string("vsync ") + vsync);
        ChildRun run = runChild(playerPath(), {m_dir.file("idle.kproj"), "1024", "768", "0", vsync});
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<std::string> play = run.linesStartingWith("play ");
        ASSERT_EQ(play.size(), 1u) << run.output;
        double cpu = 0, wall = 0;
        ASSERT_EQ(sscanf(play[0].c_str(), "play %lf %lf", &cpu, &wall), 2) << play[0];
        // 180 updates at 60 a second.
        EXPECT_GE(wall, 2.9) << play[0];
        EXPECT_LT(cpu, wall) << cpu << " s of processor time in " << wall << " s of play";
    }
}

// Without a sound card the player falls back to OpenAL's null device with one warning, instead
// of the sound library's flood of errors, and plays.
TEST_F(PlayerGameTest, WithoutASoundCardThePlayerWarnsOnceAndUsesTheNullDevice)
{
    {
        GameProject project(m_dir.path());
        project.addCamera(KVector3(0, 0, 50));
        ASSERT_TRUE(project.saveLevel("main.level"));
        ASSERT_TRUE(project.saveProject("quiet", "main.level"));
    }
    ChildRun run = runChild(playerPath(), {m_dir.file("quiet.kproj"), "160", "120", "0", "1", "--frames", "3"},
                            std::string(), 60, ktest::noSoundCardEnvironment(m_dir.path()));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.linesStartingWith("WARNING OpenAL : ").size(), 1u) << run.output;
    for (const char* flood : {"AL lib", "ALSA lib", "ERROR"})
        EXPECT_FALSE(run.contains(flood)) << run.output;
}

TEST_F(PlayerGameTest, ScreenshotShowsTheMeshWhereTheCameraSeesIt)
{
    {
        GameProject project(m_dir.path());
        project.writeBoxMesh("box.mesh", KVector3(3, 3, 3), KVector3(1, 0, 0));
        project.addCamera(KVector3(0, 0, 50));
        // Above the centre of the view: the picture's upper half.
        project.addBox("Box", "box.mesh", KVector3(0, 8, 0));
        ASSERT_TRUE(project.saveLevel("main.level"));
        ASSERT_TRUE(project.saveProject("shot", "main.level"));
    }

    // A relative screenshot name is taken against the directory the player was started in.
    ChildRun run = runChild(playerPath(),
                              {m_dir.file("shot.kproj"), "320", "240", "0", "1", "--frames", "2", "--screenshot", "out.png"},
                              m_dir.path());
    ASSERT_EQ(run.status, 0) << run.output;

    RedArea red;
    ASSERT_TRUE(red.read(m_dir.file("out.png"))) << run.output;
    ASSERT_EQ(red.width, 320u);
    ASSERT_EQ(red.height, 240u);
    int minX = red.minX, maxX = red.maxX, minY = red.minY, maxY = red.maxY;
    unsigned int blue = red.blue;
    ASSERT_GE(maxX, 0) << "no red pixel: the box is not in the picture";
    // Centred across, in the upper half, and the rest is the camera's clear colour.
    EXPECT_NEAR((minX + maxX) / 2.0, 160.0, 3.0);
    EXPECT_LT((minY + maxY) / 2.0, 110.0);
    EXPECT_GT(maxX - minX, 10);
    EXPECT_GT(blue, 320u * 240u / 2);
}

// What the publisher does to a copy of the player: the three 64-byte fields overwritten with the
// project file's name, the start level and the renderer, each followed by a zero byte.
static bool patchPlayer(const std::string& source, const std::string& target, const std::string& game,
                        const std::string& level, const std::string& renderer)
{
    std::string bytes = ktest::readFile(source);
    if (bytes.empty())
        return false;
    const std::pair<const char*, const std::string*> fields[3] = {
        {"[EMBEDDED KPROJECT GAME NAME HERE]", &game},
        {"[EMBEDDED KPROJECT LEVEL NAME HERE]", &level},
        {"[EMBEDDED KPROJECT RENDERER]", &renderer}};
    for (const auto& field : fields)
    {
        std::string placeholder = field.first;
        placeholder.resize(63, ' ');
        placeholder.push_back('\0');
        size_t position = bytes.find(placeholder);
        if (position == std::string::npos || bytes.find(placeholder, position + 1) != std::string::npos)
            return false;
        bytes.replace(position, field.second->size() + 1, field.second->c_str(), field.second->size() + 1);
    }
    if (!ktest::writeFile(target, bytes))
        return false;
    return chmod(target.c_str(), 0755) == 0;
}

TEST_F(PlayerGameTest, PublishedCopyPlaysItsEmbeddedGameFromThePackage)
{
    std::string projectDirectory = m_dir.file("project");
    std::string published = m_dir.file("published");
    ASSERT_TRUE(createDirectory(projectDirectory.c_str()));
    ASSERT_TRUE(createDirectory(published.c_str()));
    {
        GameProject project(projectDirectory);
        project.writeBoxMesh("box.mesh", KVector3(1, 1, 1), KVector3(1, 0, 0));
        project.writeScript("mover.lua", "function onSceneUpdate(object) translate(object, {0, 0.5, 0}) end\n");
        project.writeScript("scene.lua", "print('packed scene script')\n" + positionReporter("Mover", {60}));
        project.addCamera(KVector3(0, 0, 50));
        project.addLuaBehavior(project.addBox("Mover", "box.mesh", KVector3(0, 0, 0)), "mover.lua");
        project.setSceneScript("scene.lua");
        ASSERT_TRUE(project.saveLevel("main.level"));
    }

    // As the publisher packs it: every file under its path relative to the project, the mesh in
    // its binary form under the mesh file's own name; nothing loose is left beside the player.
    std::string meshFile = projectDirectory + "/meshs/box.mesh";
    KMesh* mesh = KMesh::getNew();
    ASSERT_TRUE(xmlMeshLoad(meshFile.c_str(), mesh));
    ASSERT_TRUE(binMeshSave((meshFile + "._bin").c_str(), mesh));
    mesh->destroy();
    KPackageManagerNPK packages;
    KPackage* package = packages.openPackage((published + "/demo.npk").c_str());
    ASSERT_NE(package, nullptr);
    for (const char* entity : {"levels/main.level", "scripts/mover.lua", "scripts/scene.lua"})
        ASSERT_NE(packages.addFileToPackage((projectDirectory + "/" + entity).c_str(), package, entity), nullptr) << entity;
    ASSERT_NE(packages.addFileToPackage((meshFile + "._bin").c_str(), package, "meshs/box.mesh"), nullptr);
    ASSERT_TRUE(packages.closePackage(package));
    ASSERT_TRUE(removeDirectory(projectDirectory.c_str()));
    ASSERT_TRUE(patchPlayer(playerPath(), published + "/demo", "demo.kproj", "levels/main.level", "FixedRenderer"));

    // Started from elsewhere without arguments, as a double click would.
    ChildRun run = runChild(published + "/demo", {"--frames", "60", "--screenshot", "published.png"}, m_dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.linesStartingWith("packed scene script").size(), 1u) << run.output;
    // The mesh chain's XML loader gives way to the packed binary mesh without a word.
    for (const char* falseError : {"xmlMeshLoad", "WARNING", "ERROR"})
        EXPECT_FALSE(run.contains(falseError)) << run.output;
    // The binary mesh from the package is drawn (the published size is the default 1024 x 768).
    RedArea red;
    ASSERT_TRUE(red.read(m_dir.file("published.png")));
    EXPECT_EQ(red.width, 1024u);
    EXPECT_GE(red.maxX, 0) << "the packed mesh is not in the picture";
    std::vector<std::string> at = run.linesStartingWith("at60 ");
    ASSERT_EQ(at.size(), 1u) << run.output;
    KVector3 position;
    ASSERT_TRUE(readPosition(at[0], &position));
    EXPECT_NEAR(position.y, 0.5f * 60, 0.5f * 1.01f) << at[0];
}

TEST_F(PlayerGameTest, FolderPublishedByTheEditorCarriesItsLibrariesAndPlaysFromAnotherFolder)
{
#ifndef KORVANE_EDITOR_PATH
    GTEST_SKIP() << "the editor is not built";
#else
    {
        GameProject project(m_dir.path());
        project.writeBoxMesh("box.mesh", KVector3(1, 1, 1), KVector3(1, 0, 0));
        project.writeScript("mover.lua", "function onSceneUpdate(object) translate(object, {0.5, 0, 0}) end\n");
        project.writeScript("scene.lua", positionReporter("Mover", {60}));
        project.addCamera(KVector3(0, 0, 50));
        project.addLuaBehavior(project.addBox("Mover", "box.mesh", KVector3(-15, 0, 0)), "mover.lua");
        project.setSceneScript("scene.lua");
        ASSERT_TRUE(project.saveLevel("main.level"));
        ASSERT_TRUE(project.saveProject("game", "main.level", "StandardRenderer"));
    }
    ChildRun publish = runChild(KORVANE_EDITOR_PATH, {"--publish", m_dir.file("game.kproj")}, m_dir.path(), 300);
    ASSERT_EQ(publish.status, 0) << publish.output;
    std::string published = m_dir.file("published");
    ASSERT_TRUE(isFileExist((published + "/game").c_str())) << publish.output;
    ASSERT_TRUE(isFileExist((published + "/game.npk").c_str())) << publish.output;

    // Placed in another folder, of another depth, with the whole project gone.
    std::string elsewhere = m_dir.file("elsewhere/deeper/still");
    ASSERT_TRUE(createDirectory(elsewhere.c_str(), true));
    ASSERT_EQ(rename(published.c_str(), (elsewhere + "/game").c_str()), 0);
    for (const char* folder : {"meshs", "levels", "scripts", "maps", "sounds", "fonts", "shaders"})
        removeDirectory(m_dir.file(folder).c_str());
    std::remove(m_dir.file("game.kproj").c_str());
    const std::string game = elsewhere + "/game";

    // Every library beyond the base system comes from the game's own lib folder, the ones
    // of the engine's parts among them, whatever LD_LIBRARY_PATH says.
    ChildRun ldd = runChild("ldd", {game + "/game"}, std::string(), 60, {"LD_LIBRARY_PATH="});
    ASSERT_EQ(ldd.status, 0) << ldd.output;
    for (const char* part : {"libBulletDynamics.so", "libBulletCollision.so", "libLinearMath.so", "libluajit-5.1.so",
                             "libassimp.so", "libSDL2-2.0.so", "libopenal.so", "libfreetype.so", "libpng16.so",
                             "libjpeg.so", "libogg.so", "libvorbis.so", "libvorbisfile.so", "libz.so",
                             "libbrotlidec.so"})
    {
        std::vector<std::string> lines = ldd.linesStartingWith(std::string("\t") + part);
        ASSERT_EQ(lines.size(), 1u) << part << "\n" << ldd.output;
        EXPECT_NE(lines[0].find("=> " + game + "/lib/" + part), std::string::npos) << lines[0];
    }
    EXPECT_FALSE(ldd.contains("not found")) << ldd.output;

    // This run checks what the copied libraries do, not leaks: LeakSanitizer's exit-time scan
    // (it stops every thread of the process) has crashed on a loaded machine in the copy whose
    // libraries come from lib/, so it is left to the other player runs.
    std::vector<std::string> environment = ktest::gameEnvironment();
    environment.push_back("ASAN_OPTIONS=detect_leaks=0:detect_odr_violation=0");
    ChildRun run = runChild(game + "/game", {"--frames", "60", "--screenshot", "last.png"}, game, 120, environment);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> at = run.linesStartingWith("at60 ");
    ASSERT_EQ(at.size(), 1u) << run.output;
    KVector3 position;
    ASSERT_TRUE(readPosition(at[0], &position));
    EXPECT_NEAR(position.x, -15.0f + 0.5f * 60, 0.5f * 1.01f) << at[0];
    RedArea red;
    ASSERT_TRUE(red.read(game + "/last.png"));
    EXPECT_GE(red.maxX, 0) << "the published mesh is not in the picture";
#endif
}

TEST_F(PlayerGameTest, PublishVerifyPlaysEveryLevelAndNamesTheLevelAndEachFileTheGameCannotLoad)
{
#ifndef KORVANE_EDITOR_PATH
    GTEST_SKIP() << "the editor is not built";
#else
    {
        GameProject project(m_dir.path());
        project.writeBoxMesh("box.mesh", KVector3(1, 1, 1), KVector3(1, 0, 0));
        project.writeScript("fine.lua", "print(\"fine level runs\")\n");
        // A file the scripts read only while the game runs: no check of the level can see it.
        project.writeScript("needs.lua", "dofile(\"helper.lua\")\n");
        project.addCamera(KVector3(0, 0, 50));
        project.addBox("Box", "box.mesh", KVector3(0, 0, 0));
        project.setSceneScript("fine.lua");
        ASSERT_TRUE(project.saveLevel("main.level"));
        project.addCamera(KVector3(0, 0, 50));
        project.setSceneScript("needs.lua");
        ASSERT_TRUE(createDirectory(m_dir.file("levels/sub").c_str()));
        ASSERT_TRUE(project.saveLevel("sub/cave.level"));
        ASSERT_TRUE(project.saveProject("game", "main.level"));
    }

    ChildRun verify =
        runChild(KORVANE_EDITOR_PATH, {"--publish", m_dir.file("game.kproj"), "--verify"}, m_dir.path(), 300);
    EXPECT_EQ(verify.status, 1) << verify.output;
    EXPECT_TRUE(verify.contains("levels/sub/cave.level: missing file scripts/helper.lua\n")) << verify.output;
    EXPECT_FALSE(verify.contains("levels/main.level:")) << verify.output;
    EXPECT_TRUE(verify.contains("Verification failed: 1 problem\n")) << verify.output;

    // The level is played from the published copy's package, not from the project.
    ChildRun level = runChild(m_dir.file("published/game"), {"--frames", "3", "--level", "levels/main.level"},
                              m_dir.path());
    EXPECT_EQ(level.status, 0) << level.output;
    EXPECT_TRUE(level.contains("fine level runs")) << level.output;

    GameProject(m_dir.path()).writeScript("helper.lua", "print(\"helper here\")\n");
    verify = runChild(KORVANE_EDITOR_PATH, {"--publish", m_dir.file("game.kproj"), "--verify"}, m_dir.path(), 300);
    EXPECT_EQ(verify.status, 0) << verify.output;
    EXPECT_TRUE(verify.contains("Verified: the published game loads every file of every level\n")) << verify.output;
#endif
}

TEST_F(PlayerGameTest, GamesThatCannotBePlayedEndWithAMessage)
{
    ASSERT_TRUE(ktest::writeFile(m_dir.file("broken.kproj"), "<Project/>"));
    {
        GameProject project(m_dir.path());
        ASSERT_TRUE(project.saveProject("nolevel", "missing.level"));
    }
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{}, 1, "KorvanePlayer: no game given"},
        {{"nosuchgame", "--frames", "1"}, 1, "KorvanePlayer: cannot find the project \"nosuchgame\""},
        {{m_dir.file("broken.kproj"), "--frames", "1"}, 1, "KorvanePlayer: cannot read the project file"},
        {{m_dir.file("nolevel.kproj"), "160", "120", "0", "0", "--frames", "1"}, 1, "KorvanePlayer: cannot load the level"},
        {{"demo", "1024", "wide"}, 2, "KorvanePlayer: the height must be a whole number"},
        {{"demo", "--frames"}, 2, "KorvanePlayer: missing value after --frames"},
        {{"demo", "--fast"}, 2, "KorvanePlayer: unknown option --fast"},
    };
    for (const Case& c : cases)
    {
        ChildRun run = runChild(playerPath(), c.args, m_dir.path());
        EXPECT_EQ(run.status, c.status) << c.message << "\n" << run.output;
        EXPECT_EQ(run.linesStartingWith(c.message).size(), 1u) << run.output;
    }
}
