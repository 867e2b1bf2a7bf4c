// KPublishEventMeshsPackage (priority 5): packs the project's "meshs" folder with every mesh and
// animation in binary form. Each file is loaded through the engine's loader chains into scratch
// objects while a temporary empty level is the engine's level (so what it loads is dropped after
// each file), written in binary beside itself as "<file>._bin", and that file is packed under
// the original file's name:
//   ".mesh"  mesh loaders        ".kaa"  armature-animation loaders
//   ".kma"   materials loaders   ".kta"  textures-animation loaders
//   other    mesh loaders (the importer's formats); a loaded mesh's armature animation is also
//            packed as "<file>.kaa"
// A file no loader accepts (a texture) is packed as it is; files whose name holds "._bin" are
// never packed. The engine's own level is put back and every "._bin" file removed afterwards,
// whether the step succeeded or not.
#pragma once

#include "KPublishEvent.h"

#include <string>

class KArmatureAnim;
class KMaterialsAnim;
class KMesh;
class KPublishPackage;
class KTexturesAnim;

class KPublishEventMeshsPackage : public KPublishEvent
{
public:
    // False when the package cannot be opened or written or a file cannot be added.
    bool execute(const char* projectFile) override;
    int getPriority() override { return 5; }
    const char* getName() const override { return "MeshsPackage"; }
    bool check(const char* projectFile) override { return checkProjectFile(projectFile); }

private:
    struct Scratch
    {
        KMesh* mesh;
        KArmatureAnim* armatureAnim;
        KTexturesAnim* texturesAnim;
        KMaterialsAnim* materialsAnim;
    };

    // Loads the file through the loader chain its name selects and writes its binary form beside
    // it (*written); true when it loaded. False also when packing its animation failed (see the
    // report).
    bool convert(const std::string& file, const std::string& relative, Scratch* scratch, KPublishPackage* package,
                 bool* written);
    // Converts and packs one file (path relative to the working directory).
    bool packFile(const std::string& workingDirectory, const std::string& relative, Scratch* scratch,
                  KPublishPackage* package);
};
