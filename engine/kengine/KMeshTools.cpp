/*
 * Samples key lists at a frame, writes the samples into bones, textures and materials, and deforms
 * vertices with blended bone matrices. The typed animate functions share one template, which picks
 * two neighbouring keys, checks their data kind and blends them. Results are stored in the
 * armature or mesh passed in, so they last until something overwrites them, and users of the same
 * mesh see the same values. To draw a skinned mesh at a frame, animateArmature has to run before
 * computeSkinning, which reads the skin matrices it updated.
 */
#include "KMeshTools.h"

#include "KArmature.h"
#include "KArmatureAnim.h"
#include "KKey.h"
#include "KMaterial.h"
#include "KMaterialAnim.h"
#include "KMaterialsAnim.h"
#include "KMesh.h"
#include "KOBone.h"
#include "KObject3dAnim.h"
#include "KQuaternion.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KTexture.h"
#include "KTextureAnim.h"
#include "KTexturesAnim.h"
#include "KVector2.h"
#include "KVector3.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The two keys around frame t and the blend factor between them. Before the first key (or on
// it) both are the first key; at or after the last, both are the last.
void findKeys(const KKey* keys, unsigned int keysNumber, float t, const KKey** key0, const KKey** key1, float* factor)
{
    *factor = 0.0f;
    // Needs at least one key, which interpolate checks beforehand. The negated test also sends a
    // NaN frame to the first key, because any comparison with NaN is false.
    if (!(t > (float)keys[0].getT()))
    {
        *key0 = *key1 = &keys[0];
        return;
    }
    // Handling the end here means the search below always finds a later key in a sorted list, so
    // next never points past the array.
    const KKey* last = &keys[keysNumber - 1];
    if (t >= (float)last->getT())
    {
        *key0 = *key1 = last;
        return;
    }
    // First key strictly after t; it exists and is not the first key.
    const KKey* next = std::upper_bound(keys, keys + keysNumber, t,
                                        [](float value, const KKey& key) { return value < (float)key.getT(); });
    *key0 = next - 1;
    *key1 = next;
    // With keys at 10 and 20 and t = 15, the search stops at 20, key0 is the key at 10, and the
    // factor is (15 - 10) / (20 - 10) = 0.5. When t equals an inner key's time, that key becomes
    // key0 and the factor is 0.
    float t0 = (float)(*key0)->getT();
    float t1 = (float)(*key1)->getT();
    // Lists out of time order must not blow up the blend.
    *factor = t1 > t0 ? std::min((t - t0) / (t1 - t0), 1.0f) : 0.0f;
}

// The caller must pair type with the matching T and supply the blend for it; nothing at compile
// time ties the tag to the C++ type.
template <typename T>
bool interpolate(const KKey* keys, unsigned int keysNumber, float t, K_VARIABLE_TYPE type, T* value,
                 T (*blend)(const T&, const T&, float))
{
    if (!keys || keysNumber == 0 || !value)
        return false;
    const KKey* key0;
    const KKey* key1;
    float factor;
    findKeys(keys, keysNumber, t, &key0, &key1, &factor);
    // The casts below rely on this check. Only the two keys in use are tested, so a list of mixed
    // kinds fails just at the frames that touch a key of the wrong kind.
    if (key0->getDataType() != type || key1->getDataType() != type)
        return false;
    const T& v0 = *static_cast<const T*>(key0->getData());
    const T& v1 = *static_cast<const T*>(key1->getData());
    *value = (key0 == key1) ? v0 : blend(v0, v1, factor);
    return true;
}

float blendFloat(const float& a, const float& b, float f) { return a + (b - a) * f; }
KVector2 blendVector2(const KVector2& a, const KVector2& b, float f) { return a.lerp(b, f); }
KVector3 blendVector3(const KVector3& a, const KVector3& b, float f) { return a.lerp(b, f); }
// Unlike lerp, which returns its result, slerp fills the object it is called on, hence the local
// quaternion.
KQuaternion blendQuaternion(const KQuaternion& a, const KQuaternion& b, float f)
{
    KQuaternion q;
    q.slerp(a, b, f);
    return q;
}

} // namespace

