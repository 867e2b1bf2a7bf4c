/*
 * Builds a binary tree of boxes over a triangle list, fits the boxes to vertices and searches them
 * for the nearest hit of a segment. build filters the triangles, splits their range at median
 * centres, reorders them so that each leaf is a contiguous run, then calls refit for the boxes.
 * nearestHit reads those boxes but takes its vertices from the caller, so refit has to run after
 * vertices move and before the next query.
 */
#include "KTriangleBvh.h"

#include "KMaths.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Triangles per leaf at most.
const uint32_t LEAF_SIZE = 4;

// Entry parameter of the segment origin + t * delta, t in [0, 1], into the box; negative when
// the segment misses it. Parallel axes are tested by the origin alone.
double boxEntry(const float* min, const float* max, const double* origin, const double* inverse,
                const bool* parallel)
{
    // Starting from the segment's own range rejects boxes behind origin or past dest, and gives 0
    // for an origin inside. With a side from 2 to 4, origin 0 and delta 10, t runs from 0.2 to 0.4
    // and 0.2 is returned.
    double near = 0.0, far = 1.0;
    for (int axis = 0; axis < 3; axis++)
    {
        if (parallel[axis])
        {
            // The inverse is 0 on such an axis, so the formula below would wrongly clip far to 0.
            if (origin[axis] < min[axis] || origin[axis] > max[axis])
                return -1.0;
            continue;
        }
        double t0 = (min[axis] - origin[axis]) * inverse[axis];
        double t1 = (max[axis] - origin[axis]) * inverse[axis];
        // A negative delta meets the max side first.
        if (t0 > t1)
            std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far)
            return -1.0;
    }
    return near;
}
}

void KTriangleBvh::build(const void* indices, bool wideIndices, unsigned int cornersNumber, const KVector3* vertices,
                         unsigned int verticesNumber)
{
    // Cleared before the checks, so null vertices or a list without usable triangles leave an
    // empty tree.
    m_nodes.clear();
    m_triangles.clear();
    if (!vertices)
        return;
    for (unsigned int i = 0; i + 2 < cornersNumber; i += 3)
    {
        uint32_t corner[3];
        for (unsigned int k = 0; k < 3; k++)
        {
            if (!indices)
                corner[k] = i + k;
            else if (wideIndices)
                corner[k] = static_cast<const uint32_t*>(indices)[i + k];
            else
                corner[k] = static_cast<const uint16_t*>(indices)[i + k];
        }
        if (corner[0] >= verticesNumber || corner[1] >= verticesNumber || corner[2] >= verticesNumber)
            continue;
        // i is the position in the caller's list, which skipped triangles and the later reordering
        // would otherwise lose; nearestHit filters by it.
        m_triangles.push_back(Triangle{i, corner[0], corner[1], corner[2]});
    }
    if (m_triangles.empty())
        return;

    std::vector<KVector3> centers(m_triangles.size());
    for (size_t i = 0; i < m_triangles.size(); i++)
    {
        const Triangle& t = m_triangles[i];
        centers[i] = (vertices[t.a] + vertices[t.b] + vertices[t.c]) * (1.0f / 3.0f);
    }
    // The splits permute only these indices; centers and m_triangles stay in place until the tree
    // is complete.
    std::vector<uint32_t> order(m_triangles.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = (uint32_t)i;

    // Splits at the median centre along the longest side of the centres' box, until leaves are
    // small; children are always stored after their parent (refit relies on it).
    m_nodes.reserve(2 * m_triangles.size() / LEAF_SIZE + 1);
    m_nodes.push_back(Node{{0, 0, 0}, 0, {0, 0, 0}, (uint32_t)m_triangles.size()});
    std::vector<uint32_t> pending{0};
    while (!pending.empty())
    {
        uint32_t index = pending.back();
        pending.pop_back();
        // Copied out because the push_backs below may move the nodes: 10 triangles reserve 6 nodes
        // but end with 7.
        uint32_t first = m_nodes[index].first, count = m_nodes[index].count;
        if (count <= LEAF_SIZE)
            continue;
        KVector3 low = centers[order[first]], high = low;
        for (uint32_t i = first; i < first + count; i++)
        {
            const KVector3& c = centers[order[i]];
            low = KVector3(std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z));
            high = KVector3(std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z));
        }
        KVector3 size = high - low;
        int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
        // A split range has at least 5 triangles, so neither half is empty and the loop ends even
        // when all centres coincide; 5 become 2 and 3.
        uint32_t middle = first + count / 2;
        std::nth_element(order.begin() + first, order.begin() + middle, order.begin() + first + count,
                         [&centers, axis](uint32_t a, uint32_t b) {
                             const KVector3& ca = centers[a];
                             const KVector3& cb = centers[b];
                             return axis == 0 ? ca.x < cb.x : (axis == 1 ? ca.y < cb.y : ca.z < cb.z);
                         });
        uint32_t children = (uint32_t)m_nodes.size();
        m_nodes.push_back(Node{{0, 0, 0}, first, {0, 0, 0}, middle - first});
        m_nodes.push_back(Node{{0, 0, 0}, middle, {0, 0, 0}, first + count - middle});
        // The node turns from leaf to inner here: first now indexes m_nodes instead of the
        // triangle order, and count 0 marks the change.
        m_nodes[index].first = children;
        m_nodes[index].count = 0;
        pending.push_back(children);
        pending.push_back(children + 1);
    }

    // Applies the order so that a leaf's first and count index m_triangles directly; this must
    // precede refit, whose fitLeaf reads them that way.
    std::vector<Triangle> sorted(m_triangles.size());
    for (size_t i = 0; i < order.size(); i++)
        sorted[i] = m_triangles[order[i]];
    m_triangles.swap(sorted);
    refit(vertices);
}

