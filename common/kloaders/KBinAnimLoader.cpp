/*
 * Saves and loads armature, texture and material animations in one common binary layout: a
 * signature, a version, an element count, then a fixed series of key lists for each element.
 * Saving collects everything in a KBinWriter and writes the file at the end; loading fills the
 * caller's object through its own allocators and clears it again if the data breaks off. The lists
 * carry no tag, so the order and value kinds in each save function must match those in its load
 * function.
 */
#include "KBinAnimLoader.h"

#include <cstdio>

#include "KArmatureAnim.h"
#include "KBinReader.h"
#include "KBinWriter.h"
#include "KKey.h"
#include "KMaterialAnim.h"
#include "KMaterialsAnim.h"
#include "KObject3dAnim.h"
#include "KQuaternion.h"
#include "KTextureAnim.h"
#include "KTexturesAnim.h"
#include "KVector2.h"
#include "KVector3.h"

namespace {

// Written to the file but not compared on loading, so raising it alone doesn't make the loaders
// refuse or convert older files.
const int VERSION = 1;
// Every element holds at least its key counts.
const size_t ARMATURE_ELEMENT_MIN_SIZE = 3 * 4;
const size_t TEXTURE_ELEMENT_MIN_SIZE = 3 * 4;
// Seven key lists of a material, each with a four-byte count: 28 bytes even when all of them are
// empty.
const size_t MATERIAL_ELEMENT_MIN_SIZE = 7 * 4;

// Value kinds of the key lists, with their number of floats.
enum ValueKind
{
    // The numbers are used directly as float counts when keys are written, read and measured, so
    // they can't be renumbered freely.
    VALUE_FLOAT = 1,
    VALUE_VECTOR2 = 2,
    VALUE_VECTOR3 = 3,
    VALUE_QUATERNION = 4
};

// Writes the count, then for each key its time and exactly kind floats, whatever type the key
// really holds. The fixed size is what lets readKeys step through the list without further marks.
void writeKeys(KBinWriter& out, const KKey* keys, unsigned int count, ValueKind kind)
{
    // The count must match the keys that follow, so a missing list is written as an empty one.
    if (!keys)
        count = 0;
    out.writeInt((int32_t)count);
    for (unsigned int i = 0; i < count; i++)
    {
        out.writeInt(keys[i].getT());
        // A key without a value (or of a smaller kind) writes zeros for what it lacks.
        float value[4] = {0.0f, 0.0f, 0.0f, kind == VALUE_QUATERNION ? 1.0f : 0.0f};
        // Without data a quaternion key keeps the preset 0, 0, 0, 1, which is the identity
        // rotation.
        const void* data = keys[i].getData();
        if (data)
        {
            // Goes by the type stored in the key, not by kind. The array has room for four floats,
            // so the widest type fits in any list.
            switch (keys[i].getDataType())
            {
            case K_VARIABLE_FLOAT:
                value[0] = *static_cast<const float*>(data);
                break;
            case K_VARIABLE_VEC2:
                value[0] = static_cast<const KVector2*>(data)->x;
                value[1] = static_cast<const KVector2*>(data)->y;
                break;
            case K_VARIABLE_VEC3:
            {
                const KVector3* v = static_cast<const KVector3*>(data);
                value[0] = v->x;
                value[1] = v->y;
                value[2] = v->z;
                break;
            }
            case K_VARIABLE_QUAT:
            {
                const KQuaternion* q = static_cast<const KQuaternion*>(data);
                value[0] = q->x;
                value[1] = q->y;
                value[2] = q->z;
                value[3] = q->w;
                break;
            }
            default:
                break;
            }
        }
        // Cuts or fills up to the kind of the list: a three-float value in a VALUE_VECTOR2 list
        // loses z, and a single float there is followed by 0.
        out.writeFloats(value, (size_t)kind);
    }
}

// Reads a key list through alloc (the element's allocator for that list). False when the file
// ends or holds more keys than it has bytes for.
template <typename Alloc>
bool readKeys(KBinReader& in, ValueKind kind, Alloc alloc)
{
    // The argument is the size of one key, time plus floats: 8 bytes for VALUE_FLOAT, 20 for
    // VALUE_QUATERNION.
    unsigned int count = in.readCount(4 + (size_t)kind * 4);
    if (!in.ok())
        return false;
    // An empty list is a success and doesn't call the allocator.
    if (count == 0)
        return true;
    KKey* keys = alloc(count);
    if (!keys)
        return false;
    for (unsigned int i = 0; i < count; i++)
    {
        keys[i].setT(in.readInt());
        switch (kind)
        {
        case VALUE_FLOAT:
            *keys[i].createFloatData() = in.readFloat();
            break;
        case VALUE_VECTOR2:
            // Fills the vector through the address of x, which relies on its components lying next
            // to each other as floats.
            in.readFloats(&keys[i].createVector2Data()->x, 2);
            break;
        case VALUE_VECTOR3:
            in.readFloats(&keys[i].createVector3Data()->x, 3);
            break;
        case VALUE_QUATERNION:
        {
            // Read in the order x, y, z, w, as writeKeys stores them.
            float q[4];
            in.readFloats(q, 4);
            *keys[i].createQuaternionData() = KQuaternion(q[0], q[1], q[2], q[3]);
            break;
        }
        }
    }
    // The reads in the loop aren't checked one by one; a file that ends early shows up here, with
    // the keys already allocated. The load functions then clear the whole animation.
    return in.ok();
}

// Opens the file; false after the standard-error line when it cannot.
bool openAnimation(const char* filename, KBinReader* in)
{
    if (in->open(filename))
        return true;
    fprintf(stderr, "Error : can't read file %s\n", filename ? filename : "NULL");
    return false;
}

// Checks the signature and skips the version.
bool readHeader(KBinReader* in, const char* signature)
{
    if (!in->readSignature(signature))
        return false;
    // Has to be read even though its value is dropped, so that the element count comes next.
    in->readInt();
    return in->ok();
}

// Returns false in each case so that callers can report and leave in one statement. The null test
// keeps a null pointer away from "%s".
bool failCreate(const char* filename)
{
    fprintf(stderr, "Error : can't create file %s\n", filename ? filename : "NULL");
    return false;
}

} // namespace

