// KChildProcess: runs a program to its end for publishing (the player's loader listing its
// libraries, the published player verifying a level): posix_spawn with an argument array (never a
// shell), in a directory of choice, with the editor's environment, standard output and standard
// error captured together. A run past its time is killed. Stateless.
#pragma once

#include <string>
#include <vector>

class KChildProcess
{
public:
    struct Result
    {
        // Exit status; -1 when the program was killed by a signal or ran past its time.
        int status = -1;
        bool timedOut = false;
        // Standard output and standard error as written.
        std::string output;
    };

    // directory "" keeps the editor's own. False, with the reason in error, when the program
    // could not be started.
    static bool run(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory, int timeoutSeconds, Result* result, std::string* error);
};
