// The project checks itself: every missing or outside reference of every level, one line each, in
// KProjectCheck, on `korvane-editor --check` and as the first step of every publish.
#include "PublishFixture.h"

#include "KProjectCheck.h"
#include "KPublisher.h"

#include "ProjectInfo.h"

#include "KTools.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace
{
// A project "game" holding one reference of each kind in levels/main.level, some sound, some
// missing, some outside (a file in the sibling folder "outside", an absolute path, a link), a
// broken levels/sub/other.level and a start level that does not exist.
class ProjectCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"game/levels/sub", "game/meshs", "game/maps", "game/scripts", "game/fonts", "game/sounds",
                                   "outside"})
            ASSERT_TRUE(createDirectory(m_scratch.file(folder).c_str(), true));
        ASSERT_TRUE(ktest::writeFile(file("maps/crate.png"), "png"));
        ASSERT_TRUE(ktest::writeFile(file("scripts/main.lua"), "-- main"));
        ASSERT_TRUE(ktest::writeFile(file("scripts/spin.lua"), "-- spin"));
        ASSERT_TRUE(ktest::writeFile(m_scratch.file("outside/x.png"), "png"));
        ASSERT_TRUE(ktest::writeFile(m_scratch.file("outside/statue.obj"), "v 0 0 0"));
        ASSERT_TRUE(ktest::writeFile(m_scratch.file("outside/font.ttf"), "ttf"));
        // The link sits in the project's own fonts folder and only its target is outside.
        // expected() still lists it as outside, so the check has to judge where a link leads and
        // not just the text of the path.
        ASSERT_EQ(symlink(m_scratch.file("outside/font.ttf").c_str(), file("fonts/link.ttf").c_str()), 0);
        // Names inside a mesh count from the mesh's own folder. From game/meshs, ../maps/crate.png
        // reaches a file written above and gives no line, ../../outside/x.png reaches an existing
        // file beside the project and is reported as outside, and crate.kaa is not written here
        // and is reported as missing.
        ASSERT_TRUE(ktest::writeFile(file("meshs/crate.mesh"),
                                     "<Korvane><Mesh><Animation><ArmatureAnim file=\"crate.kaa\" /></Animation>"
                                     "<Textures num=\"2\"><Texture id=\"0\"><image filename=\"../maps/crate.png\" />"
                                     "</Texture><Texture id=\"1\"><image filename=\"../../outside/x.png\" />"
                                     "</Texture></Textures></Mesh></Korvane>"));
        // Crate and Crate2 share one mesh, yet expected() lists that mesh's problems only under
        // Crate, so a shared mesh is reported once. The file attributes count from the levels
        // folder, while scriptFile counts from the project folder: scripts/spin.lua is found there
        // and gives no line. Ghost carries two separate problems, its mesh and its script.
        ASSERT_TRUE(ktest::writeFile(
            file("levels/main.level"),
            "<Korvane><Level><Scene name=\"Main\"><script file=\"../scripts/main.lua\" />"
            "<Sound name=\"Chime\" file=\"../sounds/chime.wav\" />"
            "<Entity name=\"Crate\" file=\"../meshs/crate.mesh\"><Behavior name=\"LuaScript\">"
            "<properties scriptFile=\"scripts/spin.lua\" /></Behavior></Entity>"
            "<Entity name=\"Crate2\" file=\"../meshs/crate.mesh\" />"
            "<Entity name=\"Ghost\" file=\"../meshs/ghost.mesh\"><Behavior name=\"LuaScript\">"
            "<properties scriptFile=\"scripts/gone.lua\" /></Behavior></Entity>"
            "<Entity name=\"Statue\" file=\"" +
                m_scratch.file("outside/statue.obj") +
                "\" />"
                "<Text name=\"Title\" file=\"../fonts/link.ttf\" /></Scene></Level></Korvane>"));
        // The text breaks off inside a tag, so the level cannot be parsed. linesOf() matches only
        // the start of the line this gives.
        ASSERT_TRUE(ktest::writeFile(file("levels/sub/other.level"), "<Korvane><Level"));
        ProjectInfo info;
        info.startLevel = file("start.level");
        ASSERT_TRUE(info.write(file("game.kproj").c_str()));
    }

    std::string file(const std::string& relative) const { return m_scratch.file("game/" + relative); }

    // Kept in the byte order that linesOf() sorts into, because the two lists are compared element
    // by element. Upper case sorts before lower case, so Ghost's LuaScript line stands before its
    // mesh line; a new line has to go in at its sorted place.
    std::vector<std::string> expected() const
    {
        return {
            "game.kproj: start level start.level is missing",
            "levels/main.level: Chime: sound ../sounds/chime.wav is missing",
            "levels/main.level: Crate: meshs/crate.mesh: armature animation crate.kaa is missing",
            "levels/main.level: Crate: meshs/crate.mesh: texture ../../outside/x.png is outside the project",
            "levels/main.level: Ghost: LuaScript scriptFile scripts/gone.lua is missing",
            "levels/main.level: Ghost: mesh ../meshs/ghost.mesh is missing",
            "levels/main.level: Statue: mesh " + m_scratch.file("outside/statue.obj") + " is outside the project",
            "levels/main.level: Title: font ../fonts/link.ttf is outside the project",
        };
    }

    // Every line of text but the unreadable level's, sorted; that one must be there too.
    static std::vector<std::string> linesOf(const std::string& text)
    {
        std::vector<std::string> lines;
        bool unreadable = false;
        // Cuts the text at each newline and drops what follows the last one, so a line printed
        // without its newline goes missing here and fails the comparison.
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        {
            std::string line = text.substr(start, end - start);
            if (line.rfind("levels/sub/other.level: cannot read ", 0) == 0)
                unreadable = true;
            else
                lines.push_back(line);
        }
        EXPECT_TRUE(unreadable) << text;
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // Fixes every problem of expected().
    void repair()
    {
        ASSERT_TRUE(ktest::writeFile(file("sounds/chime.wav"), "wav"));
        ASSERT_TRUE(ktest::writeFile(file("meshs/crate.kaa"), "kaa"));
        ASSERT_TRUE(ktest::writeFile(file("meshs/ghost.mesh"), "<Korvane><Mesh /></Korvane>"));
        ASSERT_TRUE(ktest::writeFile(file("scripts/gone.lua"), "-- back"));
        ASSERT_TRUE(ktest::writeFile(file("levels/sub/other.level"), "<Korvane><Level /></Korvane>"));
        // Statue and Title are cured by no longer being named: the new level holds one entity, on
        // ghost.mesh. crate.mesh still names its texture outside the project, but no level reaches
        // it any more, so a check that passes after this follows references from the levels and
        // does not scan the folders.
        ASSERT_TRUE(ktest::writeFile(file("levels/main.level"),
                                     "<Korvane><Level><Scene name=\"Main\"><Entity name=\"Crate\" "
                                     "file=\"../meshs/ghost.mesh\" /></Scene></Level></Korvane>"));
        ProjectInfo info;
        info.startLevel = file("levels/main.level");
        ASSERT_TRUE(info.write(file("game.kproj").c_str()));
    }

    ktest::ScratchDir m_scratch;
};
}

