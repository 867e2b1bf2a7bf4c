/*
 * Rebuilds a scene tree as one engine mesh in a fixed order: materials first, then bones,
 * submeshes with their skin, and finally animations. Submeshes look up materials by index and
 * bones by name, and animation channels find their bones by name too, so the stages cannot be
 * swapped. Engine arrays are sized by a counting pass before they are filled, and both passes must
 * accept exactly the same nodes, textures and channels. Skinning rewrites vertices already baked
 * by the node transforms, and whether it produced skin data decides if the armature and animations
 * are kept.
 */
#include "KAssimpConverter.h"

#include "KAnimRange.h"
#include "KArmature.h"
#include "KArmatureAnim.h"
#include "KArmatureAnimRef.h"
#include "KColor.h"
#include "KDisplay.h"
#include "KEngine.h"
#include "KTools.h"
#include "KKey.h"
#include "KLevel.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KOBone.h"
#include "KObject3dAnim.h"
#include "KQuaternion.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KVector4.h"

#include <assimp/cimport.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The texture slots read from every material, in pass order: diffuse, specular, normal map,
// emissive map (K_MATERIAL_STANDARD's pass roles).
const aiTextureType TEXTURE_SLOTS[4] = {aiTextureType_DIFFUSE, aiTextureType_SPECULAR, aiTextureType_NORMALS,
                                        aiTextureType_EMISSIVE};

// assimp matrices are row-major, the engine's column-major: entries[column * 4 + row].
KMatrix4x4 toMatrix(const aiMatrix4x4& m)
{
    // The translation shows the change of layout: assimp's m[0][3], the X offset, ends up in
    // entries[12].
    KMatrix4x4 result;
    for (unsigned int row = 0; row < 4; row++)
        for (unsigned int column = 0; column < 4; column++)
            result.entries[column * 4 + row] = m[row][column];
    return result;
}

KVector3 toVector(const aiVector3D& v) { return KVector3(v.x, v.y, v.z); }

// The matrix that carries normals: the inverse transpose of the 3x3 part, so non-uniform scales
// keep normals perpendicular to their surface.
KMatrix4x4 getNormalMatrix(const KMatrix4x4& matrix)
{
    // The translation is cleared first, since inverting and transposing would otherwise carry it
    // into the bottom row. For a scale of (2, 1, 1) the result scales normals by (0.5, 1, 1).
    KMatrix4x4 linear = matrix;
    linear.setTranslationPart(KVector3(0.0f, 0.0f, 0.0f));
    return linear.getInverse().getTranspose();
}

KVector3 normalized(const KVector3& v)
{
    // A zero, infinite or NaN length returns the vector unchanged, which avoids a division that
    // would spread NaN into the mesh.
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length <= 0.0f || !std::isfinite(length))
        return v;
    return KVector3(v.x / length, v.y / length, v.z / length);
}

// Counts the node itself plus all its descendants, which is the number of bones buildBones adds
// for the same tree.
unsigned int countNodes(const aiNode* node)
{
    unsigned int count = 1;
    for (unsigned int i = 0; i < node->mNumChildren; i++)
        count += countNodes(node->mChildren[i]);
    return count;
}

// Counts instances, not meshes: a mesh used by two nodes counts twice because each use is baked
// with its own transform. The test must stay identical to the one in buildSubMeshs, or the
// allocated submeshes and the filled ones would differ in number.
unsigned int countSubMeshs(const aiScene* scene, const aiNode* node)
{
    unsigned int count = 0;
    for (unsigned int i = 0; i < node->mNumMeshes; i++)
    {
        unsigned int meshId = node->mMeshes[i];
        if (meshId < scene->mNumMeshes && KAssimpConverter::isTriangleMesh(scene->mMeshes[meshId]))
            count++;
    }
    for (unsigned int i = 0; i < node->mNumChildren; i++)
        count += countSubMeshs(scene, node->mChildren[i]);
    return count;
}

