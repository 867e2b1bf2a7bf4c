// xmlArmatureAnimSave: writes an armature animation file through KSafeFile.
#include "KAnimFile.h"
#include "KXmlPrint.h"

#include "KArmatureAnim.h"
#include "KFile.h"
#include "KKey.h"
#include "KLog.h"
#include "KObject3dAnim.h"
#include "KQuaternion.h"
#include "KSafeFile.h"
#include "KVector2.h"
#include "KVector3.h"
#include "KVector4.h"
#include "KXmlBuffer.h"

namespace {

const char* const LOG_FILE = "common/kfilemanager/karmatureanimsave";

// Writes one k element with t first, followed by the attributes its data type calls for. A type
// without a case leaves an element with t alone.
void writeKey(KXmlBuffer* f, const KKey& key)
{
    xmlOpenAttributes(f, "k", 3);
    // The attribute names after this one begin with a space, which separates them from the
    // attribute before.
    xmlWriteInt(f, "t", key.getT(), nullptr);
    const void* data = key.getData();
    switch (key.getDataType())
    {
    case K_VARIABLE_FLOAT:
        xmlWriteFloat(f, " value", *(const float*)data, nullptr);
        break;
    case K_VARIABLE_VEC2:
    {
        const KVector2* v = (const KVector2*)data;
        xmlWriteFloat(f, " x", v->x, nullptr);
        xmlWriteFloat(f, " y", v->y, nullptr);
        break;
    }
    // A quaternion is written as its Euler angles, because the loader rebuilds rotations from x, y
    // and z with setFromAngles. Both types therefore share one layout.
    case K_VARIABLE_VEC3:
    case K_VARIABLE_QUAT:
    {
        KVector3 v = key.getDataType() == K_VARIABLE_QUAT ? ((const KQuaternion*)data)->getEulerAngles()
                                                          : *(const KVector3*)data;
        xmlWriteFloat(f, " x", v.x, nullptr);
        xmlWriteFloat(f, " y", v.y, nullptr);
        xmlWriteFloat(f, " z", v.z, nullptr);
        break;
    }
    case K_VARIABLE_VEC4:
    {
        const KVector4* v = (const KVector4*)data;
        xmlWriteFloat(f, " x", v->x, nullptr);
        xmlWriteFloat(f, " y", v->y, nullptr);
        xmlWriteFloat(f, " z", v->z, nullptr);
        xmlWriteFloat(f, " w", v->w, nullptr);
        break;
    }
    default:
        break;
    }
    xmlEndEmptyElement(f, "\n");
}

// A channel without keys writes no element at all, which the loader takes as a channel without
// keys.
void writeChannel(KXmlBuffer* f, const char* name, const KKey* keys, unsigned int count)
{
    if (!keys || count == 0)
        return;
    xmlOpenAttributes(f, name, 2);
    // Must equal the number of k elements that follow, since the loader reads no more keys than
    // num states.
    xmlWriteInt(f, "num", (int)count, nullptr);
    xmlEndStartTag(f, "\n");
    for (unsigned int i = 0; i < count; i++)
        writeKey(f, keys[i]);
    xmlCloseElement(f, name, 2, "\n");
}

} // namespace

bool xmlArmatureAnimSave(const char* path, KArmatureAnim* anim)
{
    if (!path || !anim)
        return false;
    KSafeFile safe;
    if (!safe.open(path, "wt"))
    {
        KLOG(K_LOG_ERROR, "xmlArmatureAnimSave", LOG_FILE, "can't create file : %s", path);
        return false;
    }
    // Buffers the output on top of the file that safe holds. It is declared after safe, so it is
    // destroyed before the file it writes to.
    KXmlBuffer out(safe.getFile());
    KXmlBuffer* f = &out;
    unsigned int count = anim->getBonesAnimNumber();
    // The version attribute travels inside the element name here; the matching close call at the
    // end takes the bare name.
    xmlOpenElement(f, "Korvane version=\"3.0\"", 0, "\n\n");
    xmlOpenAttributes(f, "ArmatureAnim", 0);
    xmlWriteInt(f, "num", (int)count, nullptr);
    xmlEndStartTag(f, "\n\n");
    // A bone without keys still gets its element. The loader matches by order, so leaving out bone
    // 1 would put the keys of bone 2 on bone 1.
    for (unsigned int i = 0; i < count; i++)
    {
        const KObject3dAnim* bone = anim->getBoneAnim(i);
        xmlOpenAttributes(f, "Bone", 1);
        xmlWriteInt(f, "id", (int)i, nullptr);
        xmlEndStartTag(f, "\n");
        writeChannel(f, "position", bone->getPositionKeys(), bone->getPositionKeysNumber());
        writeChannel(f, "rotation", bone->getRotationKeys(), bone->getRotationKeysNumber());
        writeChannel(f, "scale", bone->getScaleKeys(), bone->getScaleKeysNumber());
        xmlCloseElement(f, "Bone", 1, "\n");
    }
    xmlCloseElement(f, "ArmatureAnim", 0, "\n\n");
    xmlCloseElement(f, "Korvane", 0, nullptr);
    // A failed write leaves the temporary file to the KSafeFile destructor, which removes it.
    if (!out.flush() || !safe.commit())
    {
        KLOG(K_LOG_ERROR, "xmlArmatureAnimSave", LOG_FILE, "can't write file : %s", path);
        return false;
    }
    return true;
}
