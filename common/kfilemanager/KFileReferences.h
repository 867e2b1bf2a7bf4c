// KFileReferences: reads which files a level file or an XML mesh file refers to, without loading
// any of them (nothing is asked of the engine). Used to check a project before it is published:
// a missing file or one outside the project is found by its reference, even where the engine would
// drop a reference it cannot load.
//
// Plain functions over the files' text; the results belong to the caller.
#pragma once

#include <string>
#include <vector>

// One reference of a file: who holds it, what kind of file it names, the name as written in the
// file, and that name made absolute.
struct KFileReference
{
    // "scene <name>" for a scene's script; the object's name otherwise (empty in a mesh file).
    std::string owner;
    // "script", "mesh", "sound", "font", "LuaScript scriptFile"; in a mesh file "texture",
    // "armature animation", "textures animation", "materials animation".
    std::string kind;
    std::string written;
    std::string path;
};

class KFileReferences
{
public:
    // Scene scripts, entity meshes, sounds, text fonts (taken from the level file's directory) and
    // every LuaScript behaviour's scriptFile (taken from projectDirectory, as the game reads it),
    // in file order; empty names are skipped. False, with error set, when the file cannot be read
    // or is no level file.
    static bool readLevel(const std::string& levelFile, const std::string& projectDirectory,
                          std::vector<KFileReference>* references, std::string* error);
    // The textures and the animation files of an XML mesh file (taken from its directory). False,
    // with error set, when the file cannot be read or is no XML mesh file.
    static bool readMesh(const std::string& meshFile, std::vector<KFileReference>* references, std::string* error);
};
