#include "PublishFixture.h"

#include "KPublishCommandLine.h"
#include "KPublishPaths.h"

#include "KEngine.h"
#include "KTools.h"

#include "ChildProcess.h"

#include <map>
#include <unistd.h>

using publishtest::PublishFixture;
using publishtest::readPackage;

namespace
{
// Runs the program with the arguments in the test's own environment; status -1 when it could not
// run or did not end within two minutes (it is killed then).
ktest::ChildRun run(const std::string& program, const std::vector<std::string>& arguments)
{
    return ktest::runChild(program, arguments, std::string(), 120, {});
}
}

TEST_F(PublishFixture, CommandLinePublishPrintsEachStepAndExitsNonZeroOnFailure)
{
    const std::string program = publishtest::editorProgram();
    if (program.empty())
    {
        // No editor program in this build: the function it calls does the same.
        testing::internal::CaptureStdout();
        EXPECT_EQ(publishFromCommandLine(projectFile().c_str(), m_editorDir.c_str()), 0);
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("\nmapsPackage: 1 file, 30 bytes\n"), std::string::npos) << output;
        EXPECT_NE(output.find("Successfully published project!"), std::string::npos) << output;
        EXPECT_EQ(publishFromCommandLine(projectFile().c_str(), m_scratch.path().c_str()), 1);
        EXPECT_EQ(publishFromCommandLine(nullptr, m_editorDir.c_str()), 2);
        return;
    }

    // The program publishes with the player beside it, which a test build may lack.
    const bool havePlayer = isFileExist((getRepertory(program) + KPublishPaths::PLAYER_NAME).c_str());
    ktest::ChildRun publish = run(program, {"--publish", projectFile()});
    EXPECT_EQ(publish.status, havePlayer ? 0 : 1) << publish.output;
    const std::string& printed = publish.output;
    EXPECT_NE(printed.find("\nmapsPackage: 1 file, 30 bytes\n"), std::string::npos) << printed;
    if (havePlayer)
    {
        EXPECT_NE(printed.find("Successfully published project!"), std::string::npos) << printed;
        EXPECT_EQ(publishtest::readPackage(published("game.npk")).size(), expectedEntities().size());
    }
    else
        EXPECT_NE(printed.find("CopySys failed"), std::string::npos) << printed;

    ktest::ChildRun missing = run(program, {"--publish", project("missing.kproj")});
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("could not read the project file"), std::string::npos) << missing.output;
    ktest::ChildRun bare = run(program, {"--publish"});
    EXPECT_EQ(bare.status, 2) << bare.output;
}