// Reads the first texture of the given type and returns false when the material has none. The
// outputs are preset because assimp writes the UV index and wrap modes only when the material
// states them.
bool getTexture(const aiMaterial* material, aiTextureType type, aiString* path, unsigned int* uvIndex,
                aiTextureMapMode mapModes[3])
{
    aiTextureMapping mapping = aiTextureMapping_UV;
    ai_real blend = 1.0f;
    aiTextureOp op = aiTextureOp_Multiply;
    *uvIndex = 0;
    mapModes[0] = mapModes[1] = mapModes[2] = aiTextureMapMode_Wrap;
    return aiGetMaterialTexture(material, type, 0, path, &mapping, uvIndex, &blend, &op, mapModes) == aiReturn_SUCCESS;
}

// A material's texture path made a file name: Windows separators become '/', and a relative path
// is taken from the model's directory.
std::string getTexturePath(const std::string& directory, const std::string& path)
{
    std::string name = path;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (directory.empty())
        return name;
    return getGlobalFilename(directory, name);
}

// Raw BGRA texels (assimp's aiTexel order) as an uncompressed 32-bit TGA, top row first; empty
// when the size does not fit the format.
std::vector<unsigned char> toTga(const aiTexture* texture)
{
    const unsigned int width = texture->mWidth, height = texture->mHeight;
    // The TGA header stores each side in 16 bits, so 65535 is the largest size that can be
    // written.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || !texture->pcData)
        return {};
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 2; // uncompressed true colour
    // Sizes are stored low byte first: a width of 300 (0x012C) becomes 0x2C, then 0x01.
    bytes[12] = (unsigned char)(width & 0xFF);
    bytes[13] = (unsigned char)(width >> 8);
    bytes[14] = (unsigned char)(height & 0xFF);
    bytes[15] = (unsigned char)(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28; // 8 alpha bits, origin at the top left
    bytes.reserve(18 + (size_t)width * height * 4);
    // The product is taken in size_t because the byte count of a large image, four times its
    // texels, can exceed 32 bits.
    for (size_t i = 0; i < (size_t)width * height; i++)
    {
        const aiTexel& texel = texture->pcData[i];
        bytes.insert(bytes.end(), {texel.b, texel.g, texel.r, texel.a});
    }
    return bytes;
}

bool startsWith(const unsigned char* bytes, size_t size, const char* signature, size_t length)
{
    // The size test comes first so that memcmp does not read past short data; a null pointer
    // passed with size 0 stops there as well.
    return size >= length && std::memcmp(bytes, signature, length) == 0;
}

} // namespace

KAssimpConverter::KAssimpConverter(const aiScene* scene, const std::string& sourceDirectory, bool axisFix)
    : m_scene(scene), m_sourceDirectory(sourceDirectory), m_axisFix(axisFix)
{
}

void KAssimpConverter::setTextures(const KImportTextures* textures, const std::string& modelName)
{
    // Only the pointer is kept, so the caller's KImportTextures must outlive the convert calls
    // that use it.
    m_textures = textures;
    m_modelName = modelName;
}

std::string KAssimpConverter::getEmbeddedTextureName(const std::string& modelName, unsigned int index,
                                                     const aiTexture* texture)
{
    std::string extension;
    // In assimp a height of 0 marks a compressed image file held in memory, with mWidth as its
    // size in bytes; any other height means raw texels, which placeTexture hands on as TGA.
    if (texture->mHeight != 0)
        extension = "tga";
    else
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(texture->pcData);
        const size_t size = bytes ? texture->mWidth : 0;
        // The bytes are tried before the format hint, so a PNG with a wrong hint still gets "png".
        // From the hint only letters and digits are kept, in lower case, so no separator or dot
        // can enter the file name. The loop is also bounded by the array size in case the hint has
        // no terminator.
        if (startsWith(bytes, size, "\x89PNG\r\n\x1a\n", 8))
            extension = "png";
        else if (startsWith(bytes, size, "\xff\xd8\xff", 3))
            extension = "jpg";
        else
            for (size_t i = 0; i < sizeof(texture->achFormatHint) && texture->achFormatHint[i]; i++)
                if (std::isalnum((unsigned char)texture->achFormatHint[i]))
                    extension += (char)std::tolower((unsigned char)texture->achFormatHint[i]);
    }
    // Model "car" with a PNG at index 2 gives "car_2.png"; an unrecognised format with an empty
    // hint gives just "car_2".
    return modelName + "_" + std::to_string(index) + (extension.empty() ? "" : "." + extension);
}

