/*
 * Turns the command line into the fields of KPlayerArguments, checking numbers and key events on
 * the way. parse walks the arguments once: options are stored as they are met, while the other
 * arguments are collected and read by position afterwards, so the two kinds can be mixed. Numbers
 * go through parseUnsigned, and a key script is cut up by parseKeyScript, which hands its items to
 * parseKeyEvent. After a false return the fields may be partly filled, since options before the
 * failing one have already been stored.
 */
#include "KPlayerArguments.h"

#include <charconv>
#include <cstring>

namespace
{
// Accepts decimal digits alone and a value from minimum to maximum inclusive. *value changes only
// on success, so a default held in it survives a failure.
bool parseUnsigned(const char* text, unsigned int minimum, unsigned int maximum, unsigned int* value)
{
    const char* end = text + strlen(text);
    unsigned int parsed = 0;
    std::from_chars_result result = std::from_chars(text, end, parsed);
    // from_chars stops at the first character that is not a digit, so "12px" leaves ptr short of
    // end and is refused; an empty text, a sign or a number too large for unsigned int comes back
    // as an error in ec.
    if (result.ec != std::errc() || result.ptr != end || end == text || parsed < minimum || parsed > maximum)
        return false;
    *value = parsed;
    return true;
}

// Splits the item at its first two colons. In "12:down:Left Shift" they are at 2 and 7, which
// gives frame 12, kind "down" and key "Left Shift". The key is the whole remainder, so it may hold
// spaces and further colons, but no comma, because parseKeyScript has already cut there. On
// failure *event may be half filled.
bool parseKeyEvent(const std::string& item, KPlayerArguments::KeyEvent* event)
{
    size_t first = item.find(':');
    size_t second = first == std::string::npos ? std::string::npos : item.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    std::string frame = item.substr(0, first);
    std::string kind = item.substr(first + 1, second - first - 1);
    event->key = item.substr(second + 1);
    // Frames count from 1, so 0 is refused. Whether SDL knows the key name is not checked here.
    if (!parseUnsigned(frame.c_str(), 1, 100000000, &event->frame) || event->key.empty())
        return false;
    if (kind == "down")
        event->down = true;
    else if (kind == "up")
        event->down = false;
    else
        return false;
    return true;
}

// Appends the events in the order written, without sorting them by frame. On failure the items
// before the bad one stay in the list.
bool parseKeyScript(const char* script, std::vector<KPlayerArguments::KeyEvent>* events)
{
    std::string text = script;
    size_t start = 0;
    // The test is <= so that an empty script, or the empty item after a trailing comma, still gets
    // a turn and is refused by parseKeyEvent: with "1:down:A," start becomes 9, equal to the size.
    while (start <= text.size())
    {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        KPlayerArguments::KeyEvent event;
        if (!parseKeyEvent(item, &event))
            return false;
        events->push_back(event);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}
}

const char* KPlayerArguments::getUsage()
{
    return "usage: KorvanePlayer [<game> [<width> <height> <fullscreen 0|1> <vsync 0|1>]]\n"
           "                     [--frames N] [--level file.level] [--screenshot file.png]\n"
           "                     [--key-script FRAME:down|up:KEY,...]\n";
}

// The defaults quoted in this text repeat the member initialisers, and the option names repeat the
// comparisons in parse, so a change to either has to be made here by hand as well.
const char* KPlayerArguments::getHelp()
{
    return "usage: KorvanePlayer [<game> [<width> <height> <fullscreen 0|1> <vsync 0|1>]] [options]\n"
           "\n"
           "Plays a Korvane game: a project's levels, or the game a published player carries.\n"
           "\n"
           "  <game>               a .kproj file, or a game name (<game>.kproj beside the player or in\n"
           "                       the current folder); a published player needs none\n"
           "  <width> <height>     window size in pixels (default 1024 768)\n"
           "  <fullscreen>         1 full screen, 0 a window (default 0)\n"
           "  <vsync>              1 wait for the screen's vertical sync, 0 not (default 1)\n"
           "  --frames N           run exactly N frames as fast as possible (60 frames a game second),\n"
           "                       then exit\n"
           "  --level FILE         start this level instead of the project's start level (a name\n"
           "                       relative to the game's folder, such as levels/cave.level)\n"
           "  --screenshot FILE    with --frames: save the last frame as a PNG file\n"
           "  --key-script KEYS    with --frames: feed key events, FRAME:down|up:KEY,... (KEY an SDL\n"
           "                       key name such as A, Space, Left Shift)\n"
           "  -h, --help           print this text and exit\n"
           "  --version            print the version and exit\n"
           "\n"
           "Exit status: 0 the game ended or its window was closed; 1 the game could not be started;\n"
           "2 a wrong command line; 128+N ended by signal N (SIGTERM, SIGINT).\n"
           "\n"
           "Environment:\n"
           "  KORVANE_PACKAGE_KEY  the key of the game's package, when it was published with one\n"
           "  ALSOFT_DRIVERS       OpenAL's sound back end; \"null\" for a machine without a sound card\n"
           "  SDL_VIDEODRIVER      SDL's video back end (x11, wayland)\n"
           "  DISPLAY              the X display of the window (run headless under xvfb-run)\n";
}

bool KPlayerArguments::parse(int argc, const char* const* argv, std::string* error)
{
    std::vector<const char*> positional;
    for (int i = 1; i < argc; i++)
    {
        const char* arg = argv[i];
        // Returns at once, so later arguments are not checked, though an error earlier on the line
        // has already ended the parse. The third character tells the cases apart: 'v' in
        // --version, 'h' in --help and the terminating zero in -h.
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0 || strcmp(arg, "--version") == 0)
        {
            (arg[2] == 'v' ? version : help) = true;
            return true;
        }
        bool isOption = strcmp(arg, "--frames") == 0 || strcmp(arg, "--screenshot") == 0 ||
                        strcmp(arg, "--key-script") == 0 || strcmp(arg, "--level") == 0;
        if (isOption)
        {
            if (i + 1 >= argc)
            {
                *error = std::string("missing value after ") + arg;
                return false;
            }
            // The next argument is taken as the value whatever it starts with, and i moves past it
            // so that it is not read again.
            const char* value = argv[++i];
            if (strcmp(arg, "--frames") == 0 && !parseUnsigned(value, 1, 100000000, &frames))
            {
                *error = std::string("--frames needs a whole number of frames from 1, not \"") + value + "\"";
                return false;
            }
            if (strcmp(arg, "--screenshot") == 0)
            {
                if (!value[0])
                {
                    *error = "--screenshot needs a file name";
                    return false;
                }
                screenshot = value;
            }
            if (strcmp(arg, "--level") == 0)
            {
                if (!value[0])
                {
                    *error = "--level needs a level file";
                    return false;
                }
                level = value;
            }
            // Repeated --key-script options add to one list, whereas a repeat of the other options
            // overwrites the earlier value.
            if (strcmp(arg, "--key-script") == 0 && !parseKeyScript(value, &keyEvents))
            {
                *error = std::string("--key-script: cannot read \"") + value + "\"";
                return false;
            }
            continue;
        }
        // A leading minus is an option, unless a number follows (a mistyped negative size).
        if (arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9'))
        {
            *error = std::string("unknown option ") + arg;
            return false;
        }
        positional.push_back(arg);
    }

    // One game and four numbers at most; the limit also keeps the index i - 1 inside the two
    // arrays below.
    if (positional.size() > 5)
    {
        *error = "too many arguments";
        return false;
    }
    if (positional.size() > 0)
        game = positional[0];

    struct Number
    {
        const char* name;
        unsigned int minimum, maximum;
    };
    const Number numbers[4] = {{"width", 1, 16384}, {"height", 1, 16384}, {"fullscreen", 0, 1}, {"vsync", 0, 1}};
    // Starts from the present fields, so numbers left out keep their defaults: "cave 800" ends
    // with 800, 768, 0 and 1.
    unsigned int values[4] = {width, height, fullscreen ? 1u : 0u, vsync ? 1u : 0u};
    for (size_t i = 1; i < positional.size(); i++)
    {
        const Number& number = numbers[i - 1];
        if (!parseUnsigned(positional[i], number.minimum, number.maximum, &values[i - 1]))
        {
            *error = std::string("the ") + number.name + " must be a whole number from " +
                     std::to_string(number.minimum) + " to " + std::to_string(number.maximum) + ", not \"" +
                     positional[i] + "\"";
            return false;
        }
    }
    // Reached only when the numbers given have all passed, so a bad one leaves these four fields
    // untouched.
    width = values[0];
    height = values[1];
    fullscreen = values[2] != 0;
    vsync = values[3] != 0;
    return true;
}
