// Projects and levels: layout, names, title, package, save and reopen, failures.
#include "EditorTestSupport.h"

#include "EditorWindowState.h"
#include "KPackageManagerNPK.h"
#include "KWinContext.h"
#include "ProjectInfo.h"

#include "KEngine.h"
#include "KLevel.h"
#include "KLog.h"
#include "KOLight.h"
#include "KScene.h"
#include "KTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/resource.h>

#include <unistd.h>

using namespace ktest;

// Both spellings of the name must lead to the same project file, demo.kproj, so one set of checks
// serves both rounds.
TEST(EditorProject, NewProjectLayoutWithOrWithoutExtension)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    for (const char* name : {"demo", "demo.kproj"})
    {
        // Each round has its own folder; files left by the first spelling would otherwise satisfy
        // the checks for the second.
        ScratchDir dir;
        // The player is copied from the directory in use before the switch.
        ScratchDir start;
        writeFile(start.file("KorvanePlayer"), "player");
        EditorWindowState::getInstance()->setWorkingDirectory(start.path() + "/");

        ASSERT_TRUE(editor->newProject(dir.file(name).c_str()));
        EXPECT_EQ(editor->getProjectFile(), dir.file("demo.kproj"));
        EXPECT_TRUE(isFileExist(dir.file("demo.kproj").c_str()));
        EXPECT_FALSE(isFileExist(dir.file("demo.kproj.kproj").c_str()));
        for (const char* folder : {"levels", "maps", "meshs", "sounds", "scripts", "shaders", "fonts"})
            EXPECT_TRUE(isDirectory(dir.file(folder).c_str())) << folder;
        EXPECT_EQ(readFile(dir.file("KorvanePlayer")), "player");
        // The window state and the engine's system context each hold a working directory. Both
        // must move to the project folder, with the closing slash, or relative paths would resolve
        // differently in the two.
        EXPECT_EQ(EditorWindowState::getInstance()->workingDirectory, dir.path() + "/");
        EXPECT_STREQ(editor->getSystemContext()->getWorkingDirectory(), (dir.path() + "/").c_str());
        EXPECT_EQ(editor->getLevelFile(), "");
        // The last part of the title is the level's file name. A new project has no level file
        // yet, so the title ends after the separator.
        EXPECT_EQ(editor->getTitle(), "Korvane - " + dir.file("demo.kproj") + " - ");
        EXPECT_TRUE(editor->isTitleChanged());
        ASSERT_EQ(editor->getLevel()->getScenesNumber(), 1u);
        EXPECT_STREQ(editor->getLevel()->getCurrentScene()->getName(), "Scene-1");
    }
}

// Started from a folder without a player, with none beside the program or in the current
// directory either: the project is made and the alert names every place looked in.
TEST(EditorProject, NewProjectWithoutAnyPlayerAlertsWhereItLooked)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir dir;
    ScratchDir start;
    EditorWindowState::getInstance()->setWorkingDirectory(start.path() + "/");
    // The list is taken before the project is made, because newProject moves the working
    // directory, which is its last entry. Asked for afterwards, it would no longer name the start
    // folder that was searched.
    std::vector<std::string> looked = editor->getPlayerDirectories();
    ASSERT_EQ(looked.size(), 3u);
    EXPECT_EQ(looked[1], edtest::dataDirectory() + "/");
    EXPECT_EQ(looked[2], start.path() + "/");
    // The test interface collects alerts, so it is emptied here to let the count of 1 below stand
    // for this call alone.
    edtest::ui()->alerts.clear();

    ASSERT_TRUE(editor->newProject(dir.file("game").c_str()));
    EXPECT_FALSE(isFileExist(dir.file("KorvanePlayer").c_str()));
    ASSERT_EQ(edtest::ui()->alerts.size(), 1u);
    for (const std::string& directory : looked)
        EXPECT_NE(edtest::ui()->alerts[0].find(directory), std::string::npos) << edtest::ui()->alerts[0];
    EXPECT_NE(edtest::ui()->alerts[0].find("KorvanePlayer"), std::string::npos);
    // A missing player is only reported: newProject still returns true and the new project becomes
    // the current one.
    EXPECT_EQ(editor->getProjectFile(), dir.file("game.kproj"));
}

