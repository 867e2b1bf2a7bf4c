// genguimeshes: writes the editor's 13 helper meshes (gizmo parts, picking shapes and icons) as
// XML mesh files into the directory given on the command line (data/gui/meshs of the source
// tree). Gizmo shapes are in the gizmo's own frame, where the gizmo matrix scales 1 unit to the
// gizmo size: arrows run along +Z from 0.3 to 0.9 with their tips beyond, circles have radius 1.
// Icon meshes are triangles whose edges i0-i1 and i1-i2 draw the icon; they are real triangles
// so that the camera icon can also be picked.
//
// Usage: genguimeshes <output directory>
#include "KMeshFile.h"

#include "KDisplay.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KSubMesh.h"
#include "KVector3.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const float PI = 3.14159265358979f;

struct Shape
{
    std::vector<KVector3> vertices;
    std::vector<unsigned short> indices;

    unsigned short add(const KVector3& v)
    {
        vertices.push_back(v);
        return (unsigned short)(vertices.size() - 1);
    }
    void triangle(unsigned short a, unsigned short b, unsigned short c)
    {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
    void quad(unsigned short a, unsigned short b, unsigned short c, unsigned short d)
    {
        triangle(a, b, c);
        triangle(a, c, d);
    }
};

bool save(const std::string& directory, const char* name, const Shape& shape)
{
    KMesh* mesh = KMesh::getNew();
    mesh->allocMaterials(1);
    KMaterial* material = mesh->addNewMaterial();
    KSubMesh* sub = mesh->allocSubMeshs(1);
    KVector3* vertices = sub->allocVertices((unsigned int)shape.vertices.size());
    for (size_t i = 0; i < shape.vertices.size(); ++i)
        vertices[i] = shape.vertices[i];
    unsigned short* indices = (unsigned short*)sub->allocIndices((unsigned int)shape.indices.size(), K_USHORT);
    for (size_t i = 0; i < shape.indices.size(); ++i)
        indices[i] = shape.indices[i];
    sub->allocDisplays(1);
    KDisplay* display = sub->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, (unsigned int)shape.indices.size());
    display->setMaterial(material);
    // Helpers are picked and drawn from every side.
    display->setCullMode(K_CULL_NONE);

    KBox3d box(shape.vertices[0], shape.vertices[0]);
    for (const KVector3& v : shape.vertices)
    {
        box.min = KVector3(std::fmin(box.min.x, v.x), std::fmin(box.min.y, v.y), std::fmin(box.min.z, v.z));
        box.max = KVector3(std::fmax(box.max.x, v.x), std::fmax(box.max.y, v.y), std::fmax(box.max.z, v.z));
    }
    *sub->getBoundingBox() = box;
    mesh->updateBoundingBox();

    std::string path = directory + "/" + name + ".mesh";
    bool ok = xmlMeshSave(path.c_str(), mesh);
    mesh->destroy();
    if (!ok)
        std::fprintf(stderr, "genguimeshes: could not write %s\n", path.c_str());
    return ok;
}

