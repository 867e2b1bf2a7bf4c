// KPlayerProject: where the game the player runs lives: the project directory (the engine's
// working directory), the package to mount, the start level and the renderer name.
//
// A published executable (KPlayerEmbedded::isPatched) plays the game named in its embedded fields:
// the directory is the executable's own, the package is the embedded project path with ".kproj"
// replaced by ".npk", and level and renderer are the embedded ones; the command line's game is
// then ignored. Otherwise the project file is read (see KPlayerArguments for where it is looked
// for) and its directory is the project directory. Plain data; the caller owns it.
#pragma once

#include <string>

class KPlayerProject
{
public:
    // The name shown as the window title: the project file's name without directory and extension.
    std::string gameName;
    // Absolute, without a trailing '/'.
    std::string directory;
    // Absolute; empty for a published game (it carries no project file).
    std::string projectFile;
    // Absolute; the file need not exist.
    std::string packageFile;
    // Absolute; may be empty when the project names no start level.
    std::string startLevel;
    // May be empty: the player's default renderer is then used.
    std::string renderer;
    bool published = false;

    // Fills the project from the embedded fields when the executable is published, otherwise from
    // the project file that game names. executableDirectory and startDirectory are absolute.
    // False, with a message in error, when no project file is found or it cannot be read.
    bool resolve(const std::string& game, const std::string& executableDirectory, const std::string& startDirectory,
                 std::string* error);

    // From explicit embedded values (the publisher's fields), for resolve and for tests.
    void resolvePublished(const std::string& embeddedProject, const std::string& embeddedLevel,
                          const std::string& embeddedRenderer, const std::string& executableDirectory);
    // From a project file path (absolute or relative to startDirectory). False when it cannot be read.
    bool resolveProjectFile(const std::string& path, const std::string& startDirectory, std::string* error);

    // The project file for a command-line game: the argument itself when it is an existing file,
    // else "<game>.kproj" in the executable's directory, else in the start directory. Empty when
    // none exists.
    static std::string findProjectFile(const std::string& game, const std::string& executableDirectory,
                                       const std::string& startDirectory);
};
