// A box for tests that build meshes by hand (header only: needs the engine library): fills an
// empty submesh, which owns everything allocated here, with an axis-aligned box centred on the
// origin.
#pragma once

#include "KBox3d.h"
#include "KDisplay.h"
#include "KSubMesh.h"
#include "KVector2.h"
#include "KVector3.h"

namespace ktest {

// 24 vertices (4 per face, each with its face's normal), 36 unsigned-short indices drawn as one
// triangle display with material (may be null), and the bounding box -half..half. withTexCoords
// adds texture coordinates running 0..1 across each face, on map channel 0.
inline void fillBoxSubMesh(KSubMesh* subMesh, const KVector3& half, KMaterial* material, bool withTexCoords)
{
    const KVector3 faces[6][3] = {
        {KVector3(1, 0, 0), KVector3(0, 1, 0), KVector3(0, 0, 1)},
        {KVector3(-1, 0, 0), KVector3(0, 0, 1), KVector3(0, 1, 0)},
        {KVector3(0, 1, 0), KVector3(0, 0, 1), KVector3(1, 0, 0)},
        {KVector3(0, -1, 0), KVector3(1, 0, 0), KVector3(0, 0, 1)},
        {KVector3(0, 0, 1), KVector3(1, 0, 0), KVector3(0, 1, 0)},
        {KVector3(0, 0, -1), KVector3(0, 1, 0), KVector3(1, 0, 0)}};
    KVector3* vertices = subMesh->allocVertices(24);
    KVector3* normals = subMesh->allocNormals(24);
    KVector2* texCoords = withTexCoords ? subMesh->allocTexCoords(24) : nullptr;
    unsigned short* indices = static_cast<unsigned short*>(subMesh->allocIndices(36, K_USHORT));
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int f = 0; f < 6; ++f)
    {
        for (int c = 0; c < 4; ++c)
        {
            KVector3 p = faces[f][0] + faces[f][1] * corners[c][0] + faces[f][2] * corners[c][1];
            vertices[f * 4 + c] = p * half;
            normals[f * 4 + c] = faces[f][0];
            if (texCoords)
                texCoords[f * 4 + c] = KVector2((corners[c][0] + 1) * 0.5f, (corners[c][1] + 1) * 0.5f);
        }
        const unsigned short quad[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            indices[f * 6 + i] = (unsigned short)(f * 4 + quad[i]);
    }
    if (texCoords)
        subMesh->setMapChannelOffset(0, 0);
    subMesh->allocDisplays(1);
    subMesh->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 36)->setMaterial(material);
    *subMesh->getBoundingBox() = KBox3d(-half, half);
}

} // namespace ktest
