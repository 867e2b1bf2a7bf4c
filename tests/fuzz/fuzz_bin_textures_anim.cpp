// Fuzzes the binary textures animation reader through K_fopen (bytes served by the file-open hook):
// any bytes must load or fail cleanly, and a failure must leave the animation empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzMemoryFile.h"
#include "KBinAnimLoader.h"
#include "KFileTools.h"
#include "KTexturesAnim.h"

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

    KTexturesAnim* anim = KTexturesAnim::getNew();
    if (!binTexturesAnimLoad("/fuzz/input", anim) && anim->getTexturesAnimNumber() != 0)
        abort();
    anim->destroy();
    return 0;
}
