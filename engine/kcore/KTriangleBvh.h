// KTriangleBvh: a bounding volume hierarchy over one triangle list (index triples into a vertex
// array, or plain vertex triples), so that the nearest hit of a segment looks at the few
// triangles near it instead of all of them. The hit test and its facing rule are those of
// getNearestRaytracedPosition (KMaths.h), so both find the same hit.
//
// The hierarchy keeps copies of the triangles' vertex indices, not the vertices: queries and
// refit take the vertex array. refit carries the boxes to moved vertices of the same list (a
// skinned pose) in one pass, without rebuilding. Building and querying use no recursion.
#pragma once

#include "KVector3.h"

#include <cstdint>
#include <vector>

class KTriangleBvh
{
public:
    // Triangles are the corner triples (i, i + 1, i + 2), i = 0, 3, 6, ... below cornersNumber, of
    // indices (32-bit when wideIndices, else 16-bit) or, for null indices, of the vertices
    // themselves. Triangles with an index not below verticesNumber are left out, as is an
    // incomplete last triple.
    void build(const void* indices, bool wideIndices, unsigned int cornersNumber, const KVector3* vertices,
               unsigned int verticesNumber);
    // Recomputes every box from vertices (at least as many as at build time).
    void refit(const KVector3* vertices);
    // The smallest segment parameter t (0 at origin, 1 at dest) of a hit on a triangle whose corners
    // lie in [begin, begin + size), with the facing rule of getNearestRaytracedPosition; begin
    // must be a multiple of 3 (the triples are counted from corner 0). False when nothing is hit.
    bool nearestHit(const KVector3& origin, const KVector3& dest, const KVector3* vertices, unsigned int begin,
                    unsigned int size, bool invertNormal, double* t) const;

    bool isEmpty() const { return m_nodes.empty(); }
    unsigned int getTrianglesNumber() const { return (unsigned int)m_triangles.size(); }

private:
    struct Node
    {
        float min[3];
        uint32_t first; // first triangle of a leaf, or the first of an inner node's two children
        float max[3];
        uint32_t count; // triangles of a leaf; 0 for an inner node
    };
    struct Triangle
    {
        uint32_t corner; // index of the triangle's first corner in the list
        uint32_t a, b, c;
    };

    void fitLeaf(Node* node, const KVector3* vertices) const;

    std::vector<Node> m_nodes;
    std::vector<Triangle> m_triangles;
};