TEST_F(PublishFixture, CommandLinePublishLeavesTheEngineAsItWas)
{
    KEngine* engine = KEngine::getInstance();
    unsigned int meshLoaders = engine->getMeshLoader()->getLoadersNumber();
    testing::internal::CaptureStdout();
    EXPECT_EQ(publishFromCommandLine(projectFile().c_str(), m_editorDir.c_str()), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(engine->getSystemContext(), m_system.get());
    EXPECT_EQ(engine->getPackageManager(), &m_packageManager);
    EXPECT_EQ(engine->getLevel(), &m_level);
    EXPECT_EQ(engine->getMeshLoader()->getLoadersNumber(), meshLoaders);
    EXPECT_EQ(KPublishPaths::getSystemDirectory(), m_editorDir);
    EXPECT_EQ(publishtest::readPackage(published("game.npk")).size(), expectedEntities().size());
}

namespace
{
// Large enough maps that every step of a publish takes a moment to be killed in.
void addBigMaps(const std::string& project, int count)
{
    std::string bytes(4u << 20, '\0');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (char)((i * 2654435761u) >> 13);
    for (int i = 0; i < count; i++)
        ASSERT_TRUE(ktest::writeFile(project + "maps/big" + std::to_string(i) + ".bin", bytes));
}

// Package temporaries and converted meshes anywhere in the project, outside the hidden scratch
// folders of publish runs; with scratch, those folders too.
std::vector<std::string> strays(const std::string& project, bool scratch)
{
    std::vector<std::string> found, names;
    readDirectory(project.c_str(), &names, true, true);
    for (const std::string& name : names)
    {
        bool inScratch = name.compare(0, 11, ".published-") == 0;
        if ((inScratch && scratch) ||
            (!inScratch && (name.find(".npk_") != std::string::npos || name.find("._bin") != std::string::npos)))
            found.push_back(name);
    }
    return found;
}
}

TEST_F(PublishFixture, KillNineAtAnyStepLeavesThePreviousGameAndTheNextPublishCleansUp)
{
    const std::string program = publishtest::editorProgram();
    if (program.empty() || !isFileExist((getRepertory(program) + KPublishPaths::PLAYER_NAME).c_str()))
        GTEST_SKIP() << "the editor program and its player are not built";
    addBigMaps(project(), 12);
    ktest::ChildRun first = run(program, {"--publish", projectFile()});
    ASSERT_EQ(first.status, 0) << first.output;
    std::map<std::string, std::string> previous = publishtest::snapshot(published());
    const size_t entities = readPackage(published("game.npk")).size();
    ASSERT_GT(entities, 12u);

    int killedMidway = 0;
    for (const char* step : {"Publishing ", "ClearDirectory:", "CopySys:", "mapsPackage:", "levelsPackage:",
                             "MeshsPackage:", "CopyGame:", "WritePackage:"})
    {
        SCOPED_TRACE(step);
        ktest::ChildRun killed = ktest::runChild(
            program, {"--publish", projectFile()}, std::string(), 120, {},
            [step](const std::string& output) { return output.find(step) != std::string::npos; }, 0);
        ASSERT_TRUE(killed.stoppedByTest || killed.status == 0) << killed.output;
        // The previous game exactly, or (killed after the swap) the whole new one: never a mix.
        if (publishtest::snapshot(published()) == previous)
            killedMidway++;
        else
        {
            EXPECT_EQ(readPackage(published("game.npk")).size(), entities) << killed.output;
            EXPECT_TRUE(isFileExist(published("game").c_str())) << killed.output;
            previous = publishtest::snapshot(published());
        }
        EXPECT_EQ(strays(project(), false), std::vector<std::string>()) << killed.output;
    }
    EXPECT_GE(killedMidway, 6);

    ktest::ChildRun again = run(program, {"--publish", projectFile()});
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(strays(project(), true), std::vector<std::string>());
    EXPECT_EQ(readPackage(published("game.npk")).size(), entities);
}

TEST_F(PublishFixture, AWriteTheSystemRefusesNamesTheStepTheFileAndTheSystemsReason)
{
    const std::string program = publishtest::editorProgram();
    if (program.empty() || !isFileExist((getRepertory(program) + KPublishPaths::PLAYER_NAME).c_str()))
        GTEST_SKIP() << "the editor program and its player are not built";
    ASSERT_TRUE(publish()) << m_publisher->getLastResult().message;
    const std::map<std::string, std::string> previous = publishtest::snapshot(published());
    addBigMaps(project(), 16);

    // Files may grow to 56 MB: the player and its libraries fit, the 64 MB package does not. The
    // signal such a write raises is ignored, so the write fails with the system's reason.
    ktest::ChildRun limited = ktest::runChild(
        "sh", {"-c", "trap '' XFSZ; ulimit -f 114688; exec \"$0\" --publish \"$1\"", program, projectFile()},
        std::string(), 120, {});
    EXPECT_EQ(limited.status, 1) << limited.output;
    EXPECT_TRUE(limited.contains("Publishing failed at step WritePackage (file " + project(".published-new-")))
        << limited.output;
    EXPECT_TRUE(limited.contains("game.npk_): could not write the package: File too large\n")) << limited.output;
    EXPECT_FALSE(limited.contains("error -")) << limited.output;
    EXPECT_EQ(publishtest::snapshot(published()), previous);
    EXPECT_EQ(strays(project(), true), std::vector<std::string>());
}
