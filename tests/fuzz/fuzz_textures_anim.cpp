// Textures animation reader on arbitrary bytes.
#include "FuzzTempFile.h"

#include "KAnimFile.h"
#include "KTexturesAnim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTempFile input("in.kta", data, size);
    KTexturesAnim* anim = KTexturesAnim::getNew();
    xmlTexturesAnimLoad(input.path(), anim);
    // Destroyed after a failed load too, because the result of the reader is not looked at.
    anim->destroy();
    return 0;
}