// This and the next three functions fix the tag, value type and blend together, so callers cannot
// combine them wrongly.
bool animateFloat(const KKey* keys, unsigned int keysNumber, float t, float* value)
{
    return interpolate(keys, keysNumber, t, K_VARIABLE_FLOAT, value, blendFloat);
}

bool animateVector2(const KKey* keys, unsigned int keysNumber, float t, KVector2* value)
{
    return interpolate(keys, keysNumber, t, K_VARIABLE_VEC2, value, blendVector2);
}

bool animateVector3(const KKey* keys, unsigned int keysNumber, float t, KVector3* value)
{
    return interpolate(keys, keysNumber, t, K_VARIABLE_VEC3, value, blendVector3);
}

bool animateQuaternion(const KKey* keys, unsigned int keysNumber, float t, KQuaternion* value)
{
    return interpolate(keys, keysNumber, t, K_VARIABLE_QUAT, value, blendQuaternion);
}

void animateArmature(KArmature* armature, KArmatureAnim* armatureAnim, float frame)
{
    if (!armature || !armatureAnim)
        return;
    // Bones and animations are matched by index alone. With 30 bones and 20 animations, bones 0 to
    // 19 are posed and the other ten keep their local transforms.
    unsigned int number = std::min(armature->getBonesNumber(), armatureAnim->getBonesAnimNumber());
    for (unsigned int i = 0; i < number; i++)
    {
        KOBone* bone = armature->getBone(i);
        const KObject3dAnim* anim = armatureAnim->getBoneAnim(i);

        KVector3 position = bone->getPosition();
        // The setter runs only when the keys gave a value, and each channel is independent: a bone
        // can have rotation keys and no position keys.
        if (animateVector3(anim->getPositionKeys(), anim->getPositionKeysNumber(), frame, &position))
            bone->setPosition(position);
        KQuaternion rotation = bone->getRotation();
        if (animateQuaternion(anim->getRotationKeys(), anim->getRotationKeysNumber(), frame, &rotation))
            bone->setRotation(rotation);
        KVector3 scale = bone->getScale();
        if (animateVector3(anim->getScaleKeys(), anim->getScaleKeysNumber(), frame, &scale))
            bone->setScale(scale);
    }
    // Linking waits until the loop has posed the bones, since a bone's world matrix depends on its
    // parent's. The skin matrices come last because they are built from those world matrices.
    armature->processBonesLinking();
    armature->updateBonesSkinMatrix();
}

void animateTextures(KMesh* mesh, KTexturesAnim* texturesAnim, float frame)
{
    if (!mesh || !texturesAnim)
        return;
    // Textures beyond the shorter list keep their current transform, and surplus animations are
    // ignored.
    unsigned int number = std::min(mesh->getTexturesNumber(), texturesAnim->getTexturesAnimNumber());
    for (unsigned int i = 0; i < number; i++)
    {
        KTexture* texture = mesh->getTexture(i);
        const KTextureAnim* anim = texturesAnim->getTextureAnim(i);

        // The texture's own transform is overwritten, so drawing one mesh at two different frames
        // takes a call before each draw.
        KVector2 translate = texture->getTexTranslate();
        if (animateVector2(anim->getTranslateKeys(), anim->getTranslateKeysNumber(), frame, &translate))
            texture->setTexTranslate(translate);
        KVector2 scale = texture->getTexScale();
        if (animateVector2(anim->getScaleKeys(), anim->getScaleKeysNumber(), frame, &scale))
            texture->setTexScale(scale);
        float rotate = texture->getTexRotate();
        if (animateFloat(anim->getRotationKeys(), anim->getRotationKeysNumber(), frame, &rotate))
            texture->setTexRotate(rotate);
    }
}

