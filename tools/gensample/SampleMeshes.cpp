/*
 * Builds three shapes as plain vertex and index arrays and turns each into a mesh file. The
 * writers at the end fill a Geometry, pair it with a Surface and pass both to save, which copies
 * them into a new engine mesh with one material, one submesh and one triangle display, writes it
 * and destroys it. Nothing is kept between calls, so the writers do not depend on each other's
 * order.
 */
#include "SampleMeshes.h"

#include "KMeshFile.h"

#include "KDisplay.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KVector2.h"
#include "KVector3.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

namespace
{
// The three vertex arrays run in parallel and grow together through add, whose returned position
// is what goes into indices. Indices are 16 bits wide, so a shape can have at most 65536 vertices.
struct Geometry
{
    std::vector<KVector3> vertices;
    std::vector<KVector3> normals;
    std::vector<KVector2> texCoords;
    std::vector<unsigned short> indices;

    unsigned short add(const KVector3& v, const KVector3& n, const KVector2& uv)
    {
        vertices.push_back(v);
        normals.push_back(n);
        texCoords.push_back(uv);
        return (unsigned short)(vertices.size() - 1);
    }
    // Counter-clockwise seen from the front.
    void quad(unsigned short a, unsigned short b, unsigned short c, unsigned short d)
    {
        // The two triangles share the diagonal a-c and both keep the winding of the corners: 0, 1,
        // 2, 3 becomes 0 1 2 and 0 2 3.
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
};

struct Surface
{
    KVector3 diffuse;
    KVector3 specular;
    float shininess;
    // Null for an untextured shape: save then adds neither a texture nor a texture pass.
    KTextureRef* texture;
};

bool save(const std::string& path, const Geometry& g, const Surface& surface)
{
    KMesh* mesh = KMesh::getNew();
    KTexture* texture = nullptr;
    if (surface.texture)
    {
        mesh->allocTextures(1);
        texture = mesh->addNewTexture(surface.texture);
    }
    mesh->allocMaterials(1);
    KMaterial* material = mesh->addNewMaterial();
    material->setType(K_MATERIAL_STANDARD);
    material->setDiffuse(surface.diffuse);
    material->setSpecular(surface.specular);
    material->setShininess(surface.shininess);
    if (texture)
    {
        material->allocTexturesPass(1);
        material->addTexturePass(texture, K_TEX_COMBINE_MODULATE, 0);
    }

    KSubMesh* sub = mesh->allocSubMeshs(1);
    const unsigned int count = (unsigned int)g.vertices.size();
    KVector3* vertices = sub->allocVertices(count);
    KVector3* normals = sub->allocNormals(count);
    KVector2* texCoords = sub->allocTexCoords(count);
    for (unsigned int i = 0; i < count; ++i)
    {
        vertices[i] = g.vertices[i];
        normals[i] = g.normals[i];
        texCoords[i] = g.texCoords[i];
    }
    sub->setMapChannelOffset(0, 0);
    unsigned short* indices = (unsigned short*)sub->allocIndices((unsigned int)g.indices.size(), K_USHORT);
    for (size_t i = 0; i < g.indices.size(); ++i)
        indices[i] = g.indices[i];
    sub->allocDisplays(1);
    KDisplay* display = sub->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, (unsigned int)g.indices.size());
    display->setMaterial(material);

    // Starts at a real vertex, so the box stays tight for a shape that does not contain the
    // origin; g therefore must not be empty.
    KBox3d box(g.vertices[0], g.vertices[0]);
    for (const KVector3& v : g.vertices)
    {
        box.min = KVector3(std::fmin(box.min.x, v.x), std::fmin(box.min.y, v.y), std::fmin(box.min.z, v.z));
        box.max = KVector3(std::fmax(box.max.x, v.x), std::fmax(box.max.y, v.y), std::fmax(box.max.z, v.z));
    }
    *sub->getBoundingBox() = box;
    mesh->updateBoundingBox();

    bool ok = xmlMeshSave(path.c_str(), mesh);
    mesh->destroy();
    if (!ok)
        std::fprintf(stderr, "gensample: could not write %s\n", path.c_str());
    return ok;
}

KVector3 normalized(const KVector3& v)
{
    // The vector must not be zero, or the division yields no usable number. Edge midpoints of the
    // ball are far from zero because no edge joins opposite points.
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return KVector3(v.x / length, v.y / length, v.z / length);
}

// Rounds to 1/65536 so that the printed six decimals never sit on a rounding edge.
float snap(float value)
{
    // For example 0.70710678 scales to 46340.95, rounds to 46341 and comes back as about
    // 0.7071075.
    return std::nearbyint(value * 65536.0f) / 65536.0f;
}
}

