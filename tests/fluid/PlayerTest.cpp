// "Run Game" and "Update player": the player as a child process whose output reaches the output
// window, and the copy of the player and its libraries into the project.
#include "MainWindowFixture.h"

#include "EditorWindow.h"
#include "MenuCallbacks.h"
#include "PlayerOutputWindow.h"
#include "PlayerProcess.h"

#include "Editor.h"
#include "EditorWindowState.h"

#include "KLevel.h"
#include "KScene.h"
#include "KTools.h"

#include "TestSupport.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include <chrono>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A stand-in player: a script that prints what the test asks for.
void writePlayer(const std::string& directory, const std::string& body)
{
    std::string path = directory + "/KorvanePlayer";
    ASSERT_TRUE(ktest::writeFile(path, "#!/bin/sh\n" + body));
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

std::string outputText()
{
    std::unique_ptr<char, decltype(&free)> text(PlayerOutputWindow::getInstance()->getBuffer()->text(), free);
    return text.get();
}

// The level is saved before the run: give the project a level file so no chooser is needed.
void saveLevelOnce(TestDialogUi* ui, const std::string& directory)
{
    ui->chosenPaths = {directory + "/levels/start.level"};
    ASSERT_TRUE(save_level(false));
}
}

TEST(PlayerProcessTest, LinesKeepTheirLineFeedAndTheLastLineMayLackOne)
{
    PlayerProcess process;
    ASSERT_TRUE(process.start("/usr/bin/printf", {"one\\ntwo\\n%s", "three"}));
    std::vector<std::string> lines;
    std::string line;
    int got;
    while ((got = process.readLine(&line, -1)) >= 0)
        if (got > 0)
            lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n", "three"}));
    EXPECT_EQ(process.finish(), 0);
}

TEST(PlayerProcessTest, LongLinesGrowTheBufferBySteps)
{
    PlayerProcess process;
    std::string longLine(1000, 'x');
    ASSERT_TRUE(process.start("/bin/echo", {longLine}));
    EXPECT_EQ(process.getLineBufferSize() >= 256u, true);
    std::string line;
    ASSERT_EQ(process.readLine(&line, -1), 1);
    EXPECT_EQ(line, longLine + "\n");
    EXPECT_GE(process.getLineBufferSize(), 1002u);
    EXPECT_EQ(process.readLine(&line, -1), -1);
    process.finish();
}

TEST(PlayerProcessTest, ArgumentsReachTheChildWholeWithoutAShell)
{
    ktest::ScratchDir dir;
    std::string marker = dir.file("ran");
    PlayerProcess process;
    // A shell would run the command after ";"; the child must see it as one argument.
    ASSERT_TRUE(process.start("/bin/echo", {"a b; touch " + marker, "$HOME"}));
    std::string line;
    ASSERT_EQ(process.readLine(&line, -1), 1);
    EXPECT_EQ(line, "a b; touch " + marker + " $HOME\n");
    process.finish();
    EXPECT_FALSE(isFileExist(marker.c_str()));
}

TEST(PlayerProcessTest, AMissingExecutableDoesNotStart)
{
    PlayerProcess process;
    EXPECT_FALSE(process.start("/nonexistent/KorvanePlayer", {}));
    EXPECT_FALSE(process.isRunning());
}

TEST(PlayerGameNameTest, IsTheFileNameCutBeforeItsLastDot)
{
    EXPECT_EQ(player_game_name("/games/demo/demo.kproj"), "demo");
    EXPECT_EQ(player_game_name("/games/my.game.kproj"), "my.game");
    EXPECT_EQ(player_game_name("/games/plain"), "plain");
}

TEST_F(MainWindowTest, RunGameWithoutAProjectAlerts)
{
    play_game_callback(nullptr, nullptr);
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_EQ(ui()->alerts[0], "Can't run the game: You first have to open a project!");
}

