/*
 * Starts a child with its standard output on a pipe, cuts what arrives into lines and ends the
 * child in two stages. Bytes go from the pipe into m_pending, and takeLine() moves them out one
 * line at a time through m_line. stop() only sends a signal and sets a deadline, so
 * killIfStopOverdue() has to be called again and again while the output is read. finish() comes
 * last: it blocks until the child has exited.
 */
#include "PlayerProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
const size_t LINE_BUFFER_START = 256;
const size_t LINE_BUFFER_STEP = 128;
}

PlayerProcess::~PlayerProcess()
{
    finish();
}

bool PlayerProcess::start(const std::string& executable, const std::vector<std::string>& arguments)
{
    // A child left from an earlier start is waited for first, so one object never holds two.
    finish();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the child's standard output only.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    int result = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end: while it stayed open, read() would never
    // report the end of the output.
    close(fds[1]);
    if (result != 0)
    {
        close(fds[0]);
        return false;
    }
    m_pid = pid;
    m_stopping = false;
    m_killed = false;
    m_fd = fds[0];
    m_ended = false;
    m_pending.clear();
    m_line.clear();
    m_line.shrink_to_fit();
    m_line.reserve(LINE_BUFFER_START);
    return true;
}

bool PlayerProcess::takeLine(std::string* line, bool atEnd)
{
    size_t end = m_pending.find('\n');
    if (end == std::string::npos)
    {
        if (!atEnd || m_pending.empty())
            return false;
        end = m_pending.size();
    }
    else
        ++end;
    // One byte more than the text is asked for, in steps of 128: a line of 300 bytes needs 301, so
    // a capacity of 256 leads to a request for 384.
    size_t needed = end + 1;
    if (needed > m_line.capacity())
    {
        size_t room = m_line.capacity();
        while (room < needed)
            room += LINE_BUFFER_STEP;
        m_line.reserve(room);
    }
    m_line.assign(m_pending, 0, end);
    m_pending.erase(0, end);
    *line = m_line;
    return true;
}

int PlayerProcess::readLine(std::string* line, int timeoutMs)
{
    // One read can bring several lines, so buffered ones are handed out before waiting again.
    if (takeLine(line, m_ended))
        return 1;
    if (m_fd < 0 || m_ended)
        return -1;
    for (;;)
    {
        pollfd request = {m_fd, POLLIN, 0};
        int ready = poll(&request, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return 0;
        char chunk[4096];
        // A failed poll takes the same way as a failed read and ends the output; a closed pipe
        // with nothing left makes read() return 0.
        ssize_t count = ready > 0 ? read(m_fd, chunk, sizeof(chunk)) : -1;
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
        {
            m_ended = true;
            return takeLine(line, true) ? 1 : -1;
        }
        m_pending.append(chunk, static_cast<size_t>(count));
        if (takeLine(line, false))
            return 1;
    }
}

void PlayerProcess::stop(int graceMs)
{
    if (m_pid <= 0 || m_stopping)
        return;
    m_stopping = true;
    m_killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    kill(m_pid, SIGTERM);
}

void PlayerProcess::killIfStopOverdue()
{
    if (m_pid <= 0 || !m_stopping || m_killed || std::chrono::steady_clock::now() < m_killAt)
        return;
    // Not yet reaped (finish() does that), so the id cannot belong to another process.
    m_killed = true;
    kill(m_pid, SIGKILL);
}

int PlayerProcess::finish()
{
    if (m_fd >= 0)
    {
        close(m_fd);
        m_fd = -1;
    }
    if (m_pid <= 0)
        return -1;
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    m_pid = -1;
    m_stopping = false;
    m_pending.clear();
    return status;
}
