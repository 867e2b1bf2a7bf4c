// Runs a real program of the build (the editor, the player, a generator, the test program itself)
// as a child process: posix_spawn with an argument array and no shell, its standard output and
// standard error captured together, killed when it runs past its time. The caller owns the result.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ktest {

// A finished child process.
struct ChildRun
{
    // Exit status; -1 when it did not exit by itself (killed, signalled, or could not start).
    int status = -1;
    // Standard output and standard error, interleaved as written; "spawn failed: ..." when it
    // could not start.
    std::string output;
    // True when stopWhen asked for the stop and the process was still running after the grace time.
    bool stoppedByTest = false;

    bool contains(const std::string& text) const { return output.find(text) != std::string::npos; }
    // The output's lines that start with prefix, in order.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const;
};

// NAME=value settings for the games and the editor: SDL on X11 and OpenAL on its null device.
std::vector<std::string> gameEnvironment();
// gameEnvironment() as on a machine without a sound card: OpenAL with its default driver list
// and a configuration (written in directory) whose ALSA device does not exist, so the default
// device cannot open whatever the machine has.
std::vector<std::string> noSoundCardEnvironment(const std::string& directory);

// Runs program (a path, or a name without '/' looked up in PATH) with args in directory (empty:
// the test's own). environment holds NAME=value settings that replace the inherited variables of
// the same name, a later one winning (empty: the test's environment as it is). stopWhen (may be
// empty) sees the output so far after each read; once it returns true the process runs
// graceSeconds more and is then killed (stoppedByTest). A run past timeoutSeconds is killed and
// reported with status -1.
ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  const std::string& directory = std::string(), int timeoutSeconds = 120,
                  const std::vector<std::string>& environment = gameEnvironment(),
                  const std::function<bool(const std::string&)>& stopWhen = {}, int graceSeconds = 0);

} // namespace ktest
