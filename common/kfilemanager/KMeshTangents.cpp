/*
 * Computes tangents for a sub-mesh, pointing where the x texture coordinate of the normal map
 * grows. generateTangents() first asks findNormalMapChannel() which set of texture coordinates
 * applies, then walks the triangle displays, resolves each corner to a vertex number and writes
 * into the array from allocTangents(). That number indexes vertices, normals and tangents
 * directly, while texture coordinates are read at the channel's offset plus the number.
 */
#include "KMeshTangents.h"

#include "KDisplay.h"
#include "KMaterial.h"
#include "KSubMesh.h"
#include "KTexturePass.h"

namespace {

// The search does not stop at the first match: with several normal maps, the last one in display
// and pass order sets the channel. Without a match, *channel is left as it was.
bool findNormalMapChannel(const KSubMesh* subMesh, unsigned int* channel)
{
    bool found = false;
    for (unsigned int d = 0; d < subMesh->getDisplaysNumber(); d++)
    {
        const KMaterial* material = subMesh->getDisplay(d)->getMaterial();
        if (!material)
            continue;
        if (material->getType() == K_MATERIAL_STANDARD)
        {
            if (material->getTexturesPassNumber() > 2)
                if (const KTexturePass* pass = material->getTexturePass(2))
                {
                    *channel = pass->getMapChannel();
                    found = true;
                }
            continue;
        }
        for (unsigned int p = 0; p < material->getTexturesPassNumber(); p++)
        {
            const KTexturePass* pass = material->getTexturePass(p);
            if (pass->getCombineMode() == K_TEX_COMBINE_DOT)
            {
                *channel = pass->getMapChannel();
                found = true;
            }
        }
    }
    return found;
}

} // namespace

void generateTangents(KSubMesh* subMesh)
{
    const KVector3* vertices = subMesh->getVertices();
    const KVector3* normals = subMesh->getNormals();
    const KVector2* texCoords = subMesh->getTexCoords();
    if (!vertices || !normals || !texCoords || subMesh->getDisplaysNumber() == 0)
        return;
    unsigned int channel = 0;
    // Looked up before allocTangents(), so a sub-mesh without a normal map gets no tangent array.
    if (!findNormalMapChannel(subMesh, &channel))
        return;

    unsigned int normalsSize = subMesh->getNormalsSize();
    KVector3* tangents = subMesh->allocTangents(normalsSize);
    if (!tangents)
        return;
    // 64-bit, so that offset + id cannot wrap around and pass the range test below.
    unsigned long long offset = subMesh->getMapChannelOffset(channel);
    unsigned long long texSize = subMesh->getTexCoordsSize();
    unsigned int verticesSize = subMesh->getVerticesSize();
    unsigned int indicesSize = subMesh->getIndicesSize();
    const void* indices = subMesh->getIndices();
    bool wide = subMesh->getIndicesType() == K_UINT;

    // Turns a position in the draw order into a vertex number. Without an index array the position
    // is the number itself; false means the position lies outside.
    auto vertexId = [&](unsigned long long position, unsigned int* id) {
        if (!indices)
        {
            *id = (unsigned int)position;
            return position < verticesSize;
        }
        if (position >= indicesSize)
            return false;
        *id = wide ? ((const unsigned int*)indices)[position] : ((const unsigned short*)indices)[position];
        return true;
    };

    for (unsigned int d = 0; d < subMesh->getDisplaysNumber(); d++)
    {
        const KDisplay* display = subMesh->getDisplay(d);
        if (display->getPrimitiveType() != K_PRIMITIVE_TRIANGLES)
            continue;
        // An incomplete triangle at the end is dropped: a size of 7 gives 2.
        unsigned int triangles = display->getSize() / 3;
        for (unsigned int t = 0; t < triangles; t++)
        {
            unsigned long long first = (unsigned long long)display->getBegin() + t * 3ull;
            unsigned int id[3];
            bool inside = true;
            // The order of the tests matters: id[k] is set only once vertexId() has succeeded.
            for (int k = 0; k < 3 && inside; k++)
                inside = vertexId(first + k, &id[k]) && id[k] < verticesSize && id[k] < normalsSize &&
                         offset + id[k] < texSize;
            if (!inside)
                continue;

            const KVector3& p = vertices[id[0]];
            KVector3 e1 = vertices[id[1]] - p;
            KVector3 e2 = vertices[id[2]] - p;
            const KVector2& tp = texCoords[offset + id[0]];
            const KVector2& tq = texCoords[offset + id[1]];
            const KVector2& tr = texCoords[offset + id[2]];
            float ds1 = tq.x - tp.x, dt1 = tq.y - tp.y;
            float ds2 = tr.x - tp.x, dt2 = tr.y - tp.y;
            // With texture corners (0,0), (1,0) and (0,1), det is -1 and the tangent is e1, the
            // edge along which x grows. A triangle without area in texture space gives 0, which
            // must not be divided by.
            float det = ds2 * dt1 - dt2 * ds1;
            KVector3 tangent(0.0f, 0.0f, 0.0f);
            if (det != 0.0f)
                tangent = ((e1 * (-dt2) + e2 * dt1) / det).getNormalized();
            for (int k = 0; k < 3; k++)
            {
                const KVector3& n = normals[id[k]];
                // Taking away the part along n leaves the tangent perpendicular to a unit normal.
                // The result is assigned, not summed, so a shared vertex keeps that of its last
                // triangle.
                tangents[id[k]] = (tangent - n * n.dotProduct(tangent)).getNormalized();
            }
        }
    }
}
