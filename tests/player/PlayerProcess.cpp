#include "PlayerProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::vector<std::string> PlayerRun::linesStartingWith(const std::string& prefix) const
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string playerPath()
{
    return KORVANE_PLAYER_PATH;
}

PlayerRun runPlayer(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                    int timeoutSeconds)
{
    PlayerRun run;

    std::vector<std::string> environment;
    for (char** e = environ; *e; e++)
    {
        if (strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0 && strncmp(*e, "ALSOFT_DRIVERS=", 15) != 0)
            environment.push_back(*e);
    }
    environment.push_back("SDL_VIDEODRIVER=x11");
    environment.push_back("ALSOFT_DRIVERS=null");
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    std::vector<std::string> argvStrings;
    argvStrings.push_back(program);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvStrings)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    // The child starts in the given directory; the test's own stays as it is.
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0)
    {
        close(pipeEnds[0]);
        run.output = std::string("spawn failed: ") + strerror(spawned);
        return run;
    }

    time_t deadline = time(nullptr) + timeoutSeconds;
    char buffer[4096];
    bool timedOut = false;
    for (;;)
    {
        struct pollfd fd = {pipeEnds[0], POLLIN, 0};
        int ready = poll(&fd, 1, 1000);
        if (ready > 0)
        {
            ssize_t n = read(pipeEnds[0], buffer, sizeof(buffer));
            if (n > 0)
            {
                run.output.append(buffer, (size_t)n);
                continue;
            }
            if (n == 0 || errno != EINTR)
                break;
        }
        if (time(nullptr) > deadline)
        {
            timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
    }
    close(pipeEnds[0]);

    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR)
    {
    }
    if (!timedOut && WIFEXITED(waitStatus))
        run.status = WEXITSTATUS(waitStatus);
    return run;
}