std::string KAssimpConverter::placeTexture(const char* path) const
{
    // Embedded textures are looked up before files, because a model may refer to one by a stored
    // file name that looks like an ordinary path.
    std::pair<const aiTexture*, int> embedded = m_scene->GetEmbeddedTextureAndIndex(path);
    if (embedded.first)
    {
        if (!m_textures || !m_textures->embedded)
            return std::string();
        const aiTexture* texture = embedded.first;
        const std::string name = getEmbeddedTextureName(m_modelName, (unsigned int)embedded.second, texture);
        // A compressed image is passed on byte for byte, with mWidth as its length; just the raw
        // texels need a header built around them.
        if (texture->mHeight == 0)
            return texture->pcData ? m_textures->embedded(name, reinterpret_cast<const unsigned char*>(texture->pcData),
                                                          texture->mWidth)
                                   : std::string();
        std::vector<unsigned char> tga = toTga(texture);
        return tga.empty() ? std::string() : m_textures->embedded(name, tga.data(), tga.size());
    }
    // "*<n>" names an embedded texture, never a file; one the model does not hold is none.
    if (path[0] == '*')
        return std::string();
    std::string file = getTexturePath(m_sourceDirectory, path);
    if (m_textures && m_textures->external)
        return m_textures->external(file);
    return file;
}

K_TYPES KAssimpConverter::getIndicesTypeFor(unsigned int verticesNumber)
{
    // With 65535 vertices the highest index is 65534, which fits in 16 bits; 65536 vertices switch
    // to 32-bit indices.
    return verticesNumber < 65536 ? K_USHORT : K_UINT;
}

bool KAssimpConverter::isTriangleMesh(const aiMesh* mesh)
{
    if (!mesh || mesh->mNumFaces == 0 || !mesh->mFaces)
        return false;
    // One point or line face is enough to reject the whole mesh, since fillSubMesh reads three
    // indices from each face without checking.
    for (unsigned int i = 0; i < mesh->mNumFaces; i++)
        if (mesh->mFaces[i].mNumIndices != 3)
            return false;
    return true;
}

int KAssimpConverter::getFrame(double time, double ticksPerSecond)
{
    // Ticks become seconds, then frames: tick 12 at 24 ticks per second is 0.5 s, so frame 30.
    double frames = ticksPerSecond != 0.0 ? time / ticksPerSecond * 60.0 : time;
    // NaN fails every comparison below and would reach the cast. Converting NaN or an out-of-range
    // double to int is undefined, so all three cases are settled before it.
    if (std::isnan(frames))
        return 0;
    if (frames >= (double)INT_MAX)
        return INT_MAX;
    if (frames <= (double)INT_MIN)
        return INT_MIN;
    return (int)frames;
}

void KAssimpConverter::convert(KMesh* mesh, const std::string& animRefName)
{
    mesh->clear();
    convertMaterials(mesh);

    const aiNode* root = m_scene->mRootNode;
    unsigned int subMeshsNumber = root ? countSubMeshs(m_scene, root) : 0;
    if (subMeshsNumber > 0)
    {
        // Starts as the parent of the root node. Bones and submeshes both begin from it, so the
        // axis fix turns the skeleton and the geometry alike.
        KMatrix4x4 base;
        if (m_axisFix)
            base.rotate(KVector3(1.0f, 0.0f, 0.0f), 90.0f);

        // The armature must be complete before the submeshes are built, because fillSubMesh skins
        // each one against it. The inverse pose matrices come after the last bone, when the whole
        // rest pose is set.
        KArmature* armature = mesh->createArmature();
        armature->allocBones(countNodes(root));
        buildBones(armature, root, -1, base);
        armature->constructBonesInversePoseMatrix();

        mesh->allocSubMeshs(subMeshsNumber);
        unsigned int index = 0;
        buildSubMeshs(mesh, root, base, &index);
    }

    // Every model gets an armature while it is built, but it is dropped if no submesh ended up
    // with skin data. Animations are then skipped too, since their keys belong to bones.
    bool skinned = false;
    for (unsigned int i = 0; i < mesh->getSubMeshsNumber(); i++)
        skinned = skinned || mesh->getSubMesh(i)->getSkinData() != nullptr;
    if (!skinned)
        mesh->clearArmature();

    if (mesh->getArmature() && m_scene->mNumAnimations > 0 && m_scene->mAnimations)
        convertAnimations(mesh, animRefName);

    mesh->updateBoundingBox();
}

