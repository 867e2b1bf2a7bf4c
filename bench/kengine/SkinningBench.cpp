// computeSkinning on a 50,000-vertex mesh with four bone influences per vertex (positions,
// normals and tangents), against the limit: a plain loop doing the same multiply-adds on the same
// input and output arrays, with the influences and skin matrices laid out flat. Both are timed
// in every iteration; the reported ratio is median(engine) / median(limit).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "KArmature.h"
#include "KMeshTools.h"
#include "KOBone.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KVector3.h"

namespace {

using kbench::median;
using kbench::seconds;

constexpr unsigned int VERTICES = 50000;
constexpr unsigned int LINKS = 4;
constexpr unsigned int BONES = 32;

// Holds one skinned mesh in two layouts: the armature and skin that computeSkinning reads, and
// flat arrays for the plain loop. The constructor fills both from the same draws, and both methods
// write to the same output arrays, so only the way the influences and matrices are reached
// differs.
struct SkinnedMesh
{
    KArmature armature;
    KSkinData skin;
    std::vector<KVector3> vertices, normals, tangents;
    std::vector<KVector3> outVertices, outNormals, outTangents;
    // The same influences and matrices, flat, for the limit loop.
    std::vector<unsigned short> ids;
    std::vector<float> weights;
    std::vector<float> matrices;

    SkinnedMesh()
        : vertices(VERTICES), normals(VERTICES), tangents(VERTICES), outVertices(VERTICES),
          outNormals(VERTICES), outTangents(VERTICES), ids(VERTICES * LINKS), weights(VERTICES * LINKS),
          matrices(BONES * 16)
    {
        // The fixed seed gives one build the same mesh on every run, so its ratios can be
        // compared.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);

        // A chain of bones, posed away from the rest pose.
        armature.allocBones(BONES);
        KOBone* previous = nullptr;
        for (unsigned int b = 0; b < BONES; b++)
        {
            KOBone* bone = armature.addNewBone();
            bone->setPosition(KVector3(0, 0, 1));
            if (previous)
                bone->linkTo(previous);
            previous = bone;
        }
        // The inverse pose has to be taken while the bones are still unrotated. Taken after the
        // rotations below, it would cancel them out and the skin matrices would no longer deform
        // the mesh.
        armature.constructBonesInversePoseMatrix();
        for (unsigned int b = 0; b < BONES; b++)
            armature.getBone(b)->setEulerRotation(KVector3(unit(random) * 30, unit(random) * 30, unit(random) * 30));
        armature.processBonesLinking();
        armature.updateBonesSkinMatrix();
        // The copy must follow updateBonesSkinMatrix, as later changes to the bones don't reach
        // it. Bone b fills the 16 floats from b * 16, so bone 2 starts at 32.
        for (unsigned int b = 0; b < BONES; b++)
            std::copy(armature.getBone(b)->getSkinMatrix()->entries,
                      armature.getBone(b)->getSkinMatrix()->entries + 16, &matrices[b * 16]);

        KSkinPoint* points = skin.allocPoints(VERTICES);
        for (unsigned int v = 0; v < VERTICES; v++)
        {
            // z runs from 0 to 32, the length of the chain of 32 bones set one unit apart.
            vertices[v] = KVector3(unit(random), unit(random), unit(random) * 16 + 16);
            normals[v] = KVector3(unit(random), unit(random), unit(random)).getNormalized();
            tangents[v] = KVector3(unit(random), unit(random), unit(random)).getNormalized();
            points[v].setVertexId(v);
            points[v].allocateBonesLinks(LINKS);
            float total = 0.0f;
            float w[LINKS];
            // Each raw weight lies between 0.5 and 2.5, so total is at least 2 and the division
            // below is well defined. It brings the four weights to a sum of 1.
            for (unsigned int k = 0; k < LINKS; k++)
                total += (w[k] = unit(random) + 1.5f);
            // base is 0 to 27, so the four consecutive ids reach at most 30 and stay below BONES.
            unsigned int base = (unsigned int)(random() % (BONES - LINKS));
            for (unsigned int k = 0; k < LINKS; k++)
            {
                unsigned short id = (unsigned short)(base + k);
                points[v].getBonesIds()[k] = id;
                points[v].getWeights()[k] = w[k] / total;
                ids[v * LINKS + k] = id;
                weights[v * LINKS + k] = w[k] / total;
            }
        }
    }

    void engine()
    {
        computeSkinning(&armature, &skin, vertices.data(), normals.data(), tangents.data(), outVertices.data(),
                        outNormals.data(), outTangents.data(), VERTICES);
    }

    void limit()
    {
        const float* m = matrices.data();
        for (unsigned int v = 0; v < VERTICES; v++)
        {
            const KVector3& p = vertices[v];
            const KVector3& n = normals[v];
            const KVector3& t = tangents[v];
            float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0, tx = 0, ty = 0, tz = 0;
            for (unsigned int k = 0; k < LINKS; k++)
            {
                // Matrices are stored by columns: b[0] to b[2] hold the first column and b[12] to
                // b[14] the translation.
                const float* b = m + ids[v * LINKS + k] * 16;
                float w = weights[v * LINKS + k];
                px += w * (b[0] * p.x + b[4] * p.y + b[8] * p.z + b[12]);
                py += w * (b[1] * p.x + b[5] * p.y + b[9] * p.z + b[13]);
                pz += w * (b[2] * p.x + b[6] * p.y + b[10] * p.z + b[14]);
                // Normals and tangents are directions, so the translation is left out. The blended
                // results are not normalized again.
                nx += w * (b[0] * n.x + b[4] * n.y + b[8] * n.z);
                ny += w * (b[1] * n.x + b[5] * n.y + b[9] * n.z);
                nz += w * (b[2] * n.x + b[6] * n.y + b[10] * n.z);
                tx += w * (b[0] * t.x + b[4] * t.y + b[8] * t.z);
                ty += w * (b[1] * t.x + b[5] * t.y + b[9] * t.z);
                tz += w * (b[2] * t.x + b[6] * t.y + b[10] * t.z);
            }
            outVertices[v] = KVector3(px, py, pz);
            outNormals[v] = KVector3(nx, ny, nz);
            outTangents[v] = KVector3(tx, ty, tz);
        }
    }
};



void BM_ComputeSkinning(benchmark::State& state)
{
    // Static, so the mesh is built once even if the library calls this function several times, and
    // the lambdas below can use it without a capture.
    static SkinnedMesh mesh;
    std::vector<double> engineTimes, limitTimes;
    for (auto _ : state)
    {
        double engine = seconds([] { mesh.engine(); });
        benchmark::DoNotOptimize(mesh.outVertices.data());
        // Forces the output writes to count as observed, so the compiler can't drop either loop's
        // work.
        benchmark::ClobberMemory();
        double limit = seconds([] { mesh.limit(); });
        benchmark::DoNotOptimize(mesh.outVertices.data());
        benchmark::ClobberMemory();
        engineTimes.push_back(engine);
        limitTimes.push_back(limit);
        // Only the engine's time is reported to the library, so the limit loop lengthens the run
        // without entering the benchmark's time.
        state.SetIterationTime(engine);
    }
    double limit = median(limitTimes);
    state.counters["ratio"] = limit > 0.0 ? median(engineTimes) / limit : 0.0;
    state.counters["goal"] = 1.5;
    state.counters["limit_ms"] = limit * 1e3;
    state.SetItemsProcessed(state.iterations() * VERTICES);
}

} // namespace

// MinTime adds up the manual times, so the real run lasts longer than one second.
BENCHMARK(BM_ComputeSkinning)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