Shape sphere(float radius, int rings, int segments)
{
    Shape s;
    for (int r = 0; r <= rings; ++r)
    {
        float phi = PI * r / rings;
        for (int g = 0; g < segments; ++g)
        {
            float theta = 2.0f * PI * g / segments;
            s.add(KVector3(radius * std::sin(phi) * std::cos(theta), radius * std::sin(phi) * std::sin(theta),
                           radius * std::cos(phi)));
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int g = 0; g < segments; ++g)
        {
            unsigned short a = (unsigned short)(r * segments + g);
            unsigned short b = (unsigned short)(r * segments + (g + 1) % segments);
            unsigned short c = (unsigned short)((r + 1) * segments + (g + 1) % segments);
            unsigned short d = (unsigned short)((r + 1) * segments + g);
            s.quad(a, d, c, b);
        }
    return s;
}

// Along +Z from z 0 to height, base radius radius.
Shape cone(float radius, float height, int segments)
{
    Shape s;
    unsigned short tip = s.add(KVector3(0.0f, 0.0f, height));
    unsigned short centre = s.add(KVector3(0.0f, 0.0f, 0.0f));
    for (int g = 0; g < segments; ++g)
    {
        float theta = 2.0f * PI * g / segments;
        s.add(KVector3(radius * std::cos(theta), radius * std::sin(theta), 0.0f));
    }
    for (int g = 0; g < segments; ++g)
    {
        unsigned short a = (unsigned short)(2 + g);
        unsigned short b = (unsigned short)(2 + (g + 1) % segments);
        s.triangle(a, b, tip);
        s.triangle(b, a, centre);
    }
    return s;
}

Shape box(const KVector3& min, const KVector3& max)
{
    Shape s;
    for (int i = 0; i < 8; ++i)
        s.add(KVector3(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z));
    s.quad(0, 2, 3, 1);
    s.quad(4, 5, 7, 6);
    s.quad(0, 1, 5, 4);
    s.quad(2, 6, 7, 3);
    s.quad(0, 4, 6, 2);
    s.quad(1, 3, 7, 5);
    return s;
}

// A pick volume around one gizmo axis (0 X, 1 Y, 2 Z), from the shaft start to past the tip.
Shape axisVolume(int axis)
{
    const float w = 0.07f;
    KVector3 min(-w, -w, -w), max(w, w, w);
    float* minAxis = axis == 0 ? &min.x : axis == 1 ? &min.y : &min.z;
    float* maxAxis = axis == 0 ? &max.x : axis == 1 ? &max.y : &max.z;
    *minAxis = 0.3f;
    *maxAxis = 1.15f;
    return box(min, max);
}

// A thin torus of radius 1 around one axis, for picking the rotate gizmo's circles.
Shape ring(int axis)
{
    const int segments = 48;
    const int sides = 6;
    const float tube = 0.06f;
    Shape s;
    for (int g = 0; g < segments; ++g)
    {
        float theta = 2.0f * PI * g / segments;
        for (int k = 0; k < sides; ++k)
        {
            float phi = 2.0f * PI * k / sides;
            float radial = 1.0f + tube * std::cos(phi);
            float along = tube * std::sin(phi);
            float u = radial * std::cos(theta), v = radial * std::sin(theta);
            // The circle lies in the plane normal to its axis.
            if (axis == 0)
                s.add(KVector3(along, u, v));
            else if (axis == 1)
                s.add(KVector3(u, along, v));
            else
                s.add(KVector3(u, v, along));
        }
    }
    for (int g = 0; g < segments; ++g)
        for (int k = 0; k < sides; ++k)
        {
            int g1 = (g + 1) % segments, k1 = (k + 1) % sides;
            s.quad((unsigned short)(g * sides + k), (unsigned short)(g1 * sides + k),
                   (unsigned short)(g1 * sides + k1), (unsigned short)(g * sides + k1));
        }
    return s;
}

Shape plane()
{
    Shape s;
    s.add(KVector3(0.0f, 0.0f, 0.0f));
    s.add(KVector3(1.0f, 0.0f, 0.0f));
    s.add(KVector3(1.0f, 1.0f, 0.0f));
    s.add(KVector3(0.0f, 1.0f, 0.0f));
    s.quad(0, 1, 2, 3);
    return s;
}

// A sun in the XY plane: each triangle (ray tip, circle point, next circle point) draws one ray
// and one arc of the circle.
Shape lightIcon()
{
    const int rays = 12;
    Shape s;
    for (int g = 0; g < rays; ++g)
    {
        float theta = 2.0f * PI * g / rays;
        s.add(KVector3(std::cos(theta), std::sin(theta), 0.0f));
    }
    for (int g = 0; g < rays; ++g)
    {
        float theta = 2.0f * PI * g / rays;
        s.add(KVector3(2.0f * std::cos(theta), 2.0f * std::sin(theta), 0.0f));
    }
    for (int g = 0; g < rays; ++g)
        s.triangle((unsigned short)(rays + g), (unsigned short)g, (unsigned short)((g + 1) % rays));
    return s;
}

// A view pyramid looking along -Z with a roof marking its up side.
Shape cameraIcon()
{
    Shape s;
    unsigned short apex = s.add(KVector3(0.0f, 0.0f, 0.0f));
    unsigned short c0 = s.add(KVector3(-1.5f, -1.0f, -2.5f));
    unsigned short c1 = s.add(KVector3(1.5f, -1.0f, -2.5f));
    unsigned short c2 = s.add(KVector3(1.5f, 1.0f, -2.5f));
    unsigned short c3 = s.add(KVector3(-1.5f, 1.0f, -2.5f));
    unsigned short r0 = s.add(KVector3(-0.8f, 1.2f, -2.5f));
    unsigned short top = s.add(KVector3(0.0f, 1.9f, -2.5f));
    unsigned short r1 = s.add(KVector3(0.8f, 1.2f, -2.5f));
    s.triangle(apex, c0, c1);
    s.triangle(apex, c1, c2);
    s.triangle(apex, c2, c3);
    s.triangle(apex, c3, c0);
    s.triangle(r0, top, r1);
    return s;
}

// A loudspeaker in the XY plane.
Shape soundIcon()
{
    Shape s;
    unsigned short a = s.add(KVector3(-1.2f, -0.5f, 0.0f));
    unsigned short b = s.add(KVector3(-1.2f, 0.5f, 0.0f));
    unsigned short c = s.add(KVector3(-0.4f, 0.5f, 0.0f));
    unsigned short d = s.add(KVector3(0.6f, 1.3f, 0.0f));
    unsigned short e = s.add(KVector3(0.6f, -1.3f, 0.0f));
    unsigned short f = s.add(KVector3(-0.4f, -0.5f, 0.0f));
    unsigned short w0 = s.add(KVector3(1.0f, 0.6f, 0.0f));
    unsigned short w1 = s.add(KVector3(1.2f, 0.0f, 0.0f));
    unsigned short w2 = s.add(KVector3(1.0f, -0.6f, 0.0f));
    s.triangle(a, b, c);
    s.triangle(c, d, e);
    s.triangle(e, f, a);
    s.triangle(d, c, f);
    s.triangle(w0, w1, w2);
    return s;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: genguimeshes <output directory>\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = true;
    ok &= save(dir, "sphere", sphere(1.0f, 12, 24));
    ok &= save(dir, "cone", cone(0.06f, 0.2f, 16));
    ok &= save(dir, "box", box(KVector3(-0.05f, -0.05f, 0.0f), KVector3(0.05f, 0.05f, 0.1f)));
    ok &= save(dir, "plane", plane());
    ok &= save(dir, "x", axisVolume(0));
    ok &= save(dir, "y", axisVolume(1));
    ok &= save(dir, "z", axisVolume(2));
    ok &= save(dir, "xcircle", ring(0));
    ok &= save(dir, "ycircle", ring(1));
    ok &= save(dir, "zcircle", ring(2));
    ok &= save(dir, "light", lightIcon());
    ok &= save(dir, "camera", cameraIcon());
    ok &= save(dir, "sound", soundIcon());
    return ok ? 0 : 1;
}