TEST(EditorProject, SaveThenReopenOpensTheSavedLevel)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir dir;
    ASSERT_TRUE(editor->newProject(dir.file("game").c_str()));
    editor->addLight();
    // The level needs a file name before saveLevel. The title then shows just first.level, while
    // the project file records the path that leads to the level.
    editor->setLevelFile(dir.file("levels/first.level"));
    ASSERT_TRUE(editor->saveLevel());
    EXPECT_EQ(editor->getTitle(), "Korvane - " + dir.file("game.kproj") + " - first.level");
    ProjectInfo info;
    ASSERT_TRUE(info.read(dir.file("game.kproj").c_str()));
    EXPECT_EQ(info.startLevel, dir.file("levels/first.level"));
    EXPECT_EQ(info.renderer, "StandardRenderer");

    // An empty level takes the place of the saved one, so the light found after reopening can only
    // have come from the disk.
    editor->newLevel();
    EXPECT_EQ(editor->getLevel()->getCurrentScene()->getObjectsNumber(), 0u);
    EXPECT_EQ(editor->getTitle(), "Korvane - " + dir.file("game.kproj") + " - ");

    ASSERT_TRUE(editor->openProject(dir.file("game.kproj").c_str()));
    EXPECT_EQ(editor->getLevelFile(), dir.file("levels/first.level"));
    KScene* scene = editor->getLevel()->getCurrentScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getObjectsNumber(), 1u);
    EXPECT_STREQ(scene->getObjectByIndex(0)->getName(), "Light0");
    // Loading the level is not an undoable step, although it put an object into the scene.
    EXPECT_EQ(editor->getUndoCount(), 0);
}

// Three failures run through the same checks: a missing folder, a directory in the file's place
// and a write cut short. Each must give one alert and an error line in the log with the same text,
// and leave the star in the title.
TEST(EditorProject, FailedSaveSaysWhyAndKeepsTheUnsavedMark)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir dir;
    ASSERT_TRUE(editor->newProject(dir.file("game").c_str()));
    // A directory with the name of a level file, so that saving to this path fails with "Is a
    // directory".
    ASSERT_EQ(mkdir(dir.file("levels/x.level").c_str(), 0755), 0);
    struct Case
    {
        std::string target;
        std::string reason;
        // A file-size limit makes the write fail as a full disk would.
        rlim_t sizeLimit;
    } cases[] = {
        {dir.file("no/such/dir/x.level"), "No such file or directory", RLIM_INFINITY},
        {dir.file("levels/x.level"), "Is a directory", RLIM_INFINITY},
        {dir.file("levels/big.level"), "File too large", 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        editor->setLevelFile(c.target);
        edtest::ui()->alerts.clear();
        std::vector<KLogLine> lines;
        // The capture points at a vector local to this round, so it is taken off again right after
        // the save, before the vector goes out of scope.
        KLog::setCapture(&lines);
        struct rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        // Starting from a copy keeps the hard limit as it is. Only the soft limit is lowered, and
        // a process may raise that one again without privileges.
        struct rlimit limit = old;
        limit.rlim_cur = c.sizeLimit;
        // Writing past the size limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write returns the error "File too large" instead, and saveLevel can
        // report it.
        void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        bool saved = editor->saveLevel();
        // The old limit comes back before the signal handler does, and both before any check, so
        // that the test's own output is never written under the 16-byte limit.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, handler);
        KLog::setCapture(nullptr);

        EXPECT_FALSE(saved);
        // The title shows only what follows the last slash: no/such/dir/x.level gives x.level.
        std::string name = c.target.substr(c.target.rfind('/') + 1);
        EXPECT_EQ(editor->getTitle(), "Korvane - " + dir.file("game.kproj") + " - " + name + " *");
        std::string text = "Could not save the level to \"" + c.target + "\": " + c.reason;
        EXPECT_EQ(edtest::ui()->alerts, std::vector<std::string>{text});
        // The alerts must match exactly, but the log may hold other lines as well; one line with
        // the right level, function and text is enough.
        bool logged = false;
        for (const KLogLine& line : lines)
            logged |= line.level == K_LOG_ERROR && line.function == "Editor::saveLevel" && line.text == text;
        EXPECT_TRUE(logged);
    }
    // The 16-byte limit stops this save after the writing could begin, so this also shows that no
    // cut-off file stays behind under the level's name.
    EXPECT_FALSE(isFileExist(dir.file("levels/big.level").c_str()));
    // The project file was not pointed at an unwritten level.
    ProjectInfo info;
    ASSERT_TRUE(info.read(dir.file("game.kproj").c_str()));
    EXPECT_EQ(info.startLevel.find(".level"), std::string::npos) << info.startLevel;
}

