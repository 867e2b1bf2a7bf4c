/*
 * Turns the argument list into one action, a project path and a verify flag in a single
 * left-to-right pass, and holds the help text. A help or version request ends the pass at once, so
 * arguments after it are not examined, while an error before it still fails the parse. Rules that
 * involve two options wait until the loop has ended. Fields start from their in-class defaults and
 * are not reset here, so each parse needs a fresh object.
 */
#include "EditorArguments.h"

#include <cstring>

const char* EditorArguments::getUsage()
{
    return "usage: korvane-editor [<project.kproj>]\n"
           "       korvane-editor --publish <project.kproj> [--verify]\n"
           "       korvane-editor --check <project.kproj>\n"
           "       korvane-editor --help | --version\n"
           "\n"
           "Korvane, the scene editor of a small 3D game engine.\n"
           "\n"
           "  <project.kproj>      open the editor on this project (else on a new, empty project)\n"
           "  --publish <project>  write the project's published game (published/ in the project\n"
           "                       folder) without opening a window; prints one line per step\n"
           "  --verify             after --publish: play a copy of the published game headless over\n"
           "                       every level and report each file it could not load\n"
           "  --check <project>    list every file a level of the project refers to that is missing\n"
           "                       or lies outside the project folder, without opening a window\n"
           "  -h, --help           print this text and exit\n"
           "  --version            print the version and exit\n"
           "\n"
           "Exit status: 0 success; 1 the publish, verification or check found a problem;\n"
           "2 a wrong command line.\n"
           "\n"
           "Environment:\n"
           "  KORVANE_PACKAGE_KEY  the key published packages are written with (a setting of its own;\n"
           "                       the player of a published game reads the same key)\n"
           "  ALSOFT_DRIVERS       OpenAL's sound back end; \"null\" for a machine without a sound card\n"
           "  TMPDIR               where the editor keeps its undo snapshots (default /tmp)\n"
           "  XDG_CONFIG_HOME      where the list of recent projects is kept (default ~/.config)\n"
           "  DISPLAY              the X display of the window (run headless under xvfb-run)\n";
}

bool EditorArguments::parse(int argc, const char* const* argv, std::string* error)
{
    bool sawProject = false;
    bool publish = false;
    bool check = false;
    for (int i = 1; i < argc; i++)
    {
        const char* arg = argv[i];
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
        {
            action = Action::HELP;
            return true;
        }
        if (strcmp(arg, "--version") == 0)
        {
            action = Action::VERSION;
            return true;
        }
        if (strcmp(arg, "--publish") == 0 || strcmp(arg, "--check") == 0)
        {
            // The bound is tested first so that argv is not read past its end. In "--publish
            // --verify" the next word starts with a dash, so it is refused here instead of
            // becoming the project; an empty word is refused too.
            if (i + 1 >= argc || argv[i + 1][0] == '-' || !argv[i + 1][0])
            {
                *error = std::string(arg) + " needs a project file";
                return false;
            }
            if (publish || check || sawProject)
            {
                *error = "only one project can be given";
                return false;
            }
            (strcmp(arg, "--publish") == 0 ? publish : check) = true;
            // Steps over the path as well; otherwise the next pass would see it as a bare argument
            // and refuse it as a second project.
            project = argv[++i];
            sawProject = true;
            continue;
        }
        if (strcmp(arg, "--verify") == 0)
        {
            verify = true;
            continue;
        }
        // A lone "-" lands here too. A project whose name starts with a dash has to be written
        // with a folder, as in ./-a.kproj.
        if (arg[0] == '-')
        {
            *error = std::string("unknown option ") + arg;
            return false;
        }
        if (sawProject)
        {
            *error = "only one project can be given";
            return false;
        }
        project = arg;
        sawProject = true;
    }
    // Checked after the loop so that "--verify --publish a.kproj" works as well as the usual
    // order.
    if (verify && !publish)
    {
        *error = "--verify goes with --publish";
        return false;
    }
    // The loop refuses a second project, so publish and check cannot both be set and their order
    // here does not matter.
    action = publish ? Action::PUBLISH : check ? Action::CHECK : Action::OPEN_EDITOR;
    return true;
}
