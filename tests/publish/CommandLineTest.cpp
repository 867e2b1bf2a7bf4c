#include "PublishFixture.h"

#include "KPublishCommandLine.h"
#include "KPublishPaths.h"

#include "KEngine.h"
#include "KTools.h"

#include "ChildProcess.h"

#include <unistd.h>

using publishtest::PublishFixture;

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
