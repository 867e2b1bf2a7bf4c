// Crash recovery: the run state in the undo directory, a child editor killed with SIGKILL whose
// change the next start offers back, Recover / Discard / Later, clean directories removed without
// a word, and two editors running at once never offering each other's directories.
#include "EditorTestSupport.h"

#include "UndoDirectory.h"

#include "KLevel.h"
#include "KLevelFile.h"
#include "KObject3d.h"
#include "KScene.h"
#include "KTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <regex>
#include <unistd.h>

using namespace ktest;

namespace
{
using RecoverChoice = EditorUi::RecoverChoice;

KScene* scene()
{
    return edtest::editor()->getLevel()->getCurrentScene();
}

std::vector<std::string> entries(const std::string& directory)
{
    std::vector<std::string> names;
    readDirectory(directory.c_str(), &names, true);
    return names;
}

// A run that ended without removing its directory (a crash): its state and a snapshot holding
// a light named lightName; unsaved as given.
std::string abandonedRun(const std::string& temporaryDirectory, const std::string& levelFile, bool unsaved,
                         const std::string& lightName)
{
    UndoDirectory folder;
    if (!folder.claim(temporaryDirectory))
        return std::string();
    Editor* editor = edtest::editor();
    editor->newLevel();
    editor->addLight();
    scene()->getObjectByIndex(0)->setName(lightName.c_str());
    xmlLevelSave(editor->getLevel(), (folder.getPath() + "/0.level").c_str(), false);
    editor->newLevel();
    RunState state;
    state.processId = 1;
    state.levelFile = levelFile;
    state.snapshot = "0.level";
    state.unsaved = unsaved;
    folder.writeState(state);
    return folder.getPath();
}
}

// Run by the test below: a second editor on the same project that records one change, says so,
// and waits to be killed. It also looks for abandoned work in its parent's temporary directory,
// where the parent's running editor has unsaved changes, and tells how much it was offered.
TEST(EditorChild, RecordsAChangeAndWaitsToBeKilled)
{
    const char* project = std::getenv("KORVANE_EDITOR_CHILD_PROJECT");
    if (!project)
        GTEST_SKIP() << "runs as a child of EditorRecovery.KilledEditorsChangeIsOfferedBackAndTheFileKeptUntilSave";
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    editor->recoverAbandonedWork(std::getenv("KORVANE_EDITOR_CHILD_PARENT_TMP"));
    std::cout << "offered " << edtest::ui()->questions.size() << std::endl;
    ASSERT_TRUE(editor->openProject(project));
    // The change is recorded once complete: its snapshot is the newest.
    editor->addLight();
    std::cout << "change recorded" << std::endl;
    sleep(120);
}

TEST(EditorRecovery, KilledEditorsChangeIsOfferedBackAndTheFileKeptUntilSave)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir projectDir;
    ScratchDir temp;
    ASSERT_TRUE(editor->newProject(projectDir.file("game").c_str()));
    std::string level = projectDir.file("levels/main.level");
    editor->setLevelFile(level);
    ASSERT_TRUE(editor->saveLevel());
    std::string onDisk = readFile(level);
    // This editor has unsaved work of its own while the child runs.
    editor->addLight();
    ASSERT_TRUE(editor->hasUnsavedChanges());

    size_t offeredWhileRunning = 99;
    std::vector<std::string> whileRunning;
    ChildRun child = runChild(
        "/proc/self/exe", {"--gtest_filter=EditorChild.RecordsAChangeAndWaitsToBeKilled"}, std::string(), 120,
        {"KORVANE_EDITOR_TEST_TMP=" + temp.path(), "KORVANE_EDITOR_CHILD_PROJECT=" + projectDir.file("game.kproj"),
         "KORVANE_EDITOR_CHILD_PARENT_TMP=" + edtest::temporaryDirectory()},
        [&](const std::string& output) {
            if (output.find("change recorded") == std::string::npos)
                return false;
            // The child runs: its directory is not offered, and this editor's was not offered to it.
            edtest::ui()->questions.clear();
            editor->recoverAbandonedWork(temp.path());
            offeredWhileRunning = edtest::ui()->questions.size();
            whileRunning = entries(temp.path());
            return true;
        });
    ASSERT_TRUE(child.stoppedByTest) << child.output;
    EXPECT_NE(child.output.find("offered 0"), std::string::npos) << child.output;
    EXPECT_EQ(offeredWhileRunning, 0u);
    EXPECT_EQ(whileRunning, std::vector<std::string>{"ktemp1"});
    EXPECT_EQ(entries(temp.path()), std::vector<std::string>{"ktemp1"}) << "a kill leaves the directory";

    // The next start.
    editor->newLevel();
    edtest::ui()->questions.clear();
    edtest::ui()->recoverChoices = {RecoverChoice::Recover};
    ASSERT_TRUE(editor->recoverAbandonedWork(temp.path()));
    ASSERT_EQ(edtest::ui()->questions.size(), 1u);
    EXPECT_TRUE(std::regex_match(edtest::ui()->questions[0],
                                 std::regex("Recover the unsaved changes of \"" + level +
                                            "\" from [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\?")))
        << edtest::ui()->questions[0];
    ASSERT_EQ(scene()->getObjectsNumber(), 1u);
    EXPECT_STREQ(scene()->getObjectByIndex(0)->getName(), "Light0");
    EXPECT_EQ(editor->getProjectFile(), projectDir.file("game.kproj"));
    EXPECT_EQ(editor->getLevelFile(), level);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_EQ(editor->getTitle(), "Korvane - " + projectDir.file("game.kproj") + " - main.level *");
    EXPECT_EQ(readFile(level), onDisk) << "the level file changes only when the user saves";
    EXPECT_TRUE(entries(temp.path()).empty());

    ASSERT_TRUE(editor->saveLevel());
    EXPECT_NE(readFile(level).find("Light0"), std::string::npos);
}

