// KorvanePlayer: plays a Korvane game. See KPlayerArguments.h for the command line and
// KPlayerProject.h for how the game is found (a project file, or the fields a published copy
// carries).
#include "KALContext.h"
#include "KPlayer.h"
#include "KPlayerArguments.h"
#include "KVersion.h"

#include "KStopFlag.h"

#include <SDL2/SDL.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string executableDirectory(const char* argv0)
{
    char buffer[PATH_MAX];
    std::string path;
    if (realpath("/proc/self/exe", buffer))
        path = buffer;
    else if (argv0 && realpath(argv0, buffer))
        path = buffer;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string currentDirectory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string(".");
}
}

int main(int argc, char** argv)
{
    // Every decimal in the game's text files uses a point.
    setlocale(LC_NUMERIC, "C");

    // The editor's "Run Game" shows the player's standard output line by line as it comes: keep it
    // line-buffered in a pipe too, and send the engine's messages (script errors among them) there.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    dup2(STDOUT_FILENO, STDERR_FILENO);

    // SIGTERM and SIGINT raise the stop flag, which even a script stuck in a loop sees; SDL must
    // not take the signals over for its own quit event.
    KStopFlag::installSignalHandlers();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

    KPlayerArguments arguments;
    std::string error;
    if (!arguments.parse(argc, argv, &error))
    {
        printf("KorvanePlayer: %s\n%s", error.c_str(), KPlayerArguments::getUsage());
        return 2;
    }
    if (arguments.help)
    {
        fputs(KPlayerArguments::getHelp(), stdout);
        return 0;
    }
    if (arguments.version)
    {
        printf("KorvanePlayer %s\n", KORVANE_VERSION);
        return 0;
    }
    // Before any thread exists (SDL, GL and OpenAL start theirs later).
    KALContext::fallBackToNullDeviceWithoutDefault();

    int status;
    {
        KPlayer player;
        status = player.run(arguments, executableDirectory(argv[0]), currentDirectory());
    }
    fflush(stdout);
    return status;
}
