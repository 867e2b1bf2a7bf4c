// K_loadBinMesh on a binary mesh of 100,000 vertices, normals and texture coordinates and 300,000
// 32-bit indices, against the limit: reading the same file's bytes into memory through the same
// file functions. Each iteration times both (in alternating order); the ratio is
// median(load) / median(read).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "KBinMeshLoader.h"
#include "KDisplay.h"
#include "KFileTools.h"
#include "KMesh.h"
#include "KSubMesh.h"

namespace {

using kbench::median;
using kbench::seconds;

// Writes a generated mesh to a temporary file once, then loads it repeatedly while also timing a
// plain read of the same bytes. writeMesh hands over the path, or an empty string when saving
// failed, which ends the benchmark before any timing. Each round uses a new mesh and a new byte
// buffer, so no round profits from memory the previous one allocated in them. The file stays until
// the loop is over.
constexpr unsigned int VERTICES = 100000;
constexpr unsigned int INDICES = 300000;

// The process id in the name keeps runs at the same time from sharing a file. The mesh is
// destroyed whether or not the save worked.
std::string writeMesh()
{
    std::string path = "/tmp/bench_binmesh_" + std::to_string(getpid()) + ".mesh";
    KMesh* mesh = KMesh::getNew();
    KSubMesh* subMesh = mesh->allocSubMeshs(1);
    KVector3* vertices = subMesh->allocVertices(VERTICES);
    KVector3* normals = subMesh->allocNormals(VERTICES);
    KVector2* uv = subMesh->allocTexCoords(VERTICES);
    for (unsigned int i = 0; i < VERTICES; i++)
    {
        vertices[i] = KVector3(i * 0.01f, (i % 317) * 0.1f, (i % 13) * 1.5f);
        normals[i] = KVector3(0.0f, 0.0f, 1.0f);
        // i / 100 is an integer division, so the coordinates form rows of 100: vertex 12345 gets u
        // 0.45 and v 0.123.
        uv[i] = KVector2((i % 100) / 100.0f, (i / 100) / 1000.0f);
    }
    subMesh->setMapChannelOffset(0, 0);
    unsigned int* indices = static_cast<unsigned int*>(subMesh->allocIndices(INDICES, K_UINT));
    // 7919 shares no factor with 100,000, so each block of 100,000 indices visits every vertex
    // once in scattered order; index 13 gives 102,947 % 100,000 = 2,947. The largest product,
    // about 2.38 billion, fits unsigned int but not a signed one.
    for (unsigned int i = 0; i < INDICES; i++)
        indices[i] = (i * 7919u) % VERTICES;
    subMesh->allocDisplays(1);
    subMesh->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, INDICES);
    bool saved = binMeshSave(path.c_str(), mesh);
    mesh->destroy();
    return saved ? path : std::string();
}

// Finds the size by seeking to the end, then rewinds and reads everything in one call. The path
// must name an existing file. Sizing the vector is part of the measured limit.
size_t readBytes(const std::string& path, std::vector<unsigned char>* bytes)
{
    KFile* file = K_fopen(path.c_str(), "rb");
    K_fseek(file, 0, SEEK_END);
    long size = K_ftell(file);
    K_fseek(file, 0, SEEK_SET);
    bytes->resize((size_t)size);
    size_t got = K_fread(bytes->data(), 1, bytes->size(), file);
    K_fclose(file);
    return got;
}



void BM_LoadBinMesh(benchmark::State& state)
{
    std::string path = writeMesh();
    if (path.empty())
    {
        state.SkipWithError("cannot write the mesh");
        return;
    }
    std::vector<double> loadTimes, limitTimes;
    for (auto _ : state)
    {
        KMesh* mesh = KMesh::getNew();
        std::vector<unsigned char> bytes;
        bool loaded = false;
        auto runLoad = [&] { loaded = K_loadBinMesh(path.c_str(), mesh); };
        auto runLimit = [&] { benchmark::DoNotOptimize(readBytes(path, &bytes)); };
        double load, limit;
        // Even rounds load first and odd rounds read first, so neither side always benefits from a
        // file cache the other has just warmed.
        if (loadTimes.size() % 2 == 0)
        {
            load = seconds(runLoad);
            limit = seconds(runLimit);
        }
        else
        {
            limit = seconds(runLimit);
            load = seconds(runLoad);
        }
        // Checked outside both timings. This path leaves the loop before the usual destroy, so it
        // releases the mesh itself, and the failed round adds no times.
        if (!loaded || mesh->getSubMeshsNumber() != 1)
        {
            state.SkipWithError("the mesh did not load");
            mesh->destroy();
            break;
        }
        mesh->destroy();
        loadTimes.push_back(load);
        limitTimes.push_back(limit);
        state.SetIterationTime(load);
    }
    remove(path.c_str());
    double limit = median(limitTimes);
    state.counters["ratio"] = limit > 0.0 ? median(loadTimes) / limit : 0.0;
    state.counters["goal"] = 2.0;
    state.counters["limit_ms"] = limit * 1e3;
    state.counters["load_ms"] = median(loadTimes) * 1e3;
}

} // namespace

BENCHMARK(BM_LoadBinMesh)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
