// XML mesh reader on arbitrary bytes (inside a level, so named resources are looked up), then the
// writer on whatever it built; the reference reader of the project check on the same bytes.
#include "FuzzTempFile.h"

#include "KEngine.h"
#include "KFileReferences.h"
#include "KLevel.h"
#include "KMesh.h"
#include "KMeshFile.h"

#include <string>
#include <vector>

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
    std::vector<KFileReference> references;
    std::string error;
    KFileReferences::readMesh(input.path(), &references, &error);
    return 0;
}
