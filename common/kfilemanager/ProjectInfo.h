// ProjectInfo: the contents of a project file (.kproj): the renderer the game uses and the level
// it starts with. The start level is held as an absolute path and stored relative to the project
// file's directory. Plain data; read() changes only the fields the file names.
#pragma once
#include <string>

class ProjectInfo
{
public:
    // Registered renderer name; empty means not set (and no renderer line is written).
    std::string renderer;
    // Absolute path of the start level file.
    std::string startLevel;

    // False, with any previous file untouched, when the file cannot be created or written.
    bool write(const char* path) const;
    // False for a null path, a file that does not parse, or a root that is not "Korvane" with a
    // Project element.
    bool read(const char* path);
};
