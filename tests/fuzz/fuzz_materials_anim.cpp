// Materials animation reader on arbitrary bytes.
#include "FuzzTempFile.h"

#include "KAnimFile.h"
#include "KMaterialsAnim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTempFile input("in.kma", data, size);
    KMaterialsAnim* anim = KMaterialsAnim::getNew();
    xmlMaterialsAnimLoad(input.path(), anim);
    // The load result is ignored, so the animation is destroyed here after a failed load as well.
    anim->destroy();
    return 0;
}
