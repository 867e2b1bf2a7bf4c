// KPublishEventMeshsPackage (priority 5): packs the project's "meshs" folder with every mesh and
// animation in binary form. Each file is loaded through the engine's loader chains into scratch
// objects while a temporary empty level is the engine's level (so what it loads is dropped after
// each file), written in binary into the run's scratch folder (never into the project; not synced,
// as it lives only until the package is written; the names it refers to stay relative to the
// original file), and that file is packed under the original file's name:
//   ".mesh"  mesh loaders        ".kaa"  armature-animation loaders
//   ".kma"   materials loaders   ".kta"  textures-animation loaders
//   other    mesh loaders (the importer's formats); a loaded mesh's armature animation is also
//            packed as "<file>.kaa"
// A file no loader accepts (a texture) is packed as it is; files whose name holds "._bin" are
// never packed. Which files: see KPublishSources. The engine's own level is put back afterwards,
// whether the step succeeded or not; the binaries go with the scratch folder's converted files once
// the package is written.
#pragma once

#include "KPublishEventFolderPackage.h"

#include <string>

class KArmatureAnim;
class KMaterialsAnim;
class KMesh;
class KPublishPackage;
class KTexturesAnim;

class KPublishEventMeshsPackage : public KPublishEventFolderPackage
{
public:
    KPublishEventMeshsPackage() : KPublishEventFolderPackage("meshs") {}

    // False when the package cannot be opened or a file cannot be added.
    bool execute(const char* projectFile) override;
    const char* getName() const override { return "MeshsPackage"; }
    // The folder's files as KPublishEventFolderPackage lists them, less any "._bin" file.
    bool check(const char* projectFile) override;

private:
    struct Scratch
    {
        KMesh* mesh;
        KArmatureAnim* armatureAnim;
        KTexturesAnim* texturesAnim;
        KMaterialsAnim* materialsAnim;
    };

    // Loads the file through the loader chain its name selects and writes its binary form to
    // binary (*written); true when it loaded. False also when packing its animation failed (see the
    // report).
    bool convert(const std::string& file, const std::string& relative, const std::string& binary, Scratch* scratch,
                 KPublishPackage* package, bool* written);
    // Converts and packs one file (path relative to the working directory).
    bool packFile(const std::string& workingDirectory, const std::string& relative, Scratch* scratch,
                  KPublishPackage* package);
};
