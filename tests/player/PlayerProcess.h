// Runs the real KorvanePlayer program as a child process (posix_spawn with an argument array) on
// the test's X display, with SDL on X11 and OpenAL on its null device, and collects what it
// writes to standard output (its standard error is sent there too).
#pragma once

#include <string>
#include <vector>

struct PlayerRun
{
    // The exit status, or -1 when the program did not exit normally (or did not start).
    int status = -1;
    std::string output;

    // The output's lines that start with prefix, in order.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const;
};

// The player built beside the tests.
std::string playerPath();

// Runs program with args in directory (empty: the test's own). A run longer than timeoutSeconds
// is killed and fails.
PlayerRun runPlayer(const std::string& program, const std::vector<std::string>& args,
                    const std::string& directory = std::string(), int timeoutSeconds = 120);
