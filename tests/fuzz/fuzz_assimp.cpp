// Fuzzes the interchange-mesh path: the same bytes are read by assimpMeshLoad under every file
// extension the importer offers (assimp picks its reader by extension first), and whatever loads
// is converted into a mesh. A crash inside assimp itself is a fault of that library: the timed
// run records its input as a known library fault (tests/fuzz/run_timed.sh) instead of hiding it.
#include "FuzzTempFile.h"

#include "KAssimpMeshLoader.h"
#include "KLog.h"
#include "KMesh.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = false;
    if (!quiet)
    {
        KLog::setPrintLevel(0);
        quiet = true;
    }
    static const char* const extensions[] = {"obj", "dae", "3ds", "b3d", "gltf", "glb", "fbx", "stl", "ply"};
    for (const char* extension : extensions)
    {
        const std::string name = std::string("in.") + extension;
        FuzzTempFile input(name.c_str(), data, size);
        KMesh* mesh = KMesh::getNew();
        assimpMeshLoad(input.path(), mesh);
        mesh->destroy();
    }
    return 0;
}
