// Fuzzes the binary mesh reader through K_fopen (the bytes are served by the file-open hook, as a
// package would): any bytes must load or fail cleanly, and a failure must leave the mesh empty.
// References resolve through a level (they read the same bytes) whose resources are dropped after
// each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzMemoryFile.h"
#include "KBinAnimLoader.h"
#include "KBinMeshLoader.h"
#include "KEngine.h"
#include "KFileTools.h"
#include "KLevel.h"
#include "KLog.h"
#include "KMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzMemoryHook hook;
    static KLevel level;
    static bool initialised = false;
    if (!initialised)
    {
        KLog::setPrintLevel(0);
        KEngine* engine = KEngine::getInstance();
        engine->setLevel(&level);
        engine->getArmatureAnimLoader()->addLoader(binArmatureAnimLoad);
        engine->getTexturesAnimLoader()->addLoader(binTexturesAnimLoad);
        engine->getMaterialsAnimLoader()->addLoader(binMaterialsAnimLoad);
        K_registerFileOpenHook(&hook);
        initialised = true;
    }
    hook.set(data, size);

    KMesh* mesh = KMesh::getNew();
    if (!K_loadBinMesh("/fuzz/meshs/input.mesh", mesh) &&
        (mesh->getSubMeshsNumber() != 0 || mesh->getTexturesNumber() != 0 || mesh->getMaterialsNumber() != 0 ||
             mesh->getArmature() != nullptr || mesh->getAnimsRangesNumber() != 0))
        abort();
    mesh->destroy();
    level.clear();
    return 0;
}
