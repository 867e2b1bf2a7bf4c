// KSubMesh: one piece of mesh geometry: per-vertex arrays (positions, normals, tangents, colours
// and texture coordinates, the latter holding every map channel one after the other), an index
// array of 16- or 32-bit values, the displays (draw calls) that use them, optional skin data and
// a bounding box in mesh space.
//
// Ownership: the submesh owns its arrays, displays and skin data; displays point at materials
// the mesh owns. GPU buffers a renderer stores here (setVertexBufferId, setIndexBufferId) become
// the submesh's: they are deleted through the engine's rendering context when the submesh is
// freed (or its arrays change).
//
// Arrays: alloc* frees the previous array and returns a new one of count zeroed elements (null
// for 0, or when memory cannot be had); get*Size is the element count. Colours start as
// (0, 0, 0, 255).
#pragma once

#include "KBox3d.h"
#include "KColor.h"
#include "KTypes.h"
#include "KVector2.h"
#include "KVector3.h"
#include "KRenderingContext.h"
#include "KTriangleBvh.h"

#include <map>
#include <memory>
#include <vector>

class KDisplay;
class KSkinData;

class KSubMesh
{
public:
    KSubMesh();
    ~KSubMesh();
    KSubMesh(const KSubMesh&) = delete;
    KSubMesh& operator=(const KSubMesh&) = delete;

    // Frees every array, the displays, the skin data, the map channel table and the GPU buffers;
    // the box becomes (0, 0, 0)-(0, 0, 0).
    void clear();

    KVector3* allocVertices(unsigned int count);
    KVector3* getVertices() const { return m_vertices.get(); }
    unsigned int getVerticesSize() const { return m_verticesSize; }
    void clearVertices();

    KVector3* allocNormals(unsigned int count);
    KVector3* getNormals() const { return m_normals.get(); }
    unsigned int getNormalsSize() const { return m_normalsSize; }
    void clearNormals();

    KVector3* allocTangents(unsigned int count);
    KVector3* getTangents() const { return m_tangents.get(); }
    unsigned int getTangentsSize() const { return m_tangentsSize; }
    void clearTangents();

    KVector2* allocTexCoords(unsigned int count);
    KVector2* getTexCoords() const { return m_texCoords.get(); }
    unsigned int getTexCoordsSize() const { return m_texCoordsSize; }
    void clearTexCoords();

    KColor* allocColors(unsigned int count);
    KColor* getColors() const { return m_colors.get(); }
    unsigned int getColorsSize() const { return m_colorsSize; }
    void clearColors();

    // type K_USHORT or K_UINT; any other type, or 0, frees the indices and returns null.
    void* allocIndices(unsigned int count, K_TYPES type);
    void* getIndices() const { return m_indices.get(); }
    unsigned int getIndicesSize() const { return m_indicesSize; }
    // K_USHORT or K_UINT; K_USHORT while there are no indices.
    K_TYPES getIndicesType() const { return m_indicesType; }
    void clearIndices();

    // Map channels: which part of the texture coordinate array holds channel n. The offset is
    // counted in coordinates. A channel exists only when it was set and its offset leaves room
    // for one coordinate per vertex in the array; getMapChannelOffset is 0 for any other.
    void setMapChannelOffset(unsigned int channel, unsigned int offset) { m_mapChannelsOffset[channel] = offset; }
    bool isMapChannelExist(unsigned int channel) const;
    unsigned int getMapChannelOffset(unsigned int channel) const;
    // The table as set, in increasing channel order (for writers).
    const std::map<unsigned int, unsigned int>& getMapChannelsOffset() const { return m_mapChannelsOffset; }
    void clearMapChannelOffset() { m_mapChannelsOffset.clear(); }

    // Displays (allocate, then add up to the count).
    void allocDisplays(unsigned int count);
    void clearDisplays();
    // Null (nothing added) when the allocated count is reached.
    KDisplay* addNewDisplay(K_PRIMITIVE_TYPES primitiveType, unsigned int begin, unsigned int size);
    unsigned int getDisplaysNumber() const { return (unsigned int)m_displays.size(); }
    // Null when index is out of range.
    KDisplay* getDisplay(unsigned int index) const
    {
        return index < m_displays.size() ? m_displays[index] : nullptr;
    }
    // True when a visible display's material blends (blend mode other than none): such a submesh
    // is drawn in the transparent pass. Opacity alone does not blend.
    bool hasTransparency() const;

    // Replaces any skin data with an empty one and returns it.
    KSkinData* createSkinData();
    // Null when the submesh is not skinned.
    KSkinData* getSkinData() const { return m_skinData; }
    void clearSkinData();

    // Marks vertices the game rewrites itself (procedural geometry): like skinned submeshes,
    // renderers then keep them in client memory instead of GPU buffers. Off by default.
    void setDynamic(bool dynamic) { m_dynamic = dynamic; }
    bool isDynamic() const { return m_dynamic; }
    // True when the vertices change at draw time: skinned or dynamic.
    bool hasDynamicVertices() const { return m_skinData != nullptr || m_dynamic; }

    // GPU buffers of the static arrays (0: none). See the ownership note above.
    unsigned int getVertexBufferId() const { return m_vertexBufferId; }
    void setVertexBufferId(unsigned int bufferId) { m_vertexBufferId = bufferId; }
    unsigned int getIndexBufferId() const { return m_indexBufferId; }
    void setIndexBufferId(unsigned int bufferId) { m_indexBufferId = bufferId; }
    // Deletes both buffers through the engine's rendering context (forgotten without one).
    void clearBuffers();

    // The hierarchy of the submesh's triangles for segment queries (picking), built on first use
    // from the vertices and indices and dropped when either array is replaced or cleared.
    // pose: the vertices it is queried with when they differ from the submesh's own (a skinned
    // pose of the same count): the boxes are refit to them. A dynamic submesh is refit to its
    // own vertices at every call. Null when the submesh has no vertices.
    KTriangleBvh* getTriangleBvh(const KVector3* pose = nullptr);

    // Box in mesh space; writable (renderers refresh it from the skinned pose).
    KBox3d* getBoundingBox() { return &m_boundingBox; }
    const KBox3d* getBoundingBox() const { return &m_boundingBox; }

private:
    unsigned int m_verticesSize = 0;
    unsigned int m_normalsSize = 0;
    unsigned int m_tangentsSize = 0;
    unsigned int m_texCoordsSize = 0;
    unsigned int m_colorsSize = 0;
    unsigned int m_indicesSize = 0;
    K_TYPES m_indicesType = K_USHORT;
    std::unique_ptr<KVector3[]> m_vertices;
    std::unique_ptr<KVector3[]> m_normals;
    std::unique_ptr<KVector3[]> m_tangents;
    std::unique_ptr<KVector2[]> m_texCoords;
    std::unique_ptr<KColor[]> m_colors;
    std::unique_ptr<unsigned char[]> m_indices;

    std::map<unsigned int, unsigned int> m_mapChannelsOffset;

    unsigned int m_displaysCapacity = 0;
    std::vector<KDisplay*> m_displays;

    KSkinData* m_skinData = nullptr;

    std::unique_ptr<KTriangleBvh> m_triangleBvh;
    bool m_bvhFittedToOwn = true;
    bool m_dynamic = false;

    unsigned int m_vertexBufferId = 0;
    unsigned int m_indexBufferId = 0;

    KBox3d m_boundingBox;
};