// Stores position, scale and rotation keys for each bone. A null animation is reported with the
// same message as a null file name.
bool binArmatureAnimSave(const char* filename, const KArmatureAnim* anim, bool durable)
{
    if (!filename || !anim)
        return failCreate(filename);
    KBinWriter out;
    out.writeSignature("KAA");
    out.writeInt(VERSION);
    // Without a bone array the file gets a count of 0 and no elements, whatever number the
    // animation gives.
    unsigned int count = anim->getBonesAnim() ? anim->getBonesAnimNumber() : 0;
    out.writeInt((int32_t)count);
    for (unsigned int i = 0; i < count; i++)
    {
        const KObject3dAnim* bone = anim->getBoneAnim(i);
        writeKeys(out, bone->getPositionKeys(), bone->getPositionKeysNumber(), VALUE_VECTOR3);
        writeKeys(out, bone->getScaleKeys(), bone->getScaleKeysNumber(), VALUE_VECTOR3);
        writeKeys(out, bone->getRotationKeys(), bone->getRotationKeysNumber(), VALUE_QUATERNION);
    }
    return out.save(filename, durable);
}

// Stores two-float translation and scale keys, then rotation as a single float, for each texture.
bool binTexturesAnimSave(const char* filename, const KTexturesAnim* anim, bool durable)
{
    if (!filename || !anim)
        return failCreate(filename);
    KBinWriter out;
    out.writeSignature("KTA");
    out.writeInt(VERSION);
    unsigned int count = anim->getTexturesAnim() ? anim->getTexturesAnimNumber() : 0;
    out.writeInt((int32_t)count);
    for (unsigned int i = 0; i < count; i++)
    {
        const KTextureAnim* texture = anim->getTextureAnim(i);
        writeKeys(out, texture->getTranslateKeys(), texture->getTranslateKeysNumber(), VALUE_VECTOR2);
        writeKeys(out, texture->getScaleKeys(), texture->getScaleKeysNumber(), VALUE_VECTOR2);
        writeKeys(out, texture->getRotationKeys(), texture->getRotationKeysNumber(), VALUE_FLOAT);
    }
    return out.save(filename, durable);
}

// Stores the three single-float lists first, then the four colour lists with three floats a key.
bool binMaterialsAnimSave(const char* filename, const KMaterialsAnim* anim, bool durable)
{
    if (!filename || !anim)
        return failCreate(filename);
    KBinWriter out;
    out.writeSignature("KMA");
    out.writeInt(VERSION);
    unsigned int count = anim->getMaterialsAnim() ? anim->getMaterialsAnimNumber() : 0;
    out.writeInt((int32_t)count);
    for (unsigned int i = 0; i < count; i++)
    {
        const KMaterialAnim* material = anim->getMaterialAnim(i);
        writeKeys(out, material->getOpacityKeys(), material->getOpacityKeysNumber(), VALUE_FLOAT);
        writeKeys(out, material->getShininessKeys(), material->getShininessKeysNumber(), VALUE_FLOAT);
        writeKeys(out, material->getCustomValueKeys(), material->getCustomValueKeysNumber(), VALUE_FLOAT);
        writeKeys(out, material->getDiffuseKeys(), material->getDiffuseKeysNumber(), VALUE_VECTOR3);
        writeKeys(out, material->getSpecularKeys(), material->getSpecularKeysNumber(), VALUE_VECTOR3);
        writeKeys(out, material->getEmitKeys(), material->getEmitKeysNumber(), VALUE_VECTOR3);
        writeKeys(out, material->getCustomColorKeys(), material->getCustomColorKeysNumber(), VALUE_VECTOR3);
    }
    return out.save(filename, durable);
}

