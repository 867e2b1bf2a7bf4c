/*
 * Runs a program for a test and gathers its standard output and error, in one text, with its exit
 * code. The environment helpers return NAME=value lists that runChild() lays over the test's own
 * variables before it spawns the child. It then reads a pipe until the child's output ends or a
 * deadline passes, and reaps the child in either case. A stop condition on the output can replace
 * that deadline with a short grace period.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ktest {

namespace {

bool sameName(const char* variable, const std::string& setting)
{
    size_t equals = setting.find('=');
    // The '=' is part of the comparison, so a setting for ALSOFT_CONF= does not match a variable
    // called ALSOFT_CONFIG=.
    size_t length = equals == std::string::npos ? setting.size() : equals + 1;
    return strncmp(variable, setting.c_str(), length) == 0;
}

} // namespace

std::vector<std::string> ChildRun::linesStartingWith(const std::string& prefix) const
{
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\nb" and "a\nb\n" both give the lines a and b: a last line without a newline counts, and a
    // final newline adds no empty line.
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

std::vector<std::string> gameEnvironment()
{
    return {"SDL_VIDEODRIVER=x11", "ALSOFT_DRIVERS=null"};
}

std::vector<std::string> noSoundCardEnvironment(const std::string& directory)
{
    std::string conf = directory + "/alsoft-no-card.conf";
    FILE* file = fopen(conf.c_str(), "w");
    if (file)
    {
        fputs("[general]\ndrivers = alsa\n[alsa]\ndevice = korvane-no-such-card\n", file);
        fclose(file);
    }
    std::vector<std::string> environment = gameEnvironment();
    // gameEnvironment() has already set ALSOFT_DRIVERS to null; runChild() keeps the last setting
    // of a name, so this entry has to come after it.
    environment.push_back("ALSOFT_DRIVERS=");
    environment.push_back("ALSOFT_CONF=" + conf);
    return environment;
}

ChildRun runChild(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                  int timeoutSeconds, const std::vector<std::string>& environment,
                  const std::function<bool(const std::string&)>& stopWhen, int graceSeconds)
{
    ChildRun run;

    std::vector<std::string> variables;
    for (char** e = environ; *e; e++)
    {
        bool replaced = false;
        for (const std::string& setting : environment)
            replaced = replaced || sameName(*e, setting);
        if (!replaced)
            variables.push_back(*e);
    }
    // A later setting of the same name wins.
    for (size_t i = 0; i < environment.size(); i++)
    {
        bool overridden = false;
        for (size_t j = i + 1; j < environment.size(); j++)
            overridden = overridden || sameName(environment[j].c_str(), environment[i]);
        if (!overridden)
            variables.push_back(environment[i]);
    }
    // The pointers lead into the strings of variables, which must not grow or change from here
    // until the spawn.
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(&v[0]);
    envp.push_back(nullptr);

    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvStrings)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int ends[2];
    // Close-on-exec keeps the pipe's own descriptors out of the new program; the copies made by
    // dup2 for output and error lack the flag and survive.
    if (pipe2(ends, O_CLOEXEC) != 0)
    {
        run.output = std::string("spawn failed: ") + strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    // The child starts in the given directory; the test's own stays as it is.
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    // A bare name such as sh is searched in PATH, while one with a slash is taken as a path.
    int spawned = program.find('/') == std::string::npos
                      ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data())
                      : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end, read() could never report the end of the output.
    close(ends[1]);
    if (spawned != 0)
    {
        close(ends[0]);
        run.output = std::string("spawn failed: ") + strerror(spawned);
        return run;
    }

    time_t deadline = time(nullptr) + timeoutSeconds;
    char buffer[4096];
    bool killed = false;
    bool stopping = false;
    for (;;)
    {
        struct pollfd fd = {ends[0], POLLIN, 0};
        // Waking every 200 ms lets the deadline be checked even when the child prints nothing.
        int ready = poll(&fd, 1, 200);
        if (ready > 0)
        {
            ssize_t n = read(ends[0], buffer, sizeof(buffer));
            if (n > 0)
            {
                run.output.append(buffer, (size_t)n);
                // The condition sees all output so far, so text split over two reads is still
                // found. The new deadline may lie beyond the old one: met at second 9 of 10 with a
                // grace of 5, it ends at 14.
                if (!stopping && stopWhen && stopWhen(run.output))
                {
                    stopping = true;
                    deadline = time(nullptr) + graceSeconds;
                }
            }
            else if (n == 0 || errno != EINTR)
                break;
        }
        if (time(nullptr) >= deadline)
        {
            // True only when the grace period ran out, which tells a requested stop from a plain
            // timeout.
            run.stoppedByTest = stopping;
            killed = true;
            kill(pid, SIGKILL);
            break;
        }
    }
    close(ends[0]);

    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR)
    {
    }
    // The status is set only on a normal exit; after a kill or a death by signal it keeps its
    // initial value.
    if (!killed && WIFEXITED(waitStatus))
        run.status = WEXITSTATUS(waitStatus);
    return run;
}

} // namespace ktest
