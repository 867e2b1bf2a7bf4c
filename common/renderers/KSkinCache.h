// KSkinCache: the one process-wide skinned-vertex buffer the editor's picking skins positions
// into, so a ray can be tested against the drawn pose without allocating per test. It owns its
// two buffers; the instance is created on first request and freed at process exit.
#pragma once

#include "KRendererTools.h"

class KSkinCache
{
public:
    static KSkinCache* getInstance();
    virtual ~KSkinCache() = default;
    KSkinCache(const KSkinCache&) = delete;
    KSkinCache& operator=(const KSkinCache&) = delete;

    // At least size vertices (grown to exactly size when larger than before, never shrunk);
    // null for 0. Valid until the next request of a larger size.
    KVector3* getVertexBuffer(unsigned int size) { return m_vertices.get(size); }
    // The second buffer (normals), same rule.
    KVector3* getNormalBuffer(unsigned int size) { return m_normals.get(size); }
    unsigned int getVertexCapacity() const { return m_vertices.getCapacity(); }
    unsigned int getNormalCapacity() const { return m_normals.getCapacity(); }

private:
    KSkinCache() = default;

    KVector3Buffer m_vertices;
    KVector3Buffer m_normals;
};
