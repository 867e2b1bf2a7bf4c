// XML mesh reader on arbitrary bytes (inside a level, so named resources are looked up), then the
// writer on whatever it built.
#include "FuzzTempFile.h"

#include "KEngine.h"
#include "KLevel.h"
#include "KMesh.h"
#include "KMeshFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTempFile input("in.mesh", data, size);
    KLevel level;
    KEngine::getInstance()->setLevel(&level);
    KMesh* mesh = KMesh::getNew();
    if (xmlMeshLoad(input.path(), mesh))
    {
        FuzzTempFile output("out.mesh", nullptr, 0);
        xmlMeshSave(output.path(), mesh);
    }
    mesh->destroy();
    KEngine::getInstance()->setLevel(nullptr);
    return 0;
}
