// KProjectCheck: the project checks itself. Every level of the project (each ".level" file below
// its "levels" folder, and its start level wherever that lies) is read for the files it refers to:
// scene scripts, entity meshes and, for XML meshes, their textures and animation files, sounds,
// fonts and LuaScript scriptFiles. Each reference to a file that is missing or lies outside the
// project folder (symbolic links followed) gives one line:
//   levels/main.level: Crate: meshs/crate.mesh: texture ../../x.png is outside the project
//   levels/main.level: scene Main: script ../scripts/main.lua is missing
// (level and mesh relative to the project, the reference as written in its file). A mesh used by
// several objects of a level is reported once there, under the first of them.
//
// Run by `korvane-editor --check game.kproj` (commandLine) and by the publisher before anything
// else, so a game that would miss files is never published. Reads files only; owns nothing.
#pragma once

#include <string>
#include <vector>

class KProjectCheck
{
public:
    // Checks the project of projectFile; true when nothing was found. An unreadable project
    // file or level is a problem line too.
    bool run(const std::string& projectFile);
    const std::vector<std::string>& getProblems() const { return m_problems; }
    // False when the last run could not read the project file (its only problem then).
    bool isProjectRead() const { return m_projectRead; }
    // The problems, one per line, each ending with '\n'.
    std::string getText() const;

    // korvane-editor --check: the problem lines on standard output; returns the exit status, 0
    // when nothing was found, 1 otherwise, 2 without a project file argument.
    static int commandLine(const char* projectFile);

private:
    void checkLevel(const std::string& levelFile);
    void checkMesh(const std::string& prefix, const std::string& meshFile);
    // True when the file is there and inside; adds the problem line (prefix + kind + written +
    // why) otherwise.
    bool checkFile(const std::string& prefix, const std::string& kind, const std::string& written,
                   const std::string& path);

    std::string m_directory;
    std::vector<std::string> m_problems;
    bool m_projectRead = false;
};
