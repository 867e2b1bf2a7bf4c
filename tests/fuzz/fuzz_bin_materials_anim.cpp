// Fuzzes the binary materials animation reader through K_fopen (bytes served by the file-open hook):
// any bytes must load or fail cleanly, and a failure must leave the animation empty.
#include "FuzzLoaders.h"

#include "KBinAnimLoader.h"
#include "KMaterialsAnim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzBinAnimLoad<KMaterialsAnim>(data, size, binMaterialsAnimLoad,
                            [](KMaterialsAnim* anim) { return anim->getMaterialsAnimNumber(); });
    return 0;
}