void animateMaterials(KMesh* mesh, KMaterialsAnim* materialsAnim, float frame)
{
    if (!mesh || !materialsAnim)
        return;
    unsigned int number = std::min(mesh->getMaterialsNumber(), materialsAnim->getMaterialsAnimNumber());
    for (unsigned int i = 0; i < number; i++)
    {
        KMaterial* material = mesh->getMaterial(i);
        const KMaterialAnim* anim = materialsAnim->getMaterialAnim(i);

        // One scratch float serves three channels, and one scratch vector the four colours below.
        // Each is refilled from the material first, so no channel starts from another's result.
        float value = material->getOpacity();
        if (animateFloat(anim->getOpacityKeys(), anim->getOpacityKeysNumber(), frame, &value))
            material->setOpacity(value);
        value = material->getShininess();
        if (animateFloat(anim->getShininessKeys(), anim->getShininessKeysNumber(), frame, &value))
            material->setShininess(value);
        value = material->getCustomValue();
        if (animateFloat(anim->getCustomValueKeys(), anim->getCustomValueKeysNumber(), frame, &value))
            material->setCustomValue(value);

        KVector3 color = material->getDiffuse();
        if (animateVector3(anim->getDiffuseKeys(), anim->getDiffuseKeysNumber(), frame, &color))
            material->setDiffuse(color);
        color = material->getSpecular();
        if (animateVector3(anim->getSpecularKeys(), anim->getSpecularKeysNumber(), frame, &color))
            material->setSpecular(color);
        color = material->getEmit();
        if (animateVector3(anim->getEmitKeys(), anim->getEmitKeysNumber(), frame, &color))
            material->setEmit(color);
        color = material->getCustomColor();
        if (animateVector3(anim->getCustomColorKeys(), anim->getCustomColorKeysNumber(), frame, &color))
            material->setCustomColor(color);
    }
}

namespace {

constexpr unsigned int LOCAL_MATRICES = 256;

// Sum over the links of weight × (matrix × p) for a point (translated) or, with point false,
// for a direction (3×3 part only).
template <bool point>
inline KVector3 blendTransform(const float* const* matrices, const unsigned short* ids, const float* weights,
                               unsigned int links, unsigned int bonesNumber, const KVector3& v, bool* used)
{
    // The sum is not divided by the total weight, so a point's weights are expected to add up to
    // 1. Two links of weight 0.5 that move x to 4 and to 6 give 0.5 × 4 + 0.5 × 6 = 5.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    for (unsigned int k = 0; k < links; k++)
    {
        unsigned int id = ids[k];
        // A skipped link takes its weight with it; the remaining weights are not rescaled. The
        // flag is only ever set here, never reset, so the caller has to start it at false.
        if (id >= bonesNumber)
            continue;
        *used = true;
        const float* m = matrices[id];
        const float w = weights[k];
        // Matrices are stored by column: entries 0 to 2, 4 to 6 and 8 to 10 are the axes and 12 to
        // 14 the translation. The bottom row is not read, so the matrices must be affine.
        float tx = m[0] * v.x + m[4] * v.y + m[8] * v.z;
        float ty = m[1] * v.x + m[5] * v.y + m[9] * v.z;
        float tz = m[2] * v.x + m[6] * v.y + m[10] * v.z;
        if (point)
        {
            // A direction has no position, so adding the bone's translation would tilt normals and
            // tangents.
            tx += m[12];
            ty += m[13];
            tz += m[14];
        }
        x += w * tx;
        y += w * ty;
        z += w * tz;
    }
    return KVector3(x, y, z);
}

// Copies elements from up to, but not including, to. Skipping null arrays lets callers pass absent
// normals or tangents, and skipping equal pointers covers skinning in place, where the data is
// already there and memcpy may not overlap. The byte copy needs KVector3 to stay trivially
// copyable.
void copyRange(const KVector3* source, KVector3* dest, unsigned int from, unsigned int to)
{
    if (source && dest && source != dest && to > from)
        std::memcpy(dest + from, source + from, (size_t)(to - from) * sizeof(KVector3));
}

} // namespace

