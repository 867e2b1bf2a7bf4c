#include "PublishFixture.h"

#include "KPublishCommandLine.h"
#include "KPublishPaths.h"

#include "KEngine.h"
#include "KTools.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using publishtest::PublishFixture;

namespace
{
std::string editorProgram()
{
#ifdef KORVANE_EDITOR_PATH
    if (access(KORVANE_EDITOR_PATH, X_OK) == 0)
        return KORVANE_EDITOR_PATH;
#endif
    return std::string();
}

// Runs the program with the arguments, standard output and error to outputFile; the exit status,
// or -1 when it could not run or did not end within two minutes (it is killed then).
int run(const std::string& program, const std::vector<std::string>& arguments, const std::string& outputFile)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    for (int waited = 0; waited < 1200; waited++)
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}
}

TEST_F(PublishFixture, CommandLinePublishPrintsEachStepAndExitsNonZeroOnFailure)
{
    const std::string program = editorProgram();
    if (program.empty())
    {
        // No editor program in this build: the function it calls does the same.
        testing::internal::CaptureStdout();
        EXPECT_EQ(publishFromCommandLine(projectFile().c_str(), m_editorDir.c_str()), 0);
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("mapsPackage: done\n  maps/rock.tga\n"), std::string::npos) << output;
        EXPECT_NE(output.find("Successfully published project!"), std::string::npos) << output;
        EXPECT_EQ(publishFromCommandLine(projectFile().c_str(), m_scratch.path().c_str()), 1);
        EXPECT_EQ(publishFromCommandLine(nullptr, m_editorDir.c_str()), 2);
        return;
    }

    // The program publishes with the player beside it, which a test build may lack.
    const bool havePlayer = isFileExist((getRepertory(program) + KPublishPaths::PLAYER_NAME).c_str());
    const std::string output = m_scratch.file("output.txt");
    EXPECT_EQ(run(program, {"--publish", projectFile()}, output), havePlayer ? 0 : 1) << ktest::readFile(output);
    std::string printed = ktest::readFile(output);
    EXPECT_NE(printed.find("mapsPackage: done\n  maps/rock.tga\n"), std::string::npos) << printed;
    if (havePlayer)
    {
        EXPECT_NE(printed.find("Successfully published project!"), std::string::npos) << printed;
        EXPECT_EQ(publishtest::readPackage(published("game.npk")).size(), expectedEntities().size());
    }
    else
        EXPECT_NE(printed.find("CopySys failed"), std::string::npos) << printed;

    EXPECT_EQ(run(program, {"--publish", project("missing.kproj")}, output), 1) << ktest::readFile(output);
    EXPECT_NE(ktest::readFile(output).find("could not read the project file"), std::string::npos);
    EXPECT_EQ(run(program, {"--publish"}, output), 2) << ktest::readFile(output);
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
