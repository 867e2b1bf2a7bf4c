// KPlayerArguments: the player's command line.
//
//   KorvanePlayer [<game> [<width> <height> <fullscreen> <vsync>]] [options]
//
//   <game>        the project: a ".kproj" file, or a game name whose "<game>.kproj" lies in the
//                 player's own directory (how the editor's "Run Game" starts it) or in the
//                 current directory. May be left out when the executable was published (its
//                 embedded fields name the game).
//   <width>       window width in pixels (default 1024)
//   <height>      window height in pixels (default 768)
//   <fullscreen>  1 for a full-screen window, 0 for a normal one (default 0)
//   <vsync>       1 to wait for the screen's vertical sync at each buffer swap, 0 not to
//                 (default 1)
//
//   --frames N           headless run: exactly N game updates, one per drawn frame as fast as
//                        possible, with a clock that advances 1000/60 ms per update; then exit
//   --level FILE         start this level instead of the project's start level; a relative name
//                        is a file of the game's directory ("levels/cave.level"), which for a
//                        published game may be an entry of its package
//   --screenshot FILE    after the last frame, save it as a PNG file
//   --help, -h           print the help text and exit
//   --version            print the version and exit
//   --key-script KEYS    test hook for headless runs: push synthetic SDL key events; KEYS is a
//                        comma-separated list of FRAME:down:KEY or FRAME:up:KEY, the event
//                        reaching the game before update FRAME (counting from 1); KEY is an SDL
//                        key name ("A", "Space", "Left Shift")
//
// Plain data filled by parse(); the caller owns it.
#pragma once

#include <string>
#include <vector>

class KPlayerArguments
{
public:
    struct KeyEvent
    {
        unsigned int frame = 0;
        bool down = true;
        std::string key;
    };

    std::string game;
    unsigned int width = 1024;
    unsigned int height = 768;
    bool fullscreen = false;
    bool vsync = true;

    // 0: play until the game quits or the window closes.
    unsigned int frames = 0;
    std::string screenshot;
    std::string level;
    std::vector<KeyEvent> keyEvents;
    // --help or --version was given: print that and exit, whatever else the line holds.
    bool help = false;
    bool version = false;

    // False, with a message in error, for an unknown option, a missing option value, a number out
    // of range or more than five positional arguments. argv[0] is skipped.
    bool parse(int argc, const char* const* argv, std::string* error);

    // The usage text printed with a parse error.
    static const char* getUsage();
    // The text --help prints: the usage, then arguments, options, exit status and environment.
    static const char* getHelp();
};
