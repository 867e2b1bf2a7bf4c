// KPublishPaths: where publishing reads and writes. The working directory is the engine system
// context's (the project directory once a project is open), or the project file's directory when
// the engine has no system context. The project file is named by its path relative to it (R):
//   publish directory   <working directory>published
//   package file        <publish directory>/R with ".kproj" replaced by ".npk"
//   published player    <publish directory>/R without ".kproj" (executable bit kept)
//   entity of a file    the file's path relative to the working directory (maps/rock.png)
// The system directory holds the player "KorvanePlayer" and the ".so" libraries copied beside it:
// the process's current directory (the editor's own directory) unless set otherwise.
// Plain functions over process-wide state; nothing is owned.
#pragma once

#include <string>

class KPublishPaths
{
public:
    static constexpr const char* PROJECT_EXTENSION = ".kproj";
    static constexpr const char* PLAYER_NAME = "KorvanePlayer";
    static constexpr const char* GAME_PLUGIN_NAME = "Game.so";

    // Always ends with '/'.
    static std::string workingDirectory(const char* projectFile);
    // R above; empty for a null project file.
    static std::string relativeProject(const char* projectFile);
    // True when R ends with ".kproj" and lies inside the working directory (no "..", not absolute).
    static bool isPublishable(const char* projectFile);
    static std::string publishDirectory(const char* projectFile);
    // Empty when the project file is not publishable. Both lie in the publish directory, or in the
    // directory given (the scratch folder a run builds the game in).
    static std::string packageFile(const char* projectFile, const std::string& directory = std::string());
    static std::string playerTarget(const char* projectFile, const std::string& directory = std::string());
    // The entity name of a file given relative to the working directory.
    static std::string entityName(const std::string& relative) { return relative; }

    // "" means the process's current directory. A non-empty directory gets a trailing '/'.
    static void setSystemDirectory(const std::string& directory);
    static const std::string& getSystemDirectory();
    // A file of the system directory.
    static std::string systemFile(const std::string& name);
};