// Materials

void KAssimpConverter::convertMaterials(KMesh* mesh)
{
    // Counts with the same getTexture test as convertMaterial, which adds one texture per hit even
    // when no file can be loaded for it, so the allocation matches the number of additions.
    unsigned int texturesNumber = 0;
    for (unsigned int m = 0; m < m_scene->mNumMaterials; m++)
    {
        for (aiTextureType type : TEXTURE_SLOTS)
        {
            aiString path;
            unsigned int uvIndex;
            aiTextureMapMode mapModes[3];
            if (getTexture(m_scene->mMaterials[m], type, &path, &uvIndex, mapModes))
                texturesNumber++;
        }
    }
    mesh->allocTextures(texturesNumber);
    mesh->allocMaterials(m_scene->mNumMaterials);
    // Materials are added in scene order so that a mesh's mMaterialIndex can be used directly as
    // an index into the engine mesh.
    for (unsigned int m = 0; m < m_scene->mNumMaterials; m++)
        convertMaterial(mesh, m_scene->mMaterials[m]);
}

void KAssimpConverter::convertMaterial(KMesh* mesh, const aiMaterial* source)
{
    KMaterial* material = mesh->addNewMaterial();
    if (!material)
        return;
    material->setType(K_MATERIAL_STANDARD);

    aiColor4D color;
    // Each property is set only if the source states it; otherwise the new material keeps its own
    // default.
    if (aiGetMaterialColor(source, AI_MATKEY_COLOR_DIFFUSE, &color) == aiReturn_SUCCESS)
        material->setDiffuse(KVector3(color.r, color.g, color.b));
    if (aiGetMaterialColor(source, AI_MATKEY_COLOR_SPECULAR, &color) == aiReturn_SUCCESS)
        material->setSpecular(KVector3(color.r, color.g, color.b));
    if (aiGetMaterialColor(source, AI_MATKEY_COLOR_EMISSIVE, &color) == aiReturn_SUCCESS)
        material->setEmit(KVector3(color.r, color.g, color.b));

    ai_real value = 0.0f;
    unsigned int count = 1;
    if (aiGetMaterialFloatArray(source, AI_MATKEY_OPACITY, &value, &count) == aiReturn_SUCCESS)
        material->setOpacity(value);
    // count is both input and output: it gives the room available and comes back as the number of
    // values read, so it is reset before every call.
    count = 1;
    if (aiGetMaterialFloatArray(source, AI_MATKEY_SHININESS, &value, &count) == aiReturn_SUCCESS)
        material->setShininess(value);
    int blend = 0;
    count = 1;
    if (aiGetMaterialIntegerArray(source, AI_MATKEY_BLEND_FUNC, &blend, &count) == aiReturn_SUCCESS)
        material->setBlendMode(blend == aiBlendMode_Additive ? K_BLEND_ADD : K_BLEND_NONE);

    KLevel* level = KEngine::getInstance()->getLevel();
    for (unsigned int slot = 0; slot < 4; slot++)
    {
        aiString path;
        unsigned int uvIndex;
        aiTextureMapMode mapModes[3];
        if (!getTexture(source, TEXTURE_SLOTS[slot], &path, &uvIndex, mapModes))
            continue;

        std::string filename = placeTexture(path.C_Str());
        // Without a level or a file the reference is null, but the texture is still added, which
        // keeps the passes of the later slots in place.
        KTextureRef* textureRef =
            level && !filename.empty() ? level->loadTexture(filename.c_str(), true, true) : nullptr;
        KTexture* texture = mesh->addNewTexture(textureRef);
        if (texture && mapModes[0] == aiTextureMapMode_Clamp)
        {
            texture->setUWrapMode(K_WRAP_CLAMP);
            texture->setVWrapMode(K_WRAP_CLAMP);
        }

        if (material->getTexturesPassNumber() == 0)
            material->allocTexturesPass(4);
        // A pass's position is its role, so missing slots are filled with empty passes. A material
        // with only a normal map (slot 2) gets two empty passes, then the map as pass 2.
        while (material->getTexturesPassNumber() < slot)
            material->addTexturePass(nullptr, K_TEX_COMBINE_MODULATE, 0);
        material->addTexturePass(texture, K_TEX_COMBINE_MODULATE, uvIndex);
    }
}

