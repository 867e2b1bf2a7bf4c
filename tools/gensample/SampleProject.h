// SampleProject: writes the whole sample game project into one directory: the project file, the
// level (one scene with a textured ground, a crate turned by a "LuaScript" behaviour, a ball moved
// by the scene script, an imported skinned character that sways, two lights of which the spot
// casts shadows, a camera that looks at the character, a title text and a sound), and every asset
// the level names, all made here (the font is the system's DejaVu Sans, copied).
//
// It drives the engine the way the editor does: it registers the loaders and behaviours it needs,
// builds a level through the engine's objects and writes it with the level writer. While it runs
// it owns the engine's level and system context and hands them back (null) when done.
#pragma once

#include <string>

class SampleProject
{
public:
    // The system font copied into the project's fonts folder.
    static constexpr const char* SYSTEM_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // directory: the project directory, made when missing (its parent must exist).
    explicit SampleProject(std::string directory);

    // False, with a message on the standard error stream, at the first step that fails.
    bool generate();

private:
    bool makeFolders();
    bool writeAssets();
    bool importWalker();
    bool writeLevel();
    bool writeProject();
    std::string path(const std::string& relative) const { return m_directory + "/" + relative; }

    std::string m_directory;
};