TEST_F(MainWindowTest, RunGamePassesTheGameNameAndShowsTheOutput)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "my.game");
    saveLevelOnce(ui(), dir.path());
    writePlayer(dir.path(), "echo \"args: $*\"\necho \"cwd: $(pwd)\"\nprintf 'last line without feed'\n");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);

    play_game_callback(nullptr, nullptr);
    EXPECT_TRUE(ui()->alerts.empty());
    // The level was saved without asking.
    EXPECT_EQ(ui()->choosers.size(), 1u);
    EXPECT_EQ(outputText(),
              "args: my.game 1024 768 0 1\ncwd: " + std::string(cwd) + "\nlast line without feed");
    PlayerOutputWindow* output = PlayerOutputWindow::getInstance();
    ASSERT_FALSE(output->isClosed());
    Fl_Double_Window* shown = output->getWindow();
    EXPECT_EQ(shown->w(), 915);
    EXPECT_EQ(shown->h(), 210);
    EXPECT_STREQ(shown->label(), "Game output - my.game");
    // Above the editor: kept in front of it, and placed over it.
    EXPECT_TRUE(shown->non_modal());
    Fl_Double_Window* editor = window();
    EXPECT_GE(shown->x(), editor->x());
    EXPECT_GE(shown->y(), editor->y());
    EXPECT_LE(shown->y() + shown->h(), editor->y() + editor->h());
    EXPECT_EQ(output->getDisplay()->buffer(), output->getBuffer());

    // The next run empties the buffer first.
    writePlayer(dir.path(), "echo second run\n");
    play_game_callback(nullptr, nullptr);
    EXPECT_EQ(outputText(), "second run\n");
}

// Closing the output window stops the game (SIGTERM): what it printed before stays, nothing
// after; the next run opens the window again.
TEST_F(MainWindowTest, ClosingTheOutputWindowStopsTheGame)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "demo");
    saveLevelOnce(ui(), dir.path());
    writePlayer(dir.path(), "echo before\nsleep 0.5\necho after\n");
    Fl::add_timeout(0.2, [](void*) { PlayerOutputWindow::getInstance()->close(); });
    play_game_callback(nullptr, nullptr);
    PlayerOutputWindow* output = PlayerOutputWindow::getInstance();
    EXPECT_TRUE(output->isClosed());
    EXPECT_EQ(output->getWindow(), nullptr);
    EXPECT_EQ(outputText(), "before\n");
    Fl::check();

    writePlayer(dir.path(), "echo again\n");
    play_game_callback(nullptr, nullptr);
    EXPECT_FALSE(output->isClosed());
    EXPECT_EQ(outputText(), "again\n");
}

// Stop Game: a game that ends on SIGTERM ends at once; one that ignores it is killed after the
// two seconds of grace. Lines show as they arrive, before the game ends.
TEST_F(MainWindowTest, StopGameEndsTheGameAndKillsItAfterTheGraceTime)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "demo");
    saveLevelOnce(ui(), dir.path());
    static std::string shownBeforeStop;
    static std::chrono::steady_clock::time_point stoppedAt;
    struct Case
    {
        const char* script;
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {"echo started\nexec sleep 30\n", 0.0, 1.9},
        {"trap '' TERM\necho started\nwhile :; do sleep 0.1; done\n", 2.0, 10.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        writePlayer(dir.path(), c.script);
        shownBeforeStop.clear();
        Fl::add_timeout(0.5, [](void*) {
            shownBeforeStop = outputText();
            stoppedAt = std::chrono::steady_clock::now();
            stop_game_callback(nullptr, nullptr);
        });
        play_game_callback(nullptr, nullptr);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stoppedAt).count();
        EXPECT_EQ(shownBeforeStop, "started\n");
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LT(seconds, c.maxSeconds);
        EXPECT_FALSE(PlayerOutputWindow::getInstance()->isClosed());
    }
    // Without a running game it does nothing.
    stop_game_callback(nullptr, nullptr);
}

TEST_F(MainWindowTest, APlayerThatCannotStartIsReported)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "demo");
    saveLevelOnce(ui(), dir.path());
    unlink(dir.file("KorvanePlayer").c_str());
    // Not executable: exists but cannot start either.
    ASSERT_TRUE(ktest::writeFile(dir.file("KorvanePlayer"), "#!/bin/sh\necho never\n"));
    chmod(dir.file("KorvanePlayer").c_str(), 0644);
    play_game_callback(nullptr, nullptr);
    EXPECT_TRUE(logged(K_LOG_ERROR, "Could not start player!"));
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_EQ(ui()->alerts[0], "Could not start player! Make sure that the executable exists and you have rights "
                               "to start it.\nIf it does not exist, try the 'Update player' option in the project "
                               "menu.");
}

