/*
 * Builds and tears down a mesh: its textures, materials, armature, submeshes and animation ranges,
 * which it owns, and three animation references, which it only points to. Textures and materials
 * are added one by one up to an allocated limit, while submeshes and ranges are allocated as whole
 * arrays. Submeshes point at materials and material passes at textures, so clear frees them in
 * that order.
 */
#include "KMesh.h"

#include "KAnimRange.h"
#include "KAnimTools.h"
#include "KArmature.h"
#include "KArmatureAnimRef.h"
#include "KMaterial.h"
#include "KMaterialsAnimRef.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KTexturesAnimRef.h"

#include <algorithm>

namespace {

// Counts read from files may be absurd; reserve only plausible ones so nothing throws here.
constexpr unsigned int MAX_RESERVE = 4096;

} // namespace

KMesh::KMesh() = default;

KMesh::~KMesh()
{
    clear();
}

KMesh* KMesh::getNew()
{
    return new KMesh();
}

void KMesh::destroy()
{
    delete this;
}

void KMesh::clear()
{
    // Submeshes first: their displays point at the materials.
    clearSubMeshs();
    // Materials go before textures because their passes refer to the mesh's textures.
    clearMaterials();
    clearTextures();
    clearArmature();
    clearAnimsRanges();
    // These references belong to the level, so they are dropped without being freed.
    m_armatureAnimRef = nullptr;
    m_texturesAnimRef = nullptr;
    m_materialsAnimRef = nullptr;
    m_boundingBox = KBox3d();
}

void KMesh::allocTextures(unsigned int count)
{
    clearTextures();
    // Set after clearTextures, which resets the limit to zero. A count of 5000 is still the limit,
    // but nothing is reserved and the vector grows as textures are added.
    m_texturesCapacity = count;
    if (count <= MAX_RESERVE)
        m_textures.reserve(count);
}

void KMesh::clearTextures()
{
    for (KTexture* texture : m_textures)
        delete texture;
    m_textures.clear();
    m_texturesCapacity = 0;
}

KTexture* KMesh::addNewTexture(KTextureRef* textureRef)
{
    if (m_textures.size() >= m_texturesCapacity)
        return nullptr;
    KTexture* texture = new KTexture(textureRef);
    m_textures.push_back(texture);
    return texture;
}

int KMesh::getTextureIndex(const KTexture* texture) const
{
    if (!texture)
        return -1;
    // Compares addresses, not contents: a different KTexture made from the same reference gives
    // -1.
    auto it = std::find(m_textures.begin(), m_textures.end(), texture);
    return it == m_textures.end() ? -1 : (int)(it - m_textures.begin());
}

void KMesh::allocMaterials(unsigned int count)
{
    clearMaterials();
    m_materialsCapacity = count;
    if (count <= MAX_RESERVE)
        m_materials.reserve(count);
}

void KMesh::clearMaterials()
{
    for (KMaterial* material : m_materials)
        delete material;
    m_materials.clear();
    m_materialsCapacity = 0;
}

KMaterial* KMesh::addNewMaterial()
{
    // Null until allocMaterials has set a limit, and again once that many materials exist.
    if (m_materials.size() >= m_materialsCapacity)
        return nullptr;
    KMaterial* material = new KMaterial();
    m_materials.push_back(material);
    return material;
}

int KMesh::getMaterialIndex(const KMaterial* material) const
{
    if (!material)
        return -1;
    auto it = std::find(m_materials.begin(), m_materials.end(), material);
    return it == m_materials.end() ? -1 : (int)(it - m_materials.begin());
}

KArmature* KMesh::createArmature()
{
    // Frees any previous armature, so pointers to it or into it become invalid.
    clearArmature();
    m_armature = new KArmature();
    return m_armature;
}

void KMesh::clearArmature()
{
    delete m_armature;
    m_armature = nullptr;
}

KSubMesh* KMesh::allocSubMeshs(unsigned int count)
{
    // Replaces the whole array, so submesh pointers obtained earlier must not be kept across this
    // call.
    return K_allocAnimArray(m_subMeshs, m_subMeshsNumber, count);
}

void KMesh::clearSubMeshs()
{
    allocSubMeshs(0);
}

KSubMesh* KMesh::getSubMesh(unsigned int index) const
{
    return index < m_subMeshsNumber ? &m_subMeshs[index] : nullptr;
}

KArmatureAnim* KMesh::getArmatureAnim() const
{
    // Asks the reference each time instead of keeping the animation, because a reload may replace
    // the object behind it.
    return m_armatureAnimRef ? m_armatureAnimRef->getArmatureAnim() : nullptr;
}

KTexturesAnim* KMesh::getTexturesAnim() const
{
    return m_texturesAnimRef ? m_texturesAnimRef->getTexturesAnim() : nullptr;
}

KMaterialsAnim* KMesh::getMaterialsAnim() const
{
    return m_materialsAnimRef ? m_materialsAnimRef->getMaterialsAnim() : nullptr;
}

KAnimRange* KMesh::allocAnimsRanges(unsigned int count)
{
    return K_allocAnimArray(m_animsRanges, m_animsRangesNumber, count);
}

void KMesh::clearAnimsRanges()
{
    allocAnimsRanges(0);
}

KAnimRange* KMesh::getAnimRange(unsigned int index) const
{
    return index < m_animsRangesNumber ? &m_animsRanges[index] : nullptr;
}

void KMesh::updateBoundingBox()
{
    // Without submeshes the previous box stays as it was; only clear resets it.
    if (m_subMeshsNumber == 0)
        return;
    // Starts from a real submesh box so that the default box's values cannot widen the result. For
    // x ranges 2 to 5 and -1 to 3, the merged range is -1 to 5.
    KBox3d box = *m_subMeshs[0].getBoundingBox();
    for (unsigned int i = 1; i < m_subMeshsNumber; i++)
    {
        const KBox3d* sub = m_subMeshs[i].getBoundingBox();
        box.min.x = std::min(box.min.x, sub->min.x);
        box.min.y = std::min(box.min.y, sub->min.y);
        box.min.z = std::min(box.min.z, sub->min.z);
        box.max.x = std::max(box.max.x, sub->max.x);
        box.max.y = std::max(box.max.y, sub->max.y);
        box.max.z = std::max(box.max.z, sub->max.z);
    }
    m_boundingBox = box;
}
