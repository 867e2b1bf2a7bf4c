// EditorArguments: the editor program's command line.
//
//   korvane-editor [<project.kproj>]               open the editor (on that project)
//   korvane-editor --publish <project.kproj> [--verify]
//   korvane-editor --check <project.kproj>
//   korvane-editor --help | --version
//
// Plain data filled by parse(); the caller owns it. Anything that starts with "-" and is not an
// option above is refused, so a mistyped option is never taken for a project path.
#pragma once

#include <string>

class EditorArguments
{
public:
    enum class Action
    {
        OPEN_EDITOR, // the window, on project when it is not empty
        PUBLISH,     // publish project without a window (verify: then play the published copy)
        CHECK,       // list the project's missing or outside references without a window
        HELP,
        VERSION
    };

    Action action = Action::OPEN_EDITOR;
    std::string project;
    bool verify = false;

    // False, with a message in error, for an unknown option, a missing project after --publish or
    // --check, --verify without --publish, or more than one project. argv[0] is skipped.
    bool parse(int argc, const char* const* argv, std::string* error);

    // The text --help prints: options, arguments, exit status, environment variables.
    static const char* getUsage();
};