// One stray file lies in the project folder and one in a subfolder, so clearing only the top level
// would fail. The project file beside them has to survive.
TEST(EditorProject, OpeningAProjectRemovesTheTemporariesOfKilledSaves)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir dir;
    ASSERT_TRUE(editor->newProject(dir.file("game").c_str()));
    // What a save killed part-way leaves: a temporary that no running save holds.
    for (const char* stray : {".ksave-a1b2c3", "meshs/.ksave-Zz09xy"})
        ASSERT_TRUE(writeFile(dir.file(stray), "<Korvane version=\"3.0\">\n<Level>"));
    ASSERT_TRUE(editor->openProject(dir.file("game.kproj").c_str()));
    EXPECT_FALSE(isFileExist(dir.file(".ksave-a1b2c3").c_str()));
    EXPECT_FALSE(isFileExist(dir.file("meshs/.ksave-Zz09xy").c_str()));
    EXPECT_TRUE(isFileExist(dir.file("game.kproj").c_str()));
}

TEST(EditorProject, UnreadableProjectLeavesEverythingAsItWas)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir dir;
    ASSERT_TRUE(editor->newProject(dir.file("game").c_str()));
    // The light gives the level an object and an undo step, so that a failed open which reset
    // either of them would show.
    editor->addLight();
    writeFile(dir.file("broken.kproj"), "not a project <<<");
    std::string title = editor->getTitle();
    std::string working = EditorWindowState::getInstance()->workingDirectory;
    // The scene is compared by pointer below: a level reloaded with equal contents would still
    // count as a change.
    KScene* scene = editor->getLevel()->getCurrentScene();
    int undoCount = editor->getUndoCount();

    // Three ways to fail: a file that does not parse, a file that does not exist, and no name at
    // all. The state is checked once after all of them, so none may leave a trace.
    EXPECT_FALSE(editor->openProject(dir.file("broken.kproj").c_str()));
    EXPECT_FALSE(editor->openProject(dir.file("missing.kproj").c_str()));
    EXPECT_FALSE(editor->openProject(nullptr));
    EXPECT_EQ(editor->getProjectFile(), dir.file("game.kproj"));
    EXPECT_EQ(editor->getTitle(), title);
    EXPECT_EQ(EditorWindowState::getInstance()->workingDirectory, working);
    EXPECT_EQ(editor->getLevel()->getCurrentScene(), scene);
    EXPECT_EQ(scene->getObjectsNumber(), 1u);
    EXPECT_EQ(editor->getUndoCount(), undoCount);
}

TEST(EditorProject, PackageBesideTheProjectIsMountedAndUnmountedOnTheNextProject)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir a;
    ScratchDir b;
    ASSERT_TRUE(editor->newProject(a.file("demo").c_str()));
    // A second project is opened before the package is written, so demo is not the current project
    // while its package comes into being.
    ASSERT_TRUE(editor->newProject(b.file("other").c_str()));

    // demo.npk holds one file.
    writeFile(a.file("readme.txt"), "inside");
    KPackageManagerNPK* manager = editor->getPackageManager();
    KPackage* package = manager->openPackage(a.file("demo.npk").c_str());
    ASSERT_NE(package, nullptr);
    ASSERT_NE(manager->addFileToPackage(a.file("readme.txt").c_str(), package, "readme.txt"), nullptr);
    // The package is closed before the project is opened, so what gets mounted is the finished
    // file.
    ASSERT_TRUE(manager->closePackage(package));

    // The package is found by name: demo.npk lies beside demo.kproj and has the same base name.
    ASSERT_TRUE(editor->openProject(a.file("demo.kproj").c_str()));
    EXPECT_NE(manager->getMountedPackage(), nullptr);
    EXPECT_NE(manager->findEntity("readme.txt"), nullptr);

    // Project B must not see A's files.
    ASSERT_TRUE(editor->openProject(b.file("other.kproj").c_str()));
    EXPECT_EQ(manager->getMountedPackage(), nullptr);
    // Mounted once more, because creating a project must unmount the package just as opening one
    // does, and that is a separate path to test.
    ASSERT_TRUE(editor->openProject(a.file("demo.kproj").c_str()));
    EXPECT_NE(manager->getMountedPackage(), nullptr);
    ASSERT_TRUE(editor->newProject(b.file("third").c_str()));
    EXPECT_EQ(manager->getMountedPackage(), nullptr);
}

