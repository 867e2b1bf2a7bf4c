/*
 * Starts a program with both its output streams on one pipe, then collects what it writes until
 * the pipe closes or the deadline passes, and finally reaps it. The result is reset first and
 * filled along the way, so after a timeout it still holds the output read so far. A true return
 * means only that the program was started; its success is read from the status.
 */
#include "KChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool KChildProcess::run(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& directory, int timeoutSeconds, Result* result, std::string* error)
{
    *result = Result();
    // Both ends close on exec, so the program keeps only the duplicates made for its output
    // streams.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the child's copies only.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The editor must drop its own write end: while it stayed open, the read below would never see
    // the end of the output and each run would last until its timeout.
    close(fds[1]);
    if (spawned != 0)
    {
        close(fds[0]);
        *error = "cannot run " + program + ": " + std::strerror(spawned);
        return false;
    }

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[4096];
    for (;;)
    {
        // The deadline is fixed once, so a program that keeps writing gains no extra time.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            result->timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd wait = {fds[0], POLLIN, 0};
        int ready = poll(&wait, 1, (int)left.count());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        ssize_t got = read(fds[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means that every holder of the write end has closed it, which normally happens when
        // the program exits.
        if (got <= 0)
            break;
        result->output.append(buffer, (size_t)got);
    }
    close(fds[0]);
    int status = 0;
    // A killed program is waited for too, otherwise it would stay behind as a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    result->status = (!result->timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return true;
}