// Armature

void KAssimpConverter::buildBones(KArmature* armature, const aiNode* node, int parentBone,
                                  const KMatrix4x4& parentMatrix)
{
    KMatrix4x4 local = toMatrix(node->mTransformation);
    // Only the root bone takes its pose from this product. Other bones keep the node's local
    // transform, as they are linked to their parent.
    KMatrix4x4 world = parentMatrix * local;
    // The root bone carries the axis fix.
    if (parentBone < 0)
        local = world;

    KOBone* bone = armature->addNewBone();
    if (!bone)
        return;
    // The bone just added is the last one, so its id is the count minus one. It must be read
    // before the recursion adds more bones.
    int boneId = (int)armature->getBonesNumber() - 1;
    bone->setName(node->mName.C_Str());
    if (parentBone >= 0)
        bone->linkTo(armature->getBone((unsigned int)parentBone));
    bone->setPosition(local.getTranslationPart());
    bone->setEulerRotation(local.getEulerAngles());
    bone->setScale(local.getScale());

    for (unsigned int i = 0; i < node->mNumChildren; i++)
        buildBones(armature, node->mChildren[i], boneId, world);
}

// Submeshes

void KAssimpConverter::buildSubMeshs(KMesh* mesh, const aiNode* node, const KMatrix4x4& parentMatrix,
                                     unsigned int* index)
{
    KMatrix4x4 world = parentMatrix * toMatrix(node->mTransformation);
    for (unsigned int i = 0; i < node->mNumMeshes; i++)
    {
        unsigned int meshId = node->mMeshes[i];
        // Rejected meshes do not advance the index, so the filled submeshes stay contiguous from
        // 0. The index is shared through the pointer by the whole recursion.
        if (meshId >= m_scene->mNumMeshes || !isTriangleMesh(m_scene->mMeshes[meshId]))
            continue;
        KSubMesh* subMesh = mesh->getSubMesh(*index);
        if (!subMesh)
            return;
        fillSubMesh(mesh, subMesh, m_scene->mMeshes[meshId], world);
        (*index)++;
    }
    for (unsigned int i = 0; i < node->mNumChildren; i++)
        buildSubMeshs(mesh, node->mChildren[i], world, index);
}

