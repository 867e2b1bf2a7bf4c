// KMesh: a mesh as loaded from a mesh file: its textures, materials, optional armature,
// submeshes, bounding box, references to its armature, textures and materials animations, and
// the animation ranges entities play.
//
// Ownership: the mesh owns its textures, materials, armature and submeshes. The texture, FX and
// animation references it points at belong to the level's managers; the mesh never frees them.
// Created with getNew and ended with destroy (a KMeshRef owns the mesh it holds).
#pragma once

#include "KBox3d.h"

#include <memory>
#include <vector>

class KAnimRange;
class KArmature;
class KArmatureAnim;
class KArmatureAnimRef;
class KMaterial;
class KMaterialsAnim;
class KMaterialsAnimRef;
class KSubMesh;
class KTexture;
class KTextureRef;
class KTexturesAnim;
class KTexturesAnimRef;

class KMesh
{
public:
    static KMesh* getNew();
    void destroy();

    // Frees everything the mesh owns and forgets the animation references; the box becomes
    // (0, 0, 0)-(0, 0, 0).
    void clear();

    // Textures (allocate, then add up to the count).
    void allocTextures(unsigned int count);
    void clearTextures();
    // A texture slot on textureRef (may be null); null (nothing added) when the count is reached.
    KTexture* addNewTexture(KTextureRef* textureRef);
    unsigned int getTexturesNumber() const { return (unsigned int)m_textures.size(); }
    // Null when index is out of range.
    KTexture* getTexture(unsigned int index) const { return index < m_textures.size() ? m_textures[index] : nullptr; }
    // Index of that texture in this mesh; -1 when it is not one of its textures (or null).
    int getTextureIndex(const KTexture* texture) const;

    // Materials (allocate, then add up to the count).
    void allocMaterials(unsigned int count);
    void clearMaterials();
    // Null (nothing added) when the count is reached.
    KMaterial* addNewMaterial();
    unsigned int getMaterialsNumber() const { return (unsigned int)m_materials.size(); }
    // Null when index is out of range.
    KMaterial* getMaterial(unsigned int index) const { return index < m_materials.size() ? m_materials[index] : nullptr; }
    // Index of that material in this mesh; -1 when it is not one of its materials (or null).
    int getMaterialIndex(const KMaterial* material) const;

    // Replaces any armature with an empty one and returns it.
    KArmature* createArmature();
    void clearArmature();
    // Null when the mesh has no skeleton.
    KArmature* getArmature() const { return m_armature; }

    // Frees the submeshes and returns count empty ones (null for 0).
    KSubMesh* allocSubMeshs(unsigned int count);
    void clearSubMeshs();
    unsigned int getSubMeshsNumber() const { return m_subMeshsNumber; }
    // The array of getSubMeshsNumber() submeshes; null when there is none.
    KSubMesh* getSubMeshs() const { return m_subMeshs.get(); }
    // Null when index is out of range.
    KSubMesh* getSubMesh(unsigned int index) const;

    // Animation references (null: none). getXAnim gives the reference's data, null without one.
    void setArmatureAnimRef(KArmatureAnimRef* ref) { m_armatureAnimRef = ref; }
    KArmatureAnimRef* getArmatureAnimRef() const { return m_armatureAnimRef; }
    KArmatureAnim* getArmatureAnim() const;
    void setTexturesAnimRef(KTexturesAnimRef* ref) { m_texturesAnimRef = ref; }
    KTexturesAnimRef* getTexturesAnimRef() const { return m_texturesAnimRef; }
    KTexturesAnim* getTexturesAnim() const;
    void setMaterialsAnimRef(KMaterialsAnimRef* ref) { m_materialsAnimRef = ref; }
    KMaterialsAnimRef* getMaterialsAnimRef() const { return m_materialsAnimRef; }
    KMaterialsAnim* getMaterialsAnim() const;

    // Frees the ranges and returns count new ones (0 to 0, looping; null for 0).
    KAnimRange* allocAnimsRanges(unsigned int count);
    void clearAnimsRanges();
    unsigned int getAnimsRangesNumber() const { return m_animsRangesNumber; }
    // The array of getAnimsRangesNumber() ranges; null when there is none.
    KAnimRange* getAnimsRanges() const { return m_animsRanges.get(); }
    // Null when index is out of range.
    KAnimRange* getAnimRange(unsigned int index) const;

    // Box in mesh space; writable.
    KBox3d* getBoundingBox() { return &m_boundingBox; }
    const KBox3d* getBoundingBox() const { return &m_boundingBox; }
    // The box becomes the union of the submeshes' boxes; unchanged without submeshes.
    void updateBoundingBox();

private:
    KMesh();
    ~KMesh();
    KMesh(const KMesh&) = delete;
    KMesh& operator=(const KMesh&) = delete;

    unsigned int m_texturesCapacity = 0;
    std::vector<KTexture*> m_textures;
    unsigned int m_materialsCapacity = 0;
    std::vector<KMaterial*> m_materials;
    KArmature* m_armature = nullptr;
    unsigned int m_subMeshsNumber = 0;
    std::unique_ptr<KSubMesh[]> m_subMeshs;

    KArmatureAnimRef* m_armatureAnimRef = nullptr;
    KTexturesAnimRef* m_texturesAnimRef = nullptr;
    KMaterialsAnimRef* m_materialsAnimRef = nullptr;

    unsigned int m_animsRangesNumber = 0;
    std::unique_ptr<KAnimRange[]> m_animsRanges;

    KBox3d m_boundingBox;
};
