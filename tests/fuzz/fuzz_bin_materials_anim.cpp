// Fuzzes the binary materials animation reader through K_fopen (bytes served by the file-open hook):
// any bytes must load or fail cleanly, and a failure must leave the animation empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzMemoryFile.h"
#include "KBinAnimLoader.h"
#include "KFileTools.h"
#include "KMaterialsAnim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzMemoryHook hook;
    static bool initialised = false;
    if (!initialised)
    {
        K_registerFileOpenHook(&hook);
        initialised = true;
    }
    hook.set(data, size);

    KMaterialsAnim* anim = KMaterialsAnim::getNew();
    if (!binMaterialsAnimLoad("/fuzz/input", anim) && anim->getMaterialsAnimNumber() != 0)
        abort();
    anim->destroy();
    return 0;
}
