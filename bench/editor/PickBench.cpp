// Picking in a scene of 1,000,000 triangles (ten stacked grids of 100,352 triangles, all crossed
// by the ray) through Editor::pickObject, against the limit: a plain float Moller-Trumbore loop
// over the same index and vertex arrays (every triangle tested, the ray carried into each grid's
// space). The ratio is pick time / limit time, the best of each measured in the same run; the
// goal, 0.05, is picking at least 20 times faster than looking at every triangle. The first pick,
// which builds each grid's triangle hierarchy, is reported apart (first_pick_ms).
#include <epoxy/gl.h>

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>

#include <benchmark/benchmark.h>

#include "Editor.h"

#include "KDisplay.h"
#include "KLevel.h"
#include "KMaterial.h"
#include "KMaths.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOEntity.h"
#include "KScene.h"
#include "KSubMesh.h"

#include <chrono>
#include <vector>

namespace
{
const int GRIDS = 10;
const int CELLS = 224; // 224 x 224 quads, two triangles each

class BenchWindow : public Fl_Gl_Window
{
public:
    BenchWindow() : Fl_Gl_Window(64, 64, "pick bench") { mode(FL_RGB | FL_DOUBLE | FL_DEPTH); }
    void draw() override { drawn = true; }
    bool drawn = false;
};

struct Bench
{
    Editor* editor = nullptr;
    KScene* scene = nullptr;
    std::vector<KMeshRef*> refs;
    KVector3 start = KVector3(0.3f, 0.2f, 1000.0f);
    KVector3 end = KVector3(0.3f, 0.2f, -1000.0f);

    static Bench* get()
    {
        static Bench* bench = nullptr;
        static bool tried = false;
        if (!tried)
        {
            tried = true;
            BenchWindow* window = new BenchWindow();
            if (!Fl::visual(FL_RGB))
                return nullptr;
            window->show();
            for (int i = 0; i < 200 && !window->drawn; ++i)
                Fl::wait(0.02);
            if (!window->drawn)
                return nullptr;
            window->make_current();
            bench = new Bench();
            bench->build();
        }
        return bench;
    }

    void build()
    {
        editor = Editor::getInstance();
        scene = editor->getLevel()->getCurrentScene();
        for (int g = 0; g < GRIDS; ++g)
        {
            KMeshRef* ref = KMeshRef::getNew(makeGrid(), "grid.mesh");
            refs.push_back(ref);
            KOEntity* entity = scene->addNewEntity(ref);
            entity->setPosition(KVector3(0.0f, 0.0f, -10.0f * g));
            entity->updateMatrix();
        }
    }

    // A grid 100 units wide in the plane z = 0, facing +Z and centred on the origin.
    static KMesh* makeGrid()
    {
        KMesh* mesh = KMesh::getNew();
        mesh->allocMaterials(1);
        KMaterial* material = mesh->addNewMaterial();
        KSubMesh* sub = mesh->allocSubMeshs(1);
        const int side = CELLS + 1;
        KVector3* vertices = sub->allocVertices(side * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                vertices[y * side + x] = KVector3(-50.0f + 100.0f * x / CELLS, -50.0f + 100.0f * y / CELLS, 0.0f);
        unsigned int count = CELLS * CELLS * 6;
        unsigned short* indices = (unsigned short*)sub->allocIndices(count, K_USHORT);
        unsigned int i = 0;
        for (int y = 0; y < CELLS; ++y)
            for (int x = 0; x < CELLS; ++x)
            {
                unsigned short a = (unsigned short)(y * side + x), b = (unsigned short)(a + 1);
                unsigned short c = (unsigned short)(a + side + 1), d = (unsigned short)(a + side);
                const unsigned short quad[6] = {a, b, c, a, c, d};
                for (unsigned short index : quad)
                    indices[i++] = index;
            }
        sub->allocDisplays(1);
        sub->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, count)->setMaterial(material);
        sub->getBoundingBox()->initFromPoints(vertices, side * side);
        mesh->updateBoundingBox();
        return mesh;
    }

    // One-sided float Moller-Trumbore: the parameter t in [0, 1] of the hit of origin + t * d.
    static bool mollerTrumbore(const KVector3& origin, const KVector3& d, const KVector3& a, const KVector3& b,
                               const KVector3& c, float* t)
    {
        KVector3 e1 = b - a, e2 = c - a;
        KVector3 p = d.crossProduct(e2);
        float det = e1.dotProduct(p);
        if (det <= 1e-12f)
            return false;
        float inverse = 1.0f / det;
        KVector3 s = origin - a;
        float u = s.dotProduct(p) * inverse;
        if (u < 0.0f || u > 1.0f)
            return false;
        KVector3 q = s.crossProduct(e1);
        float v = d.dotProduct(q) * inverse;
        if (v < 0.0f || u + v > 1.0f)
            return false;
        *t = e2.dotProduct(q) * inverse;
        return *t >= 0.0f && *t <= 1.0f;
    }

    // The limit: every triangle of every grid, nearest hit kept.
    bool bareLoop(float* nearest) const
    {
        bool hit = false;
        float best = 1e30f;
        const KVector3 d = end - start;
        for (unsigned int e = 0; e < scene->getEntitiesNumber(); ++e)
        {
            KOEntity* entity = scene->getEntityByIndex(e);
            KSubMesh* sub = entity->getMesh()->getSubMesh(0);
            const KVector3 origin = start - entity->getTransformedPosition();
            const unsigned short* indices = (const unsigned short*)sub->getIndices();
            const KVector3* vertices = sub->getVertices();
            for (unsigned int i = 0; i + 2 < sub->getIndicesSize(); i += 3)
            {
                float t;
                if (mollerTrumbore(origin, d, vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]],
                                   &t) &&
                    t < best)
                {
                    best = t;
                    hit = true;
                }
            }
        }
        *nearest = best * d.getLength();
        return hit;
    }
};

void BM_PickOneMillionTriangles(benchmark::State& state)
{
    Bench* bench = Bench::get();
    if (!bench)
    {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    double limit = 1e30;
    for (int i = 0; i < 20; ++i)
    {
        auto begin = std::chrono::steady_clock::now();
        float nearest = 0.0f;
        benchmark::DoNotOptimize(bench->bareLoop(&nearest));
        benchmark::DoNotOptimize(nearest);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (seconds < limit)
            limit = seconds;
    }
    // Google Benchmark may call this function more than once: the first pick of the run is kept.
    static double firstPick = -1.0;
    auto firstBegin = std::chrono::steady_clock::now();
    KObject3d* picked = bench->editor->pickObject(bench->scene, bench->start, bench->end, nullptr);
    if (firstPick < 0.0)
        firstPick = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstBegin).count();
    double best = 1e30;
    for (auto _ : state)
    {
        auto begin = std::chrono::steady_clock::now();
        picked = bench->editor->pickObject(bench->scene, bench->start, bench->end, nullptr);
        benchmark::DoNotOptimize(picked);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
        if (seconds < best)
            best = seconds;
    }
    if (picked != bench->scene->getEntityByIndex(0))
        state.SkipWithError("the top grid was not picked");
    state.counters["triangles"] = (double)GRIDS * CELLS * CELLS * 2;
    state.counters["limit_ms"] = limit * 1000.0;
    state.counters["ratio"] = best / limit;
    state.counters["goal"] = 0.05;
    state.counters["first_pick_ms"] = firstPick * 1000.0;
}
BENCHMARK(BM_PickOneMillionTriangles)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
}