void KTriangleBvh::fitLeaf(Node* node, const KVector3* vertices) const
{
    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    float high[3] = {-low[0], -low[1], -low[2]};
    for (uint32_t i = node->first; i < node->first + node->count; i++)
    {
        const Triangle& t = m_triangles[i];
        for (uint32_t v : {t.a, t.b, t.c})
        {
            const float p[3] = {vertices[v].x, vertices[v].y, vertices[v].z};
            for (int axis = 0; axis < 3; axis++)
            {
                low[axis] = std::min(low[axis], p[axis]);
                high[axis] = std::max(high[axis], p[axis]);
            }
        }
    }
    // A margin far above float rounding, so that the box test never rejects a hit the exact
    // triangle test would find on an edge.
    for (int axis = 0; axis < 3; axis++)
    {
        // For a side from 0 to 100 each margin is about 0.002; the last term keeps a flat side at
        // 0 from having no thickness.
        float pad = (high[axis] - low[axis]) * 1e-5f + std::max(std::fabs(low[axis]), std::fabs(high[axis])) * 1e-5f +
                    1e-30f;
        node->min[axis] = low[axis] - pad;
        node->max[axis] = high[axis] + pad;
    }
}

void KTriangleBvh::refit(const KVector3* vertices)
{
    if (!vertices)
        return;
    // Runs backwards so that both children have their new boxes before their parent merges them.
    for (size_t i = m_nodes.size(); i-- > 0;)
    {
        Node& node = m_nodes[i];
        if (node.count > 0)
        {
            fitLeaf(&node, vertices);
            continue;
        }
        const Node& a = m_nodes[node.first];
        const Node& b = m_nodes[node.first + 1];
        for (int axis = 0; axis < 3; axis++)
        {
            node.min[axis] = std::min(a.min[axis], b.min[axis]);
            node.max[axis] = std::max(a.max[axis], b.max[axis]);
        }
    }
}

bool KTriangleBvh::nearestHit(const KVector3& origin, const KVector3& dest, const KVector3* vertices,
                              unsigned int begin, unsigned int size, bool invertNormal, double* t) const
{
    if (m_nodes.empty() || !vertices)
        return false;
    const double o[3] = {origin.x, origin.y, origin.z};
    const double d[3] = {(double)dest.x - origin.x, (double)dest.y - origin.y, (double)dest.z - origin.z};
    double inverse[3];
    bool parallel[3];
    for (int axis = 0; axis < 3; axis++)
    {
        // A segment of zero length is parallel on all axes, which reduces the box test to whether
        // origin lies inside.
        parallel[axis] = d[axis] == 0.0;
        inverse[axis] = parallel[axis] ? 0.0 : 1.0 / d[axis];
    }

    bool hit = false;
    double best = std::numeric_limits<double>::infinity();
    // Median splits keep the depth near log2 of the leaf count; 64 levels hold any list.
    uint32_t stack[64];
    int top = 0;
    if (boxEntry(m_nodes[0].min, m_nodes[0].max, o, inverse, parallel) >= 0.0)
        stack[top++] = 0;
    while (top > 0)
    {
        const Node& node = m_nodes[stack[--top]];
        if (node.count > 0)
        {
            for (uint32_t i = node.first; i < node.first + node.count; i++)
            {
                const Triangle& tri = m_triangles[i];
                // The first test guards the unsigned subtraction from wrapping. With begin 6 and
                // size 6, corners 6 and 9 pass while 12 gives 8 and is skipped. Boxes ignore this
                // range, so it is checked for each triangle.
                if (tri.corner < begin || tri.corner - begin + 2 >= size)
                    continue;
                double at;
                if (getEdgeTriangleParameter(origin, dest, vertices[tri.a], vertices[tri.b], vertices[tri.c],
                                             invertNormal, &at) &&
                    at < best)
                {
                    best = at;
                    hit = true;
                }
            }
            continue;
        }
        // The nearer child is searched first; a child entered beyond the best hit is skipped.
        uint32_t near = node.first, far = node.first + 1;
        double nearEntry = boxEntry(m_nodes[near].min, m_nodes[near].max, o, inverse, parallel);
        double farEntry = boxEntry(m_nodes[far].min, m_nodes[far].max, o, inverse, parallel);
        // A negative entry means a miss, so a child that is hit also takes the near place from one
        // that is missed.
        if (farEntry >= 0.0 && (nearEntry < 0.0 || farEntry < nearEntry))
        {
            std::swap(near, far);
            std::swap(nearEntry, farEntry);
        }
        // The far child is pushed first because the stack pops the last one pushed. best is
        // infinite until the first hit, so until then only missed boxes are dropped.
        if (farEntry >= 0.0 && farEntry <= best && top < 64)
            stack[top++] = far;
        if (nearEntry >= 0.0 && nearEntry <= best && top < 64)
            stack[top++] = near;
    }
    // t may be null, and is left untouched when nothing is hit.
    if (hit && t)
        *t = best;
    return hit;
}
