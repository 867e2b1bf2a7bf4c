/*
 * Manages the storage of one mesh piece and the data derived from it. Replacing or clearing an
 * array first drops the GPU buffers, and for vertices and indices also the triangle hierarchy, so
 * neither outlives the data it was made from. The hierarchy is rebuilt on demand by
 * getTriangleBvh(), while new buffer ids have to be set from outside. Writing through a returned
 * array pointer triggers none of this.
 */
#include "KSubMesh.h"

#include "KDisplay.h"
#include "KEngine.h"
#include "KMaterial.h"
#include "KSkinData.h"

#include <cstdint>
#include <new>

namespace {

// Replaces array by count value-initialised elements; the size is 0 when count is 0 or memory
// cannot be had.
template <typename T>
T* allocArray(std::unique_ptr<T[]>& array, unsigned int& size, unsigned int count)
{
    array.reset();
    size = 0;
    if (count == 0)
        return nullptr;
    array.reset(new (std::nothrow) T[count]());
    if (array)
        size = count;
    return array.get();
}

} // namespace

KSubMesh::KSubMesh() = default;

KSubMesh::~KSubMesh()
{
    // Buffers, displays and skin data are held as plain ids and pointers and need explicit
    // release; the unique_ptr members free the arrays and the hierarchy.
    clearBuffers();
    clearDisplays();
    clearSkinData();
}

void KSubMesh::clear()
{
    clearBuffers();
    clearVertices();
    clearNormals();
    clearTangents();
    clearTexCoords();
    clearColors();
    clearIndices();
    clearMapChannelOffset();
    clearDisplays();
    clearSkinData();
    m_dynamic = false;
    m_boundingBox = KBox3d();
}

KVector3* KSubMesh::allocVertices(unsigned int count)
{
    clearBuffers();
    m_triangleBvh.reset();
    return allocArray(m_vertices, m_verticesSize, count);
}

void KSubMesh::clearVertices()
{
    clearBuffers();
    m_triangleBvh.reset();
    allocArray(m_vertices, m_verticesSize, 0);
}

KVector3* KSubMesh::allocNormals(unsigned int count)
{
    clearBuffers();
    return allocArray(m_normals, m_normalsSize, count);
}

void KSubMesh::clearNormals()
{
    clearBuffers();
    allocArray(m_normals, m_normalsSize, 0);
}

KVector3* KSubMesh::allocTangents(unsigned int count)
{
    clearBuffers();
    return allocArray(m_tangents, m_tangentsSize, count);
}

void KSubMesh::clearTangents()
{
    clearBuffers();
    allocArray(m_tangents, m_tangentsSize, 0);
}

KVector2* KSubMesh::allocTexCoords(unsigned int count)
{
    clearBuffers();
    return allocArray(m_texCoords, m_texCoordsSize, count);
}

void KSubMesh::clearTexCoords()
{
    clearBuffers();
    allocArray(m_texCoords, m_texCoordsSize, 0);
}

KColor* KSubMesh::allocColors(unsigned int count)
{
    clearBuffers();
    KColor* colors = allocArray(m_colors, m_colorsSize, count);
    // Bounded by m_colorsSize, not count: it is 0 after a failed allocation, so the null pointer
    // is never written through.
    for (unsigned int i = 0; i < m_colorsSize; i++)
        colors[i] = KColor(0, 0, 0, 255);
    return colors;
}

void KSubMesh::clearColors()
{
    clearBuffers();
    allocArray(m_colors, m_colorsSize, 0);
}

void* KSubMesh::allocIndices(unsigned int count, K_TYPES type)
{
    // Runs before the checks, so a zero count, a wrong type or a failed allocation leaves no
    // indices and the type at K_USHORT.
    clearIndices();
    if (count == 0 || (type != K_USHORT && type != K_UINT))
        return nullptr;
    size_t bytes = (size_t)count * K_getTypeSize(type);
    m_indices.reset(new (std::nothrow) unsigned char[bytes]());
    if (!m_indices)
        return nullptr;
    m_indicesSize = count;
    m_indicesType = type;
    return m_indices.get();
}

