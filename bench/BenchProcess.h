// Helpers of the benchmarks that start programs: the benchmark's own directory, and the time a
// fresh process takes to print a line (the editor and the player print "first frame drawn"
// after their first frame when KORVANE_REPORT_FIRST_FRAME is set).
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kbench {

// The directory of the running benchmark program ("." when unknown).
inline std::string selfDirectory()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    std::string s(path);
    return s.substr(0, s.rfind('/'));
}

// Seconds from spawning argv (standard error discarded) to the first output holding "first
// frame drawn"; the process is killed then. Negative when it fails to start, exits or stays
// silent for timeoutSeconds.
inline double timeToFirstFrame(const std::vector<std::string>& argv, int timeoutSeconds = 20)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    setenv("KORVANE_REPORT_FIRST_FRAME", "1", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);

    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0)
    {
        close(pipeFds[0]);
        return -1;
    }
    std::string out;
    double seconds = -1;
    char buffer[4096];
    while (true)
    {
        struct pollfd p = {pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, timeoutSeconds * 1000) <= 0)
            break;
        ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        out.append(buffer, (size_t)n);
        if (out.find("first frame drawn") != std::string::npos)
        {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(pipeFds[0]);
    return seconds;
}

} // namespace kbench