TEST_F(ProjectCheckTest, EveryMissingOrOutsideReferenceGivesOneLine)
{
    // One object runs three times, so each run has to drop the lines of the run before: after
    // repair() the text must be empty again.
    KProjectCheck check;
    EXPECT_FALSE(check.run(file("game.kproj")));
    EXPECT_EQ(linesOf(check.getText()), expected());

    repair();
    EXPECT_TRUE(check.run(file("game.kproj"))) << check.getText();
    EXPECT_EQ(check.getText(), "");

    // A project file that is absent fails too, and isProjectRead() lets a caller tell that apart
    // from a project with problems.
    EXPECT_FALSE(check.run(file("none.kproj")));
    EXPECT_FALSE(check.isProjectRead());
}

TEST_F(ProjectCheckTest, CommandLineListsTheLinesAndExitsOneOnlyWhenThereAreAny)
{
    const std::string program = publishtest::editorProgram();
    if (program.empty())
        GTEST_SKIP() << "korvane-editor is not built";
    ktest::ChildRun run = ktest::runChild(program, {"--check", file("game.kproj")}, std::string(), 120, {});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(linesOf(run.output), expected());
    // Publishing on the command line stops with the same lines and status 1.
    ktest::ChildRun publish = ktest::runChild(program, {"--publish", file("game.kproj")}, std::string(), 120, {});
    EXPECT_EQ(publish.status, 1) << publish.output;
    // The output is searched for each line and not compared as a whole, so publishing may print
    // more than the list.
    for (const std::string& line : expected())
        EXPECT_NE(publish.output.find(line + "\n"), std::string::npos) << publish.output;
    EXPECT_FALSE(isDirectory(file("published").c_str()));

    repair();
    run = ktest::runChild(program, {"--check", file("game.kproj")}, std::string(), 120, {});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    run = ktest::runChild(program, {"--check", KORVANE_SOURCE_DIR "/samples/demo/demo.kproj"}, std::string(), 120, {});
    EXPECT_EQ(run.status, 0) << run.output;
}

// Publish stops at the check with the lines, before anything is written; a checked project goes on
// to the steps.
TEST_F(ProjectCheckTest, PublishStopsWithTheListBeforeWritingAnything)
{
    // This publisher gets no addDefaultEvents(), so only the check and the publisher's own closing
    // work run, which is enough to show what the check lets through.
    KPublisher publisher;
    EXPECT_FALSE(publisher.publish(file("game.kproj").c_str()));
    const KPublishResult& result = publisher.getLastResult();
    EXPECT_EQ(result.failedStep, KPublisher::CHECK_STEP);
    for (const std::string& line : expected())
        EXPECT_NE(result.message.find(line + "\n"), std::string::npos) << line;
    // The stopped publish reports the check as its one step. A publish that succeeds leaves the
    // check out: StepsRunByPriorityAndReportWhatTheyDid counts 13 steps without it.
    ASSERT_EQ(result.steps.size(), 1u);
    std::vector<std::string> names;
    readDirectory(file("").c_str(), &names, true);
    EXPECT_EQ(std::count(names.begin(), names.end(), "published"), 0);

    repair();
    EXPECT_TRUE(publisher.publish(file("game.kproj").c_str())) << publisher.getLastResult().message;
}
