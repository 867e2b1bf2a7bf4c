// Armature animation reader on arbitrary bytes, then the writer on what it built.
#include "FuzzTempFile.h"

#include "KAnimFile.h"
#include "KArmatureAnim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTempFile input("in.kaa", data, size);
    KArmatureAnim* anim = KArmatureAnim::getNew();
    if (xmlArmatureAnimLoad(input.path(), anim))
    {
        FuzzTempFile output("out.kaa", nullptr, 0);
        xmlArmatureAnimSave(output.path(), anim);
    }
    anim->destroy();
    return 0;
}
