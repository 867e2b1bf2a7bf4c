// PlayerProcess: the game player as a child process. start() runs an executable with an argv
// array through posix_spawn (never a shell), keeping the editor's current directory and
// environment, with its standard output on a pipe; readLine() hands that output back one line at
// a time; finish() closes the pipe and waits for the child. stop() asks the child to end
// (SIGTERM) and killIfStopOverdue(), called while waiting for its output, ends it for good
// (SIGKILL) once the grace time has passed.
//
// Ownership: owns the pipe's read end, the line buffer and the child until finish() (the
// destructor finishes a running child too).
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class PlayerProcess
{
public:
    PlayerProcess() = default;
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // argv[0] is the executable path itself. False (nothing running) when the pipe cannot be made
    // or the executable cannot be started.
    bool start(const std::string& executable, const std::vector<std::string>& arguments);
    // Waits up to timeoutMs (-1: no limit) for output. Returns 1 with the next line in line (its
    // line feed kept; the last line may lack one), 0 when nothing arrived in time, -1 at the end
    // of the output.
    int readLine(std::string* line, int timeoutMs);
    // Closes the pipe and waits for the child to end; returns its wait status, -1 when none ran.
    int finish();
    bool isRunning() const { return m_pid > 0; }
    // Sends SIGTERM once and starts the grace time; nothing when no child runs or a stop is
    // already under way.
    void stop(int graceMs = STOP_GRACE_MS);
    bool isStopping() const { return m_stopping; }
    // SIGKILL once the grace time of stop() has passed and the child has not ended yet.
    void killIfStopOverdue();
    static const int STOP_GRACE_MS = 2000;
    // Room of the line buffer: 256 bytes at first, 128 more whenever a line needs more.
    size_t getLineBufferSize() const { return m_line.capacity(); }

private:
    // Moves one complete line (or, at the end, the rest) from the read buffer into line.
    bool takeLine(std::string* line, bool atEnd);

    pid_t m_pid = -1;
    bool m_stopping = false;
    bool m_killed = false;
    std::chrono::steady_clock::time_point m_killAt;
    int m_fd = -1;
    bool m_ended = false;
    std::string m_pending;
    std::string m_line;
};
