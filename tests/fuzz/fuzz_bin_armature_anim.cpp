// Fuzzes the binary armature animation reader through K_fopen (bytes served by the file-open hook):
// any bytes must load or fail cleanly, and a failure must leave the animation empty.
#include "FuzzLoaders.h"

#include "KBinAnimLoader.h"
#include "KArmatureAnim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzBinAnimLoad<KArmatureAnim>(data, size, binArmatureAnimLoad,
                            [](KArmatureAnim* anim) { return anim->getBonesAnimNumber(); });
    return 0;
}
