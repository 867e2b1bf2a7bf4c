// The three animation readers (armature, textures, materials).
#include "KAnimFile.h"
#include "KXmlRead.h"

#include "KArmatureAnim.h"
#include "KKey.h"
#include "KMaterialAnim.h"
#include "KMaterialsAnim.h"
#include "KObject3dAnim.h"
#include "KQuaternion.h"
#include "KTextureAnim.h"
#include "KTexturesAnim.h"
#include "KVector2.h"
#include "KVector3.h"

#include <cstring>

namespace {

// Selects which attributes a key is read from and which data it creates: "value", x and y, or x, y
// and z. KEY_EULER reads the same attributes as KEY_VEC3 but stores a quaternion.
enum KeyKind
{
    KEY_FLOAT,
    KEY_VEC2,
    KEY_VEC3,
    KEY_EULER
};

// Fills the keys of one channel element; alloc is called with the number of keys the file holds
// (at most its num), never with more.
template <class Alloc> void readChannel(const pugi::xml_node& item, const char* name, KeyKind kind, Alloc alloc)
{
    pugi::xml_node channel = item.child(name);
    unsigned int count = xmlSectionCount(channel, "k");
    // A channel without keys ends here, before alloc, so no empty key list is made for it.
    if (count == 0)
        return;
    // The caller's alloc decides which key list is filled, which lets one reader serve the
    // channels of bones, textures and materials.
    KKey* keys = alloc(count);
    if (!keys)
        return;
    unsigned int i = 0;
    // Stops at the last k element or at the allocated count, whichever comes first, so the array
    // is never overrun.
    for (pugi::xml_node k = channel.child("k"); k && i < count; k = k.next_sibling("k"), i++)
    {
        KKey* key = &keys[i];
        // Starts at 0, which is what a key without a t attribute gets.
        int t = 0;
        xmlReadInt(k, "t", &t);
        key->setT(t);
        switch (kind)
        {
        case KEY_FLOAT:
            xmlReadFloat(k, "value", key->createFloatData());
            break;
        case KEY_VEC2:
        {
            KVector2* v = key->createVector2Data();
            xmlReadFloat(k, "x", &v->x);
            xmlReadFloat(k, "y", &v->y);
            break;
        }
        case KEY_VEC3:
        {
            KVector3* v = key->createVector3Data();
            xmlReadFloat(k, "x", &v->x);
            xmlReadFloat(k, "y", &v->y);
            xmlReadFloat(k, "z", &v->z);
            break;
        }
        case KEY_EULER:
        {
            // The three angles are gathered first because the quaternion can only be made from the
            // complete set. A key holding only y="90" is converted from (0, 90, 0).
            KVector3 angles(0.0f, 0.0f, 0.0f);
            xmlReadFloat(k, "x", &angles.x);
            xmlReadFloat(k, "y", &angles.y);
            xmlReadFloat(k, "z", &angles.z);
            key->createQuaternionData()->setFromAngles(angles);
            break;
        }
        }
    }
}

// The file's kind element when the file parses, has a "Korvane" root and a non-zero num.
pugi::xml_node openAnimation(pugi::xml_document* document, const char* filename, const char* kind,
                             unsigned int* num)
{
    // No error text is asked for: the loaders report failure through their result alone.
    if (!filename || !xmlParseFile(document, filename, nullptr))
        return pugi::xml_node();
    pugi::xml_node root = document->document_element();
    if (!root || strcmp(root.name(), "Korvane") != 0)
        return pugi::xml_node();
    // The kind element tells the three formats apart, so a texture animation given to the armature
    // loader is refused here.
    pugi::xml_node node = root.child(kind);
    *num = 0;
    // num only decides whether the file is accepted. The callers size their arrays with
    // xmlSectionCount instead.
    if (!node || !xmlReadUInt(node, "num", num) || *num == 0)
        return pugi::xml_node();
    return node;
}

} // namespace

