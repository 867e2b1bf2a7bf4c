// Meshes the benchmarks build their levels from.
#pragma once

#include "KMesh.h"
#include "KSubMesh.h"

namespace kbench {

// A new 2 x 2 x 2 cube mesh (its eight corners only, no triangles) with its bounding boxes set;
// the caller owns it.
inline KMesh* makeCubeMesh()
{
    KMesh* mesh = KMesh::getNew();
    KSubMesh* sub = mesh->allocSubMeshs(1);
    KVector3* v = sub->allocVertices(8);
    for (int i = 0; i < 8; i++)
        v[i] = KVector3(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
    sub->getBoundingBox()->initFromPoints(v, 8);
    mesh->updateBoundingBox();
    return mesh;
}

} // namespace kbench