TEST_F(MainWindowTest, UpdatePlayerCopiesTheLibrariesAndThePlayer)
{
    ktest::ScratchDir project;
    ktest::ScratchDir own;
    makeProject(project.path(), "demo");
    unlink(project.file("KorvanePlayer").c_str());
    ASSERT_TRUE(ktest::writeFile(own.file("libgame.so"), "lib"));
    ASSERT_TRUE(ktest::writeFile(own.file("libsound.so.1"), "lib1"));
    ASSERT_TRUE(ktest::writeFile(own.file("notes.txt"), "no"));
    ASSERT_TRUE(ktest::writeFile(own.file("KorvanePlayer"), "player"));
    chmod(own.file("KorvanePlayer").c_str(), 0755);
    createDirectory(own.file("dir.so").c_str());

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(own.path().c_str()), 0);
    update_player_callback(nullptr, nullptr);
    EditorWindow::getInstance()->clearPaths();
    ktest::writeFile(own.file("later.so"), "x");
    update_player_callback(nullptr, nullptr);
    ASSERT_EQ(chdir(cwd), 0);

    EXPECT_EQ(ktest::readFile(project.file("libgame.so")), "lib");
    EXPECT_EQ(ktest::readFile(project.file("libsound.so.1")), "lib1");
    EXPECT_EQ(ktest::readFile(project.file("KorvanePlayer")), "player");
    EXPECT_EQ(access(project.file("KorvanePlayer").c_str(), X_OK), 0);
    EXPECT_FALSE(isFileExist(project.file("notes.txt").c_str()));
    EXPECT_FALSE(isFileExist(project.file("later.so").c_str()));
    EXPECT_TRUE(ui()->alerts.empty());
}

namespace
{
// The real player, copied into the project by "Update player" from the editor's directory (the
// fixture runs in the build's bin/, beside KorvanePlayer).
bool projectHasRealPlayer(const std::string& directory)
{
    update_player_callback(nullptr, nullptr);
    std::string text = ktest::readFile(directory + "/KorvanePlayer");
    return text.size() > 4 && text.compare(0, 4, "\x7f" "ELF") == 0;
}
}

// An editor started from another folder (its working directory holds no player) still puts the
// player of its own folder into a new project, so Run Game can start it.
TEST_F(MainWindowTest, NewProjectTakesThePlayerFromTheEditorsOwnFolder)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    if (!isFileExist((std::string(cwd) + "/KorvanePlayer").c_str()))
        GTEST_SKIP() << "KorvanePlayer is not built";
    ktest::ScratchDir start;
    ktest::ScratchDir dir;
    EditorWindowState::getInstance()->setWorkingDirectory(start.path() + "/");
    ui()->chosenPaths = {dir.file("fresh")};
    new_project_callback(nullptr, nullptr);
    EXPECT_TRUE(ui()->alerts.empty()) << ui()->alerts[0];
    EXPECT_EQ(ktest::readFile(dir.file("KorvanePlayer")), ktest::readFile(std::string(cwd) + "/KorvanePlayer"));
    EXPECT_EQ(access(dir.file("KorvanePlayer").c_str(), X_OK), 0);
}

TEST_F(MainWindowTest, RealPlayerReportsAProjectWithoutALevel)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "nolevel");
    if (!projectHasRealPlayer(dir.path()))
        GTEST_SKIP() << "KorvanePlayer is not built";
    // The save is cancelled: the project names no start level.
    play_game_callback(nullptr, nullptr);
    EXPECT_TRUE(ui()->alerts.empty());
    EXPECT_NE(outputText().find("KorvanePlayer: "), std::string::npos) << outputText();
}

TEST_F(MainWindowTest, RealPlayerRunsTheSavedLevelUntilItsScriptQuits)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "quitter");
    if (!projectHasRealPlayer(dir.path()))
        GTEST_SKIP() << "KorvanePlayer is not built";
    ASSERT_TRUE(ktest::writeFile(dir.file("scripts/quit.lua"),
                                 "function onSceneUpdate()\n  print(\"game frame\")\n  quit()\nend\n"));
    Editor::getExisting()->getLevel()->getCurrentScene()->setScriptFilename(dir.file("scripts/quit.lua").c_str());
    ui()->chosenPaths = {dir.file("levels/start.level")};
    play_game_callback(nullptr, nullptr);
    EXPECT_TRUE(ui()->alerts.empty());
    EXPECT_NE(outputText().find("game frame\n"), std::string::npos) << outputText();
}
