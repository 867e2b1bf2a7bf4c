// A script can never hold the game hostage: SIGTERM and SIGINT end a player whose script loops
// for ever (in onSceneUpdate or at its top level) within a second, with status 128 + signal, and
// closing its window does with status 0; a second signal ends a player that cannot even reach the
// stop flag at once.
#include "GameProject.h"
#include "PlayerProcess.h"
#include "TestSupport.h"

#include "KOEntity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifdef KORVANE_HAVE_X11
#include <X11/Xlib.h>
#endif

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// The real player as a child the test sends signals to.
class SignalledPlayer
{
public:
    ~SignalledPlayer()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            close(m_output);
    }

    bool start(const std::vector<std::string>& args)
    {
        std::vector<std::string> strings{playerPath()};
        strings.insert(strings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& s : strings)
            argv.push_back(&s[0]);
        argv.push_back(nullptr);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
        int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        m_output = ends[0];
        return spawned == 0;
    }

    // Reads the output until it holds text; false after seconds without it.
    bool waitForOutput(const std::string& text, int seconds)
    {
        Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
        while (output.find(text) == std::string::npos)
        {
            if (Clock::now() >= end || !readSome(100))
                return false;
        }
        return true;
    }

    // The exit status once the child ends within seconds; -1 when it is still running then or
    // was killed by a signal.
    int waitForExit(double seconds)
    {
        Clock::time_point end = Clock::now() + std::chrono::milliseconds((long)(seconds * 1000));
        for (;;)
        {
            int status = 0;
            pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid)
            {
                m_pid = -1;
                // What is left in the pipe (a child of the player may still hold it open).
                while (hasOutput() && readSome(0))
                {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (Clock::now() >= end)
                return -1;
            readSome(20);
        }
    }

    void signal(int number) { kill(m_pid, number); }

    std::string output;

private:
    bool hasOutput()
    {
        struct pollfd fd = {m_output, POLLIN, 0};
        return poll(&fd, 1, 0) > 0;
    }

    // Reads what arrives within milliseconds; false at the end of the output.
    bool readSome(int milliseconds)
    {
        struct pollfd fd = {m_output, POLLIN, 0};
        if (poll(&fd, 1, milliseconds) <= 0)
            return true;
        char buffer[4096];
        ssize_t n = read(m_output, buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        output.append(buffer, (size_t)n);
        return true;
    }

    pid_t m_pid = -1;
    int m_output = -1;
};

#ifdef KORVANE_HAVE_X11
// Asks the top-level window titled title to close, as a window manager's close button does;
// false when no such window is shown.
bool closeWindow(const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Window root = DefaultRootWindow(display), parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool sent = false;
    if (XQueryTree(display, root, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count; i++)
        {
            char* name = nullptr;
            if (!XFetchName(display, children[i], &name) || !name)
                continue;
            if (title == name)
            {
                XEvent event = {};
                event.xclient.type = ClientMessage;
                event.xclient.window = children[i];
                event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
                event.xclient.format = 32;
                event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
                event.xclient.data.l[1] = CurrentTime;
                sent = XSendEvent(display, children[i], False, NoEventMask, &event) != 0;
            }
            XFree(name);
        }
        XFree(children);
    }
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}
#endif

class PlayerStopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no X display: run under xvfb-run";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
    }

    // A project whose scene script or whose one behaviour runs the script text.
    std::string writeGame(const std::string& script, bool asBehaviour)
    {
        GameProject project(m_dir.path());
        project.writeScript("game.lua", script);
        project.addCamera(KVector3(0, 0, 50));
        if (asBehaviour)
        {
            project.writeBoxMesh("box.mesh", KVector3(1, 1, 1), KVector3(1, 0, 0));
            project.addLuaBehavior(project.addBox("Looper", "box.mesh", KVector3(0, 0, 0)), "game.lua");
        }
        else
            project.setSceneScript("game.lua");
        EXPECT_TRUE(project.saveLevel("main.level"));
        EXPECT_TRUE(project.saveProject(GAME, "main.level"));
        return m_dir.file(std::string(GAME) + ".kproj");
    }

    // Also the title of the game's window.
    static constexpr const char* GAME = "stuck-in-a-loop";
    ktest::ScratchDir m_dir;
};
}

TEST_F(PlayerStopTest, ASignalEndsAnEndlessScriptWithinASecond)
{
    const struct
    {
        const char* name;
        std::string script;
        bool asBehaviour;
        int signal;
    } cases[] = {
        {"onSceneUpdate of a behaviour, SIGTERM",
         "function onSceneUpdate() print('looping') while true do end end\n", true, SIGTERM},
        {"top level of the scene script, SIGINT", "print('looping')\nlocal n = 0\nwhile true do n = n + 1 end\n",
         false, SIGINT},
        // A loop that swallows every error still ends.
        {"pcall in a loop, SIGTERM",
         "function onSceneUpdate() print('looping') while true do pcall(function() while true do end end) end end\n",
         true, SIGTERM},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string game = writeGame(c.script, c.asBehaviour);
        SignalledPlayer player;
        ASSERT_TRUE(player.start({game, "160", "120", "0", "1"}));
        ASSERT_TRUE(player.waitForOutput("looping", 60)) << player.output;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ASSERT_EQ(player.waitForExit(0), -1) << "the loop ended by itself: " << player.output;

        Clock::time_point sent = Clock::now();
        player.signal(c.signal);
        int status = player.waitForExit(1.0);
        double took = std::chrono::duration<double>(Clock::now() - sent).count();
        EXPECT_EQ(status, 128 + c.signal) << "after " << took << " s\n" << player.output;
        EXPECT_NE(player.output.find("the game is stopping"), std::string::npos) << player.output;
    }
}

TEST_F(PlayerStopTest, ASecondSignalEndsAPlayerStuckOutsideLuaAtOnce)
{
    // os.execute waits for its child inside C: no hook runs until it returns.
    std::string game = writeGame("print('waiting') os.execute('sleep 5')\n", false);
    SignalledPlayer player;
    ASSERT_TRUE(player.start({game, "160", "120", "0", "1"}));
    ASSERT_TRUE(player.waitForOutput("waiting", 60)) << player.output;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    player.signal(SIGTERM);
    EXPECT_EQ(player.waitForExit(0.5), -1) << "the first signal alone cannot end it: " << player.output;
    player.signal(SIGTERM);
    EXPECT_EQ(player.waitForExit(1.0), 128 + SIGTERM) << player.output;
}

#ifdef KORVANE_HAVE_X11
TEST_F(PlayerStopTest, ClosingTheWindowEndsAnEndlessScriptWithStatusZero)
{
    std::string game = writeGame("function onSceneUpdate() print('looping') while true do end end\n", true);
    SignalledPlayer player;
    ASSERT_TRUE(player.start({game, "160", "120", "0", "1"}));
    ASSERT_TRUE(player.waitForOutput("looping", 60)) << player.output;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(closeWindow(GAME));
    EXPECT_EQ(player.waitForExit(1.0), 0) << player.output;
    EXPECT_NE(player.output.find("the game is stopping"), std::string::npos) << player.output;
}
#endif