// The tests come before clearBonesAnim, so a refused file leaves the animation as it was. Once
// cleared, the result is true even when no bone could be filled.
bool xmlArmatureAnimLoad(const char* filename, void* target)
{
    KArmatureAnim* anim = (KArmatureAnim*)target;
    // Lives here and not in openAnimation, because the node returned from there is only a handle
    // into this document.
    pugi::xml_document document;
    unsigned int num;
    pugi::xml_node node = openAnimation(&document, filename, "ArmatureAnim", &num);
    if (!node || !anim)
        return false;
    unsigned int count = xmlSectionCount(node, "Bone");
    anim->clearBonesAnim();
    // Without Bone elements nothing is allocated, the loop is skipped through the null pointer,
    // and the animation ends up empty.
    KObject3dAnim* bones = count ? anim->allocBonesAnim(count) : nullptr;
    unsigned int i = 0;
    // The position in the file alone picks the bone; an id attribute on the element is not looked
    // at.
    for (pugi::xml_node b = node.child("Bone"); bones && b && i < count; b = b.next_sibling("Bone"), i++)
    {
        KObject3dAnim* bone = &bones[i];
        // Each lambda ties the channel to one key list of this bone. readChannel calls it at most
        // once, with the number of keys to read.
        readChannel(b, "position", KEY_VEC3, [&](unsigned int n) { return bone->allocPositionKeys(n); });
        readChannel(b, "rotation", KEY_EULER, [&](unsigned int n) { return bone->allocRotationKeys(n); });
        readChannel(b, "scale", KEY_VEC3, [&](unsigned int n) { return bone->allocScaleKeys(n); });
    }
    return true;
}

// Takes the same path as the armature loader: accept the file, clear the old tracks, allocate,
// then fill by order.
bool xmlTexturesAnimLoad(const char* filename, void* target)
{
    KTexturesAnim* anim = (KTexturesAnim*)target;
    pugi::xml_document document;
    unsigned int num;
    pugi::xml_node node = openAnimation(&document, filename, "TextureAnim", &num);
    if (!node || !anim)
        return false;
    unsigned int count = xmlSectionCount(node, "Texture");
    // The old tracks go only now that the file has been accepted.
    anim->clearTexturesAnim();
    KTextureAnim* textures = count ? anim->allocTexturesAnim(count) : nullptr;
    unsigned int i = 0;
    for (pugi::xml_node t = node.child("Texture"); textures && t && i < count; t = t.next_sibling("Texture"), i++)
    {
        KTextureAnim* texture = &textures[i];
        readChannel(t, "translate", KEY_VEC2, [&](unsigned int n) { return texture->allocTranslateKeys(n); });
        readChannel(t, "scale", KEY_VEC2, [&](unsigned int n) { return texture->allocScaleKeys(n); });
        // The rotation of a texture is a single float read from "value", unlike a bone's rotation,
        // which takes three angles.
        readChannel(t, "rotate", KEY_FLOAT, [&](unsigned int n) { return texture->allocRotationKeys(n); });
    }
    return true;
}

// Same sequence again for materials. The target must really be a KMaterialsAnim, as the cast from
// void* is not checked.
bool xmlMaterialsAnimLoad(const char* filename, void* target)
{
    KMaterialsAnim* anim = (KMaterialsAnim*)target;
    pugi::xml_document document;
    unsigned int num;
    pugi::xml_node node = openAnimation(&document, filename, "MaterialAnim", &num);
    if (!node || !anim)
        return false;
    unsigned int count = xmlSectionCount(node, "Material");
    anim->clearMaterialsAnim();
    KMaterialAnim* materials = count ? anim->allocMaterialsAnim(count) : nullptr;
    unsigned int i = 0;
    // The materials test covers both a count of 0 and an allocation that returned null.
    for (pugi::xml_node m = node.child("Material"); materials && m && i < count; m = m.next_sibling("Material"), i++)
    {
        KMaterialAnim* material = &materials[i];
        readChannel(m, "opacity", KEY_FLOAT, [&](unsigned int n) { return material->allocOpacityKeys(n); });
        readChannel(m, "shininess", KEY_FLOAT, [&](unsigned int n) { return material->allocShininessKeys(n); });
        readChannel(m, "customValue", KEY_FLOAT, [&](unsigned int n) { return material->allocCustomValueKeys(n); });
        // Colours are read as KEY_VEC3, so their components are stored under x, y and z, just like
        // positions.
        readChannel(m, "diffuseColor", KEY_VEC3, [&](unsigned int n) { return material->allocDiffuseKeys(n); });
        readChannel(m, "specularColor", KEY_VEC3, [&](unsigned int n) { return material->allocSpecularKeys(n); });
        readChannel(m, "emitColor", KEY_VEC3, [&](unsigned int n) { return material->allocEmitKeys(n); });
        readChannel(m, "customColor", KEY_VEC3, [&](unsigned int n) { return material->allocCustomColorKeys(n); });
    }
    return true;
}