void KAssimpConverter::fillSubMesh(KMesh* mesh, KSubMesh* subMesh, const aiMesh* source, const KMatrix4x4& world)
{
    const unsigned int verticesNumber = source->mNumVertices;
    const KMatrix4x4 normalMatrix = getNormalMatrix(world);

    if (KVector3* vertices = subMesh->allocVertices(verticesNumber))
        for (unsigned int v = 0; v < verticesNumber; v++)
            vertices[v] = world * toVector(source->mVertices[v]);

    if (source->mNormals)
        if (KVector3* normals = subMesh->allocNormals(verticesNumber))
            for (unsigned int v = 0; v < verticesNumber; v++)
                normals[v] = normalized(normalMatrix.getRotatedVector3(toVector(source->mNormals[v])));

    // Tangents lie in the surface, so they follow the surface itself (the 3x3 part).
    if (source->mTangents)
        if (KVector3* tangents = subMesh->allocTangents(verticesNumber))
            for (unsigned int v = 0; v < verticesNumber; v++)
                tangents[v] = normalized(world.getRotatedVector3(toVector(source->mTangents[v])));

    if (source->mColors[0])
        if (KColor* colors = subMesh->allocColors(verticesNumber))
            for (unsigned int v = 0; v < verticesNumber; v++)
            {
                const aiColor4D& c = source->mColors[0][v];
                colors[v] = KColor(KVector4(c.r, c.g, c.b, c.a));
            }

    // Present UV channels are packed one after another, but each offset is registered under the
    // source channel number, the one a material's uvIndex refers to. With 100 vertices and
    // channels 0 and 2 present, channel 2 starts at offset 100.
    unsigned int channels = 0;
    for (unsigned int k = 0; k < AI_MAX_NUMBER_OF_TEXTURECOORDS; k++)
        if (source->mTextureCoords[k])
            channels++;
    if (channels > 0)
        if (KVector2* texCoords = subMesh->allocTexCoords(channels * verticesNumber))
        {
            unsigned int written = 0;
            for (unsigned int k = 0; k < AI_MAX_NUMBER_OF_TEXTURECOORDS; k++)
            {
                const aiVector3D* coords = source->mTextureCoords[k];
                if (!coords)
                    continue;
                unsigned int offset = verticesNumber * written;
                subMesh->setMapChannelOffset(k, offset);
                // V is flipped from a bottom origin to a top one: 0.25 becomes 0.75.
                for (unsigned int v = 0; v < verticesNumber; v++)
                    texCoords[offset + v] = KVector2(coords[v].x, 1.0f - coords[v].y);
                written++;
            }
        }

    const unsigned int indicesNumber = source->mNumFaces * 3;
    const K_TYPES indicesType = getIndicesTypeFor(verticesNumber);
    if (void* indices = subMesh->allocIndices(indicesNumber, indicesType))
    {
        for (unsigned int f = 0; f < source->mNumFaces; f++)
            for (unsigned int c = 0; c < 3; c++)
            {
                unsigned int value = source->mFaces[f].mIndices[c];
                // The buffer is untyped, so the cast must follow the type it was allocated with;
                // the narrowing is lossless because K_USHORT is chosen only below 65536 vertices.
                if (indicesType == K_USHORT)
                    static_cast<unsigned short*>(indices)[f * 3 + c] = (unsigned short)value;
                else
                    static_cast<unsigned int*>(indices)[f * 3 + c] = value;
            }
    }

    // Runs after the vertices, normals and tangents are baked, because skinning replaces those of
    // the influenced vertices and leaves the others as they are.
    if (KArmature* armature = mesh->getArmature())
        skinSubMesh(armature, subMesh, source);

    subMesh->allocDisplays(1);
    if (KDisplay* display = subMesh->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, subMesh->getIndicesSize()))
    {
        display->setMaterial(mesh->getMaterial(source->mMaterialIndex));
        // The bound is checked because the scene's material array is read directly here.
        if (source->mMaterialIndex < m_scene->mNumMaterials)
        {
            int twoSided = 0;
            unsigned int count = 1;
            if (aiGetMaterialIntegerArray(m_scene->mMaterials[source->mMaterialIndex], AI_MATKEY_TWOSIDED,
                                          &twoSided, &count) == aiReturn_SUCCESS &&
                twoSided != 0)
                display->setCullMode(K_CULL_NONE);
        }
    }

    // Computed last, since skinning may have moved vertices.
    subMesh->getBoundingBox()->initFromPoints(subMesh->getVertices(), subMesh->getVerticesSize());
}

// Skinning