void KSubMesh::clearIndices()
{
    clearBuffers();
    m_triangleBvh.reset();
    m_indices.reset();
    m_indicesSize = 0;
    m_indicesType = K_USHORT;
}

KTriangleBvh* KSubMesh::getTriangleBvh(const KVector3* pose)
{
    if (!m_vertices)
        return nullptr;
    if (!m_triangleBvh)
    {
        m_triangleBvh = std::make_unique<KTriangleBvh>();
        // Without indices the vertex count is passed instead of the index count.
        m_triangleBvh->build(m_indices.get(), m_indicesType == K_UINT, m_indices ? m_indicesSize : m_verticesSize,
                             m_vertices.get(), m_verticesSize);
        m_bvhFittedToOwn = true;
        // The boxes were just built from the submesh's own vertices, so a static submesh needs no
        // refit.
        if (!pose && !m_dynamic)
            return m_triangleBvh.get();
    }
    if (pose)
    {
        m_triangleBvh->refit(pose);
        // Records that the boxes now follow a foreign pose. The next call without a pose refits
        // them once to the own vertices; further such calls on a static submesh skip the refit.
        m_bvhFittedToOwn = false;
    }
    else if (!m_bvhFittedToOwn || m_dynamic)
    {
        m_triangleBvh->refit(m_vertices.get());
        m_bvhFittedToOwn = true;
    }
    return m_triangleBvh.get();
}

bool KSubMesh::isMapChannelExist(unsigned int channel) const
{
    auto it = m_mapChannelsOffset.find(channel);
    if (it == m_mapChannelsOffset.end())
        return false;
    // With 100 vertices and 200 coordinates, offset 100 fits (200 <= 200) and offset 101 does not.
    // The sum is taken in 64 bits because in 32 bits an offset near the maximum would wrap to a
    // small number and pass.
    return (uint64_t)it->second + m_verticesSize <= m_texCoordsSize;
}

unsigned int KSubMesh::getMapChannelOffset(unsigned int channel) const
{
    return isMapChannelExist(channel) ? m_mapChannelsOffset.find(channel)->second : 0;
}

void KSubMesh::allocDisplays(unsigned int count)
{
    // Must come before the capacity is stored, since clearDisplays() resets it to 0.
    clearDisplays();
    m_displaysCapacity = count;
    // Reserving only saves reallocations. For a count of 5000 nothing is reserved up front, yet
    // addNewDisplay() still accepts 5000 displays.
    if (count <= 1024)
        m_displays.reserve(count);
}

void KSubMesh::clearDisplays()
{
    for (KDisplay* display : m_displays)
        delete display;
    m_displays.clear();
    m_displaysCapacity = 0;
}

KDisplay* KSubMesh::addNewDisplay(K_PRIMITIVE_TYPES primitiveType, unsigned int begin, unsigned int size)
{
    if (m_displays.size() >= m_displaysCapacity)
        return nullptr;
    KDisplay* display = new KDisplay(primitiveType, begin, size);
    m_displays.push_back(display);
    return display;
}

bool KSubMesh::hasTransparency() const
{
    for (const KDisplay* display : m_displays)
    {
        const KMaterial* material = display->getMaterial();
        if (display->isVisible() && material && material->getBlendMode() != K_BLEND_NONE)
            return true;
    }
    return false;
}

KSkinData* KSubMesh::createSkinData()
{
    clearSkinData();
    m_skinData = new KSkinData();
    return m_skinData;
}

void KSubMesh::clearSkinData()
{
    delete m_skinData;
    m_skinData = nullptr;
}

void KSubMesh::clearBuffers()
{
    // Nearly every change of an array comes through here, so the usual case without buffers
    // returns before asking for the engine.
    if (m_vertexBufferId == 0 && m_indexBufferId == 0)
        return;
    if (KRenderingContext* render = KEngine::getInstance()->getRenderingContext())
    {
        if (m_vertexBufferId != 0)
            render->deleteBuffer(m_vertexBufferId);
        if (m_indexBufferId != 0)
            render->deleteBuffer(m_indexBufferId);
    }
    // The ids are zeroed even without a rendering context, which makes repeated calls, such as
    // those within clear(), do nothing.
    m_vertexBufferId = 0;
    m_indexBufferId = 0;
}