TEST(EditorProject, OpeningOrCreatingAProjectResetsTheUndoRing)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir dir;
    ASSERT_TRUE(editor->newProject(dir.file("one").c_str()));
    editor->addLight();
    editor->addLight();
    // Each added light is one undo step; without this check the zero counts below could pass on a
    // ring that never held anything.
    ASSERT_EQ(editor->getUndoCount(), 2);
    ASSERT_TRUE(editor->newProject(dir.file("two").c_str()));
    EXPECT_EQ(editor->getUndoCount(), 0);
    EXPECT_EQ(editor->getRedoCount(), 0);
    EXPECT_EQ(editor->getUndoIndex(), 0);
    editor->addLight();
    ASSERT_TRUE(editor->openProject(dir.file("one.kproj").c_str()));
    EXPECT_EQ(editor->getUndoCount(), 0);
    // Undo on an empty ring must do nothing. An entry left from before the project was opened
    // could bring an old scene back, while this one has to stay without objects.
    editor->undo();
    EXPECT_EQ(editor->getLevel()->getCurrentScene()->getObjectsNumber(), 0u);
}

TEST(EditorProject, CommandLineProjectOpensOnTheFirstDrawOnly)
{
    EDTEST_REQUIRE_GL();
    ScratchDir dir;
    Editor* editor = edtest::editor();
    // An ordinary editor makes the project first, so that the file exists on disk, and is then
    // destroyed to stand for a program that is started anew.
    ASSERT_TRUE(editor->newProject(dir.file("cli").c_str()));
    edtest::destroyEditor();

    EditorWindowState* state = EditorWindowState::getInstance();
    // The window state is separate from the editor, so the project name can be set here, before
    // the next call to edtest::editor() makes a new one.
    state->commandLineProject = dir.file("cli.kproj");
    editor = edtest::editor();
    // Creating the editor does not open the project yet; that waits for firstDraw.
    EXPECT_EQ(editor->getProjectFile(), "");
    edtest::ui()->titles.clear();
    editor->firstDraw();
    EXPECT_EQ(editor->getProjectFile(), dir.file("cli.kproj"));
    EXPECT_EQ(state->workingDirectory, dir.path() + "/");
    // The title reaches the window through tick, so the recorded titles are checked only after it.
    editor->tick();
    ASSERT_FALSE(edtest::ui()->titles.empty());
    EXPECT_EQ(edtest::ui()->titles.back(), "Korvane - " + dir.file("cli.kproj") + " - ");
    // The state is shared by the tests in this process; a name left here could make a later editor
    // open this project on its first draw.
    state->commandLineProject.clear();
}

// The scene script and a LuaScript's scriptFile chosen outside the project are used from copies
// in its scripts/ folder; once the project file is gone nothing is copied anywhere.
TEST(EditorProject, ScriptsFromOutsideAreBroughtIntoTheProject)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir dir;
    ScratchDir outside;
    ASSERT_TRUE(writeFile(outside.file("main.lua"), "-- main\n"));
    ASSERT_TRUE(editor->newProject(dir.file("game").c_str()));
    editor->setupCurrentScene("Main", outside.file("main.lua").c_str());
    EXPECT_STREQ(editor->getLevel()->getCurrentScene()->getScriptFilename(), dir.file("scripts/main.lua").c_str());
    EXPECT_EQ(readFile(dir.file("scripts/main.lua")), "-- main\n");

    std::string message;
    // The result is relative to the project folder. Bringing in the same script a second time
    // gives the same name again, not a second copy under another name.
    EXPECT_EQ(editor->bringScriptIntoProject(outside.file("main.lua"), &message), "scripts/main.lua");
    EXPECT_EQ(editor->bringScriptIntoProject("scripts/main.lua", &message), "scripts/main.lua");
    // A script that cannot be found comes back just as it was given, and the message stays empty.
    EXPECT_EQ(editor->bringScriptIntoProject("missing.lua", &message), "missing.lua");
    EXPECT_TRUE(message.empty());

    // The editor still has the project open, but without its file the outside path is returned
    // unchanged.
    unlink(dir.file("game.kproj").c_str());
    EXPECT_EQ(editor->bringScriptIntoProject(outside.file("main.lua"), &message), outside.file("main.lua"));
}