void KAssimpConverter::skinSubMesh(KArmature* armature, KSubMesh* subMesh, const aiMesh* source)
{
    // Rebuilds each influenced vertex in the armature's pose as the weighted sum over its bones,
    // starting from the source mesh, and collects the bone links on the way.
    const unsigned int verticesNumber = subMesh->getVerticesSize();
    KVector3* vertices = subMesh->getVertices();
    KVector3* normals = source->mNormals ? subMesh->getNormals() : nullptr;
    KVector3* tangents = source->mTangents ? subMesh->getTangents() : nullptr;
    if (!vertices || !source->mBones)
        return;

    std::vector<std::vector<std::pair<unsigned short, float>>> influences(verticesNumber);
    unsigned int influenced = 0;
    for (unsigned int b = 0; b < source->mNumBones; b++)
    {
        const aiBone* aiBone = source->mBones[b];
        unsigned int boneId = 0;
        // Bones are matched to armature nodes by name. Ids above 0xFFFF are skipped because skin
        // points store them as unsigned short.
        if (!aiBone || !armature->getBoneId(aiBone->mName.C_Str(), &boneId) || boneId > 0xFFFF)
            continue;
        // The offset matrix takes a vertex from mesh space to bone space, and the bone's matrix
        // takes it on into the armature's space.
        const KMatrix4x4 matrix = *armature->getBone(boneId)->getMatrix() * toMatrix(aiBone->mOffsetMatrix);
        const KMatrix4x4 normalMatrix = getNormalMatrix(matrix);

        for (unsigned int w = 0; w < aiBone->mNumWeights; w++)
        {
            const unsigned int v = aiBone->mWeights[w].mVertexId;
            const float weight = aiBone->mWeights[w].mWeight;
            if (v >= verticesNumber)
                continue;
            // The first influence clears the baked values so that the sum starts from zero. With
            // weights 0.75 and 0.25 the vertex becomes 0.75 of the first bone's position plus 0.25
            // of the second's.
            if (influences[v].empty())
            {
                influenced++;
                vertices[v] = KVector3(0.0f, 0.0f, 0.0f);
                if (normals)
                    normals[v] = KVector3(0.0f, 0.0f, 0.0f);
                if (tangents)
                    tangents[v] = KVector3(0.0f, 0.0f, 0.0f);
            }
            influences[v].emplace_back((unsigned short)boneId, weight);
            vertices[v] += (matrix * toVector(source->mVertices[v])) * weight;
            if (normals)
                normals[v] += normalMatrix.getRotatedVector3(toVector(source->mNormals[v])) * weight;
            if (tangents)
                tangents[v] += matrix.getRotatedVector3(toVector(source->mTangents[v])) * weight;
        }
    }
    // Leaving before createSkinData matters: convert takes the existence of skin data as proof
    // that the submesh is skinned.
    if (influenced == 0)
        return;

    KSkinData* skinData = subMesh->createSkinData();
    KSkinPoint* points = skinData->allocPoints(influenced);
    if (!points)
        return;
    // Points are packed: p counts influenced vertices only, and setVertexId records which vertex
    // each one stands for.
    unsigned int p = 0;
    for (unsigned int v = 0; v < verticesNumber; v++)
    {
        if (influences[v].empty())
            continue;
        KSkinPoint* point = &points[p++];
        point->setVertexId(v);
        point->allocateBonesLinks((unsigned int)influences[v].size());
        unsigned short* ids = point->getBonesIds();
        float* weights = point->getWeights();
        if (!ids || !weights)
            continue;
        for (size_t i = 0; i < influences[v].size(); i++)
        {
            ids[i] = influences[v][i].first;
            weights[i] = influences[v][i].second;
        }
    }
}

// Animation

