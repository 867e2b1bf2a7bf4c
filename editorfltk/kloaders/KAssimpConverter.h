// KAssimpConverter: fills an engine mesh from a post-processed assimp scene: materials and their
// texture passes, an armature with one bone per node of the node tree, one submesh per
// triangle-only mesh instance with its geometry baked into the mesh's space, skin data, and the
// scene's animations laid end to end on a 60 frames-per-second timeline.
//
// Ownership: the converter only reads the scene (the caller keeps and releases it). Textures and
// the armature animation reference go to the engine's current level, which owns them; the mesh
// owns everything else it is given. Without a current level, textures stay empty and no
// animation is made.
#pragma once

#include "KMatrix4x4.h"
#include "KTypes.h"

#include <cstddef>
#include <functional>
#include <string>

// Where an import puts the textures of a model; each returns the file the mesh then refers to,
// empty for none. external gets a texture file as the model names it (made absolute); embedded
// gets the bytes of a texture stored in the model and the file name given to it:
// "<model>_<index>.<extension of its stored format>". Either may be empty (see KAssimpConverter).
struct KImportTextures
{
    std::function<std::string(const std::string& file)> external;
    std::function<std::string(const std::string& name, const unsigned char* bytes, size_t size)> embedded;
};

struct aiMaterial;
struct aiTexture;
struct aiMesh;
struct aiNode;
struct aiScene;
class KArmature;
class KMesh;
class KSubMesh;

class KAssimpConverter
{
public:
    // Texture paths are joined to sourceDirectory (with or without a trailing '/'). axisFix turns
    // the whole model by 90 degrees about X (Y-up files into the engine's Z-up world).
    KAssimpConverter(const aiScene* scene, const std::string& sourceDirectory, bool axisFix);

    // Textures go through textures (not owned; null to stop) from the next convert on:
    // external files are used where they lie without textures->external, embedded textures
    // ("*0", "*1", ... or a stored file name) are left out without textures->embedded.
    // modelName names the embedded textures' files (the model's file name without extension).
    void setTextures(const KImportTextures* textures, const std::string& modelName);

    // The file name of embedded texture index of a model: "<modelName>_<index>.<extension>", the
    // extension told by the bytes (PNG, JPEG) or by assimp's format hint; raw texels are
    // written as TGA.
    static std::string getEmbeddedTextureName(const std::string& modelName, unsigned int index,
                                              const aiTexture* texture);

    // Clears mesh and fills it. animRefName is the file name of the armature animation reference
    // registered with the level (reused when the level already holds one of that name).
    void convert(KMesh* mesh, const std::string& animRefName);

    // K_USHORT below 65536 vertices, K_UINT from there.
    static K_TYPES getIndicesTypeFor(unsigned int verticesNumber);
    // A mesh with at least one face and only three-index faces. (assimp keeps reporting POLYGON
    // among the primitive types of a triangulated polygon mesh, so the faces are what count.)
    static bool isTriangleMesh(const aiMesh* mesh);
    // Frame of an assimp time on the 60 frames-per-second timeline, truncated toward zero and
    // clamped to the int range; ticksPerSecond 0 takes time as frames.
    static int getFrame(double time, double ticksPerSecond);

private:
    void convertMaterials(KMesh* mesh);
    void convertMaterial(KMesh* mesh, const aiMaterial* source);
    // The file a material's texture path is loaded from; empty for none.
    std::string placeTexture(const char* path) const;
    void buildBones(KArmature* armature, const aiNode* node, int parentBone, const KMatrix4x4& parentMatrix);
    void buildSubMeshs(KMesh* mesh, const aiNode* node, const KMatrix4x4& parentMatrix, unsigned int* index);
    void fillSubMesh(KMesh* mesh, KSubMesh* subMesh, const aiMesh* source, const KMatrix4x4& world);
    void skinSubMesh(KArmature* armature, KSubMesh* subMesh, const aiMesh* source);
    void convertAnimations(KMesh* mesh, const std::string& animRefName);

    const aiScene* m_scene;
    std::string m_sourceDirectory;
    bool m_axisFix;
    const KImportTextures* m_textures = nullptr;
    std::string m_modelName;
};