// data must point to a KArmatureAnim, since the cast can't check it. When the file can't be opened
// the animation keeps its bones; once it is open they are cleared, so a wrong signature leaves it
// empty.
bool binArmatureAnimLoad(const char* filename, void* data)
{
    KArmatureAnim* anim = static_cast<KArmatureAnim*>(data);
    KBinReader in;
    if (!anim || !openAnimation(filename, &in))
        return false;
    anim->clearBonesAnim();
    if (!readHeader(&in, "KAA"))
        return false;
    unsigned int count = in.readCount(ARMATURE_ELEMENT_MIN_SIZE);
    KObject3dAnim* bones = in.ok() ? anim->allocBonesAnim(count) : nullptr;
    // A null result from the allocator is accepted for zero bones, so an empty animation loads
    // successfully.
    bool read = in.ok() && (count == 0 || bones);
    for (unsigned int i = 0; i < count && read; i++)
    {
        KObject3dAnim* bone = &bones[i];
        // The && chain runs from left to right, which is the file order, and stops at the first
        // list that fails.
        read = readKeys(in, VALUE_VECTOR3, [bone](unsigned int n) { return bone->allocPositionKeys(n); }) &&
               readKeys(in, VALUE_VECTOR3, [bone](unsigned int n) { return bone->allocScaleKeys(n); }) &&
               readKeys(in, VALUE_QUATERNION, [bone](unsigned int n) { return bone->allocRotationKeys(n); });
    }
    // Drops the bones read so far, so a failed load leaves no half-filled animation behind.
    if (!read)
        anim->clearBonesAnim();
    return read;
}

// Follows the same steps as binArmatureAnimLoad, with data pointing to a KTexturesAnim.
bool binTexturesAnimLoad(const char* filename, void* data)
{
    KTexturesAnim* anim = static_cast<KTexturesAnim*>(data);
    KBinReader in;
    if (!anim || !openAnimation(filename, &in))
        return false;
    anim->clearTexturesAnim();
    if (!readHeader(&in, "KTA"))
        return false;
    unsigned int count = in.readCount(TEXTURE_ELEMENT_MIN_SIZE);
    KTextureAnim* textures = in.ok() ? anim->allocTexturesAnim(count) : nullptr;
    bool read = in.ok() && (count == 0 || textures);
    for (unsigned int i = 0; i < count && read; i++)
    {
        KTextureAnim* texture = &textures[i];
        // The third list is VALUE_FLOAT: a texture's rotation takes 8 bytes a key, not the 20 of a
        // bone's.
        read = readKeys(in, VALUE_VECTOR2, [texture](unsigned int n) { return texture->allocTranslateKeys(n); }) &&
               readKeys(in, VALUE_VECTOR2, [texture](unsigned int n) { return texture->allocScaleKeys(n); }) &&
               readKeys(in, VALUE_FLOAT, [texture](unsigned int n) { return texture->allocRotationKeys(n); });
    }
    if (!read)
        anim->clearTexturesAnim();
    return read;
}

// data must point to a KMaterialsAnim, which is emptied as soon as the file has opened.
bool binMaterialsAnimLoad(const char* filename, void* data)
{
    KMaterialsAnim* anim = static_cast<KMaterialsAnim*>(data);
    KBinReader in;
    if (!anim || !openAnimation(filename, &in))
        return false;
    anim->clearMaterialsAnim();
    if (!readHeader(&in, "KMA"))
        return false;
    unsigned int count = in.readCount(MATERIAL_ELEMENT_MIN_SIZE);
    KMaterialAnim* materials = in.ok() ? anim->allocMaterialsAnim(count) : nullptr;
    bool read = in.ok() && (count == 0 || materials);
    for (unsigned int i = 0; i < count && read; i++)
    {
        KMaterialAnim* m = &materials[i];
        // Several neighbouring lists share a kind, so swapping two of them here would still load
        // but put the keys in the wrong property.
        read = readKeys(in, VALUE_FLOAT, [m](unsigned int n) { return m->allocOpacityKeys(n); }) &&
               readKeys(in, VALUE_FLOAT, [m](unsigned int n) { return m->allocShininessKeys(n); }) &&
               readKeys(in, VALUE_FLOAT, [m](unsigned int n) { return m->allocCustomValueKeys(n); }) &&
               readKeys(in, VALUE_VECTOR3, [m](unsigned int n) { return m->allocDiffuseKeys(n); }) &&
               readKeys(in, VALUE_VECTOR3, [m](unsigned int n) { return m->allocSpecularKeys(n); }) &&
               readKeys(in, VALUE_VECTOR3, [m](unsigned int n) { return m->allocEmitKeys(n); }) &&
               readKeys(in, VALUE_VECTOR3, [m](unsigned int n) { return m->allocCustomColorKeys(n); });
    }
    if (!read)
        anim->clearMaterialsAnim();
    return read;
}