bool writeGroundMesh(const std::string& path, KTextureRef* texture)
{
    Geometry g;
    // 240 units over 12 repeats makes one tile 20 units wide.
    const float half = 120.0f, repeat = 12.0f;
    const KVector3 up(0.0f, 0.0f, 1.0f);
    g.quad(g.add(KVector3(-half, -half, 0.0f), up, KVector2(0.0f, 0.0f)),
           g.add(KVector3(half, -half, 0.0f), up, KVector2(repeat, 0.0f)),
           g.add(KVector3(half, half, 0.0f), up, KVector2(repeat, repeat)),
           g.add(KVector3(-half, half, 0.0f), up, KVector2(0.0f, repeat)));
    return save(path, g, {KVector3(1.0f, 1.0f, 1.0f), KVector3(0.1f, 0.1f, 0.1f), 8.0f, texture});
}

bool writeCrateMesh(const std::string& path, KTextureRef* texture)
{
    Geometry g;
    // Each face: its normal and two edge directions (u, v) with normal = u x v.
    struct Face
    {
        KVector3 n, u, v;
    };
    // With u x v = n, the corner order used below runs counter-clockwise seen from outside. The
    // side faces take +Z as v, so the texture stands upright on them.
    const Face faces[6] = {
        {KVector3(1, 0, 0), KVector3(0, 1, 0), KVector3(0, 0, 1)},
        {KVector3(-1, 0, 0), KVector3(0, -1, 0), KVector3(0, 0, 1)},
        {KVector3(0, 1, 0), KVector3(-1, 0, 0), KVector3(0, 0, 1)},
        {KVector3(0, -1, 0), KVector3(1, 0, 0), KVector3(0, 0, 1)},
        {KVector3(0, 0, 1), KVector3(1, 0, 0), KVector3(0, 1, 0)},
        {KVector3(0, 0, -1), KVector3(-1, 0, 0), KVector3(0, 1, 0)},
    };
    const KVector3 centre(0.0f, 0.0f, 5.0f);
    for (const Face& f : faces)
    {
        auto corner = [&](float a, float b) {
            return centre + f.n * 5.0f + f.u * (a * 5.0f) + f.v * (b * 5.0f);
        };
        // Corners are not shared between faces, since their normals differ: 24 vertices and 36
        // indices in all.
        g.quad(g.add(corner(-1, -1), f.n, KVector2(0, 0)), g.add(corner(1, -1), f.n, KVector2(1, 0)),
               g.add(corner(1, 1), f.n, KVector2(1, 1)), g.add(corner(-1, 1), f.n, KVector2(0, 1)));
    }
    return save(path, g, {KVector3(1.0f, 1.0f, 1.0f), KVector3(0.2f, 0.2f, 0.2f), 16.0f, texture});
}

bool writeBallMesh(const std::string& path)
{
    // Octahedron faces, each split twice into four.
    std::vector<KVector3> triangles = {
        KVector3(1, 0, 0),  KVector3(0, 1, 0),  KVector3(0, 0, 1),  KVector3(0, 1, 0),  KVector3(-1, 0, 0),
        KVector3(0, 0, 1),  KVector3(-1, 0, 0), KVector3(0, -1, 0), KVector3(0, 0, 1),  KVector3(0, -1, 0),
        KVector3(1, 0, 0),  KVector3(0, 0, 1),  KVector3(0, 1, 0),  KVector3(1, 0, 0),  KVector3(0, 0, -1),
        KVector3(-1, 0, 0), KVector3(0, 1, 0),  KVector3(0, 0, -1), KVector3(0, -1, 0), KVector3(-1, 0, 0),
        KVector3(0, 0, -1), KVector3(1, 0, 0),  KVector3(0, -1, 0), KVector3(0, 0, -1),
    };
    // Each pass makes four triangles of one: 8, then 32, then 128.
    for (int level = 0; level < 2; ++level)
    {
        std::vector<KVector3> split;
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const KVector3 a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            // The midpoint of a straight edge lies inside the sphere; normalizing pushes it out to
            // radius 1 before the next pass.
            const KVector3 ab = normalized((a + b) * 0.5f), bc = normalized((b + c) * 0.5f),
                           ca = normalized((c + a) * 0.5f);
            split.insert(split.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
        }
        triangles.swap(split);
    }

    // Corners shared between triangles become one vertex.
    Geometry g;
    // Turns 384 triangle corners into 66 vertices.
    std::map<std::tuple<float, float, float>, unsigned short> shared;
    for (const KVector3& p : triangles)
    {
        // Snapping comes before the lookup because the map compares floats exactly. On a unit
        // sphere the point is also its own normal; scaled by 5 it becomes the position.
        const KVector3 n(snap(p.x), snap(p.y), snap(p.z));
        auto found = shared.find(std::make_tuple(n.x, n.y, n.z));
        if (found == shared.end())
            found = shared.emplace(std::make_tuple(n.x, n.y, n.z), g.add(n * 5.0f, n, KVector2(0, 0))).first;
        g.indices.push_back(found->second);
    }
    return save(path, g, {KVector3(0.2f, 0.45f, 0.9f), KVector3(0.8f, 0.8f, 0.8f), 64.0f, nullptr});
}
