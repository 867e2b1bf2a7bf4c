// Fuzzes the binary textures animation reader through K_fopen (bytes served by the file-open hook):
// any bytes must load or fail cleanly, and a failure must leave the animation empty.
#include "FuzzLoaders.h"

#include "KBinAnimLoader.h"
#include "KTexturesAnim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzBinAnimLoad<KTexturesAnim>(data, size, binTexturesAnimLoad,
                            [](KTexturesAnim* anim) { return anim->getTexturesAnimNumber(); });
    return 0;
}
