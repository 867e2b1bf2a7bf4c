// One frame of KScene::update on a running scene of 100,000 entities sharing one mesh (nothing is
// drawn: the frame is the scene's own work), against the limit: a bare loop computing the 100,000
// world matrices from the same positions, rotations and scales into a plain array (goal 3x).
// Also the growth of that frame from 10,000 to 100,000 entities (goal 12x: linear with slack);
// the limit's own growth is reported beside it (limit_growth). Ratios are median over median.
#include <benchmark/benchmark.h>

#include "BenchMeshes.h"
#include "BenchSupport.h"

#include "KEngine.h"
#include "KMatrix4x4.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOEntity.h"
#include "KScene.h"
#include "KSubMesh.h"

#include <vector>

namespace {

using kbench::median;
using kbench::seconds;

struct Frames
{
    double update = 0.0, limit = 0.0;
};

// A cube mesh shared by every entity.
KMeshRef* makeCube()
{
    return KMeshRef::getNew(kbench::makeCubeMesh(), "cube.mesh");
}

// Median frame of the scene and of the bare loop for count entities.
Frames measure(unsigned int count, int rounds)
{
    KMeshRef* cube = makeCube();
    std::vector<KVector3> positions(count), scales(count);
    std::vector<KQuaternion> rotations(count);
    Frames frames;
    {
        KScene scene;
        for (unsigned int i = 0; i < count; i++)
        {
            KOEntity* entity = scene.addNewEntity(cube);
            positions[i] = KVector3(50000.0f + (float)(i % 100) * 10.0f, (float)(i / 100 % 100) * 10.0f, (float)(i / 10000) * 10.0f);
            rotations[i].setFromAngles(KVector3((float)(i % 360), 10.0f, 20.0f));
            scales[i] = KVector3(1.0f + (float)(i % 3), 1.0f, 2.0f);
            entity->setPosition(positions[i]);
            entity->setRotation(rotations[i]);
            entity->setScale(scales[i]);
        }
        scene.begin();
        std::vector<KMatrix4x4> matrices(count);
        std::vector<double> updates, limits;
        for (int r = 0; r < rounds; r++)
        {
            updates.push_back(seconds([&] { scene.update(); }));
            limits.push_back(seconds([&] {
                for (unsigned int i = 0; i < count; i++)
                {
                    // T x R x S, as any scene must compute per object.
                    KMatrix4x4 m = rotations[i].getMatrix();
                    for (int column = 0; column < 3; column++)
                    {
                        const float s = column == 0 ? scales[i].x : (column == 1 ? scales[i].y : scales[i].z);
                        for (int row = 0; row < 3; row++)
                            m.entries[column * 4 + row] *= s;
                    }
                    m.entries[12] = positions[i].x;
                    m.entries[13] = positions[i].y;
                    m.entries[14] = positions[i].z;
                    matrices[i] = m;
                }
                benchmark::DoNotOptimize(matrices.data());
            }));
        }
        scene.end();
        frames.update = median(updates);
        frames.limit = median(limits);
    }
    cube->destroy();
    return frames;
}

void BM_SceneUpdate100kAgainstBareMatrices(benchmark::State& state)
{
    Frames frames;
    for (auto _ : state)
    {
        frames = measure(100000, 15);
        state.SetIterationTime(frames.update);
    }
    state.counters["ratio"] = frames.limit > 0.0 ? frames.update / frames.limit : 0.0;
    state.counters["goal"] = 3.0;
    state.counters["limit_ms"] = frames.limit * 1e3;
}

void BM_SceneUpdateGrowth10kTo100k(benchmark::State& state)
{
    Frames small, large;
    for (auto _ : state)
    {
        small = measure(10000, 31);
        large = measure(100000, 15);
        state.SetIterationTime(large.update);
    }
    state.counters["ratio"] = small.update > 0.0 ? large.update / small.update : 0.0;
    state.counters["goal"] = 12.0;
    state.counters["limit_growth"] = small.limit > 0.0 ? large.limit / small.limit : 0.0;
}

} // namespace

BENCHMARK(BM_SceneUpdate100kAgainstBareMatrices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SceneUpdateGrowth10kTo100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