TEST(EditorRecovery, DiscardRemovesLaterKeepsAndCleanRunsGoWithoutAWord)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir temp;
    std::string discarded = abandonedRun(temp.path(), "/games/a.level", true, "A");
    std::string clean = abandonedRun(temp.path(), "/games/b.level", false, "B");
    std::string kept = abandonedRun(temp.path(), "", true, "C");
    ASSERT_EQ(entries(temp.path()), (std::vector<std::string>{"ktemp1", "ktemp2", "ktemp3"}));
    // Left by an editor that kept no lock, and a set-up killed before its lock was taken.
    ASSERT_TRUE(createDirectory(temp.file("ktemp9").c_str()));
    ASSERT_TRUE(writeFile(temp.file("ktemp9/0.level"), "old snapshot"));
    ASSERT_TRUE(createDirectory(temp.file(".ktemp-Ab12Cd").c_str()));
    ASSERT_TRUE(writeFile(temp.file(".ktemp-Ab12Cd/lock"), "1\n"));

    edtest::ui()->questions.clear();
    edtest::ui()->recoverChoices = {RecoverChoice::Discard, RecoverChoice::Later};
    EXPECT_FALSE(editor->recoverAbandonedWork(temp.path()));
    ASSERT_EQ(edtest::ui()->questions.size(), 2u);
    EXPECT_EQ(edtest::ui()->questions[0].rfind("Recover the unsaved changes of \"/games/a.level\" from ", 0), 0u)
        << edtest::ui()->questions[0];
    EXPECT_EQ(edtest::ui()->questions[1].rfind("Recover the unsaved changes of a new level from ", 0), 0u)
        << edtest::ui()->questions[1];
    EXPECT_EQ(entries(temp.path()), std::vector<std::string>{"ktemp3"});
    EXPECT_EQ(scene()->getObjectsNumber(), 0u);

    // Kept for the next start, which may recover it.
    edtest::ui()->questions.clear();
    edtest::ui()->recoverChoices = {RecoverChoice::Recover};
    EXPECT_TRUE(editor->recoverAbandonedWork(temp.path()));
    EXPECT_EQ(edtest::ui()->questions.size(), 1u);
    ASSERT_EQ(scene()->getObjectsNumber(), 1u);
    EXPECT_STREQ(scene()->getObjectByIndex(0)->getName(), "C");
    EXPECT_EQ(editor->getLevelFile(), "");
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_TRUE(entries(temp.path()).empty());
    EXPECT_FALSE(isDirectory(discarded.c_str()));
    EXPECT_FALSE(isDirectory(clean.c_str()));
    EXPECT_FALSE(isDirectory(kept.c_str()));
}

TEST(EditorRecovery, RunStateFollowsTheChangesAndTheSaves)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir projectDir;
    ASSERT_TRUE(editor->newProject(projectDir.file("game").c_str()));
    std::string stateFile = editor->getUndoDirectory() + "/state";
    RunState state;
    ASSERT_TRUE(state.read(stateFile.c_str()));
    EXPECT_EQ(state.processId, getpid());
    EXPECT_EQ(state.projectFile, projectDir.file("game.kproj"));
    EXPECT_FALSE(state.unsaved);

    editor->addLight();
    ASSERT_TRUE(state.read(stateFile.c_str()));
    EXPECT_TRUE(state.unsaved);
    ASSERT_FALSE(state.snapshot.empty());
    KLevel copy;
    ASSERT_TRUE(xmlLevelLoad((editor->getUndoDirectory() + "/" + state.snapshot).c_str(), &copy, true));
    EXPECT_EQ(copy.getCurrentScene()->getObjectsNumber(), 1u);

    editor->setLevelFile(projectDir.file("levels/main.level"));
    ASSERT_TRUE(editor->saveLevel());
    ASSERT_TRUE(state.read(stateFile.c_str()));
    EXPECT_FALSE(state.unsaved);
    EXPECT_EQ(state.levelFile, projectDir.file("levels/main.level"));
}