void computeSkinning(KArmature* armature, KSkinData* skinData, const KVector3* vertices,
                     const KVector3* normals, const KVector3* tangents, KVector3* skinVertices,
                     KVector3* skinNormals, KVector3* skinTangents, unsigned int vertexCount)
{
    if (!vertices || !skinVertices || vertexCount == 0)
        return;
    // Clearing both pointers when either is missing lets the code below test the input alone. The
    // tangents get the same treatment.
    if (!normals || !skinNormals)
        normals = nullptr, skinNormals = nullptr;
    if (!tangents || !skinTangents)
        tangents = nullptr, skinTangents = nullptr;

    // The skin matrices side by side, so the inner loop reads no bone object.
    unsigned int bonesNumber = armature ? armature->getBonesNumber() : 0;
    const float* localMatrices[LOCAL_MATRICES];
    std::vector<const float*> heapMatrices;
    const float** matrices = localMatrices;
    // Up to 256 bones use the stack array; from 257 on the table lives in a vector released on
    // return.
    if (bonesNumber > LOCAL_MATRICES)
    {
        heapMatrices.resize(bonesNumber);
        matrices = heapMatrices.data();
    }
    // These pointers lead into the bones, so the armature must not change while skinning runs.
    // Without an armature the table is empty, no link is usable and the vertices are copied as
    // they are.
    for (unsigned int i = 0; i < bonesNumber; i++)
        matrices[i] = armature->getBone(i)->getSkinMatrix()->entries;

    // Points usually come in increasing vertex order; the vertices between two points (and after
    // the last) are copied as they are, so every output vertex is written exactly once. A point
    // out of order is skinned again in place, which is still correct.
    unsigned int next = 0;
    unsigned int pointsNumber = skinData ? skinData->getPointsNumber() : 0;
    const KSkinPoint* points = skinData ? skinData->getPoints() : nullptr;
    for (unsigned int i = 0; i < pointsNumber; i++)
    {
        const KSkinPoint& skinPoint = points[i];
        unsigned int vertex = skinPoint.getVertexId();
        // Skipped before next is touched, so the copy ranges stay inside the arrays.
        if (vertex >= vertexCount)
            continue;
        // Every vertex below next has been written already. With 10 vertices and points for 3, 4
        // and 7, the loop copies 0 to 2, skins 3 and 4, copies 5 and 6 and skins 7, and the final
        // copy handles 8 and 9. If point 5 comes before point 2, vertex 2 is first copied, then
        // overwritten by its skinned value while next stays at 6.
        if (vertex >= next)
        {
            copyRange(vertices, skinVertices, next, vertex);
            copyRange(normals, skinNormals, next, vertex);
            copyRange(tangents, skinTangents, next, vertex);
            next = vertex + 1;
        }

        const unsigned short* ids = skinPoint.getBonesIds();
        const float* weights = skinPoint.getWeights();
        unsigned int links = skinPoint.getBonesNumber();
        // Reset for each point, otherwise one usable link would hide later points that have none.
        bool used = false;
        KVector3 position = blendTransform<true>(matrices, ids, weights, links, bonesNumber, vertices[vertex], &used);
        if (!used)
        {
            // The range copies leave out the point's own vertex, so it has to be written here or
            // the output would keep its old content.
            skinVertices[vertex] = vertices[vertex];
            if (normals)
                skinNormals[vertex] = normals[vertex];
            if (tangents)
                skinTangents[vertex] = tangents[vertex];
            continue;
        }
        skinVertices[vertex] = position;
        if (normals)
            skinNormals[vertex] = blendTransform<false>(matrices, ids, weights, links, bonesNumber, normals[vertex], &used);
        if (tangents)
            skinTangents[vertex] = blendTransform<false>(matrices, ids, weights, links, bonesNumber, tangents[vertex], &used);
    }
    // Without skin data next is still 0, and these three calls copy the whole arrays.
    copyRange(vertices, skinVertices, next, vertexCount);
    copyRange(normals, skinNormals, next, vertexCount);
    copyRange(tangents, skinTangents, next, vertexCount);
}