void KAssimpConverter::convertAnimations(KMesh* mesh, const std::string& animRefName)
{
    KLevel* level = KEngine::getInstance()->getLevel();
    KArmature* armature = mesh->getArmature();
    if (!level || !armature)
        return;

    KDataManager* manager = level->getArmatureAnimManager();
    // A reference already registered under this file name is reused; otherwise a new one is
    // created and handed to the manager before the mesh refers to it.
    KArmatureAnimRef* ref = static_cast<KArmatureAnimRef*>(manager->getRefByFilename(animRefName.c_str()));
    if (!ref)
    {
        ref = KArmatureAnimRef::getNew(KArmatureAnim::getNew(), animRefName.c_str());
        manager->addRef(ref);
    }
    mesh->setArmatureAnimRef(ref);
    KArmatureAnim* anim = ref->getArmatureAnim();

    const unsigned int animsNumber = m_scene->mNumAnimations;
    const unsigned int bonesNumber = armature->getBonesNumber();
    KAnimRange* ranges = mesh->allocAnimsRanges(animsNumber);
    KObject3dAnim* bonesAnim = anim->allocBonesAnim(bonesNumber);
    if (!ranges || !bonesAnim)
        return;

    // Key counts per bone over every channel of every animation, then the lists.
    std::vector<unsigned int> positions(bonesNumber), rotations(bonesNumber), scales(bonesNumber);
    // A bone has one key list per property for all animations together, so the counts are summed:
    // 10 position keys in one animation and 5 in the next need a list of 15. Channels naming an
    // unknown node are skipped here and in the filling pass alike.
    for (unsigned int a = 0; a < animsNumber; a++)
    {
        const aiAnimation* animation = m_scene->mAnimations[a];
        for (unsigned int c = 0; animation && c < animation->mNumChannels; c++)
        {
            const aiNodeAnim* channel = animation->mChannels[c];
            unsigned int boneId = 0;
            if (!channel || !armature->getBoneId(channel->mNodeName.C_Str(), &boneId))
                continue;
            positions[boneId] += channel->mNumPositionKeys;
            rotations[boneId] += channel->mNumRotationKeys;
            scales[boneId] += channel->mNumScalingKeys;
        }
    }
    for (unsigned int b = 0; b < bonesNumber; b++)
    {
        if (positions[b] > 0)
            bonesAnim[b].allocPositionKeys(positions[b]);
        if (rotations[b] > 0)
            bonesAnim[b].allocRotationKeys(rotations[b]);
        if (scales[b] > 0)
            bonesAnim[b].allocScaleKeys(scales[b]);
    }

    // Write positions per bone, kept outside the animation loop so that each animation appends its
    // keys after those of the previous one.
    std::vector<unsigned int> positionsDone(bonesNumber), rotationsDone(bonesNumber), scalesDone(bonesNumber);
    long long offset = 0;
    for (unsigned int a = 0; a < animsNumber; a++)
    {
        const aiAnimation* animation = m_scene->mAnimations[a];
        if (!animation)
            continue;
        const double tps = animation->mTicksPerSecond;
        // Places an animation's own time on the shared timeline. The sum is made in long long and
        // clamped, as frame plus offset could overflow an int.
        auto frame = [&](double time) {
            long long t = (long long)getFrame(time, tps) + offset;
            return (int)std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, t));
        };
        // Two animations of one second each get the ranges 0 to 60 and 61 to 121.
        ranges[a].start = frame(0.0);
        ranges[a].end = frame(animation->mDuration);

        for (unsigned int c = 0; c < animation->mNumChannels; c++)
        {
            const aiNodeAnim* channel = animation->mChannels[c];
            unsigned int b = 0;
            if (!channel || !armature->getBoneId(channel->mNodeName.C_Str(), &b))
                continue;
            KObject3dAnim* boneAnim = &bonesAnim[b];
            for (unsigned int k = 0; k < channel->mNumPositionKeys; k++)
            {
                KKey* key = &boneAnim->getPositionKeys()[positionsDone[b]++];
                key->setT(frame(channel->mPositionKeys[k].mTime));
                *key->createVector3Data() = toVector(channel->mPositionKeys[k].mValue);
            }
            for (unsigned int k = 0; k < channel->mNumRotationKeys; k++)
            {
                KKey* key = &boneAnim->getRotationKeys()[rotationsDone[b]++];
                key->setT(frame(channel->mRotationKeys[k].mTime));
                // Components are passed by name because aiQuaternion's own constructor takes w
                // first, while here w goes last.
                const aiQuaternion& q = channel->mRotationKeys[k].mValue;
                *key->createQuaternionData() = KQuaternion(q.x, q.y, q.z, q.w);
            }
            for (unsigned int k = 0; k < channel->mNumScalingKeys; k++)
            {
                KKey* key = &boneAnim->getScaleKeys()[scalesDone[b]++];
                key->setT(frame(channel->mScalingKeys[k].mTime));
                *key->createVector3Data() = toVector(channel->mScalingKeys[k].mValue);
            }
        }
        // The next animation starts one frame after this end, so two ranges do not share a frame.
        offset = (long long)ranges[a].end + 1;
    }
}
