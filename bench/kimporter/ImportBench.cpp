// Import speed: a generated OBJ of 200,000 triangles through K_importAssimpMeshes (read,
// convert, write root.mesh into a scratch project, add the entity) and through assimpMeshLoad
// (read and convert in memory), each against the limit of assimp alone reading and
// post-processing the same file with the same flags. Goal 1.3x for the import.
// Each iteration times the entry and the limit; ratios are median over median.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "KAssimpMeshLoader.h"
#include "KEngine.h"
#include "KLevel.h"
#include "KMesh.h"
#include "KScene.h"
#include "KSubMesh.h"
#include "KSystemContext.h"
#include "KTools.h"

#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kbench::median;
using kbench::seconds;

constexpr unsigned int COLUMNS = 500;
constexpr unsigned int ROWS = 200; // 500 x 200 quads, two triangles each
constexpr unsigned int POST_PROCESS_FLAGS = 0x209A8B; // the importer's flags

class BenchSystemContext : public KSystemContext
{
public:
    explicit BenchSystemContext(const std::string& directory) : m_directory(directory) {}
    void getScreenSize(unsigned int* width, unsigned int* height) const override { *width = *height = 0; }
    void setCursorPosition(int, int) override {}
    void hideCursor() override {}
    void showCursor() override {}
    const char* getWorkingDirectory() const override { return m_directory.c_str(); }
    unsigned int getSystemTick() const override { return 0; }

private:
    std::string m_directory;
};

// A scratch project holding the generated grid.obj, removed at exit.
struct Project
{
    Project()
    {
        char pattern[] = "/tmp/korvane-bench-import-XXXXXX";
        directory = mkdtemp(pattern) ? pattern : "";
        source = directory + "/grid.obj";
        FILE* file = fopen(source.c_str(), "w");
        if (!file)
            return;
        for (unsigned int y = 0; y <= ROWS; y++)
            for (unsigned int x = 0; x <= COLUMNS; x++)
                fprintf(file, "v %u %u %f\n", x, y, 0.01f * (float)((x * 7 + y * 3) % 11));
        for (unsigned int y = 0; y < ROWS; y++)
            for (unsigned int x = 0; x < COLUMNS; x++)
            {
                unsigned int a = y * (COLUMNS + 1) + x + 1; // OBJ counts from 1
                unsigned int b = a + 1, c = a + COLUMNS + 1, d = c + 1;
                fprintf(file, "f %u %u %u\nf %u %u %u\n", a, b, d, a, d, c);
            }
        fclose(file);
    }
    ~Project() { removeDirectory(directory.c_str()); }
    std::string directory;
    std::string source;
};



double assimpAlone(const char* path)
{
    return seconds([&] {
        const aiScene* scene = aiImportFile(path, 0);
        if (scene)
            scene = aiApplyPostProcessing(scene, POST_PROCESS_FLAGS);
        benchmark::DoNotOptimize(scene);
        aiReleaseImport(scene);
    });
}

void report(benchmark::State& state, const std::vector<double>& entry, const std::vector<double>& limit, double goal)
{
    double l = median(limit);
    state.counters["ratio"] = l > 0.0 ? median(entry) / l : 0.0;
    state.counters["goal"] = goal;
    state.counters["limit_ms"] = l * 1e3;
}

void BM_ImportAgainstAssimpAlone(benchmark::State& state)
{
    static const Project project;
    BenchSystemContext system(project.directory);
    KLevel level;
    KEngine* engine = KEngine::getInstance();
    engine->setSystemContext(&system);
    engine->setLevel(&level);
    std::vector<double> entry, limit;
    for (auto _ : state)
    {
        level.clear();
        level.addNewScene();
        double t = seconds([&] { benchmark::DoNotOptimize(K_importAssimpMeshes(project.source.c_str())); });
        if (level.getCurrentScene()->getEntitiesNumber() != 1)
            state.SkipWithError("import failed");
        entry.push_back(t);
        limit.push_back(assimpAlone(project.source.c_str()));
        state.SetIterationTime(t);
    }
    engine->setLevel(nullptr);
    engine->setSystemContext(nullptr);
    report(state, entry, limit, 1.3);
}

void BM_LoadAgainstAssimpAlone(benchmark::State& state)
{
    static const Project project;
    KLevel level;
    KEngine::getInstance()->setLevel(&level);
    std::vector<double> entry, limit;
    unsigned int vertices = 0;
    for (auto _ : state)
    {
        KMesh* mesh = KMesh::getNew();
        double t = seconds([&] { benchmark::DoNotOptimize(assimpMeshLoad(project.source.c_str(), mesh)); });
        if (mesh->getSubMeshsNumber() != 1)
            state.SkipWithError("load failed");
        vertices = 0;
        for (unsigned int i = 0; i < mesh->getSubMeshsNumber(); i++)
            vertices += mesh->getSubMesh(i)->getVerticesSize();
        mesh->destroy();
        entry.push_back(t);
        limit.push_back(assimpAlone(project.source.c_str()));
        state.SetIterationTime(t);
    }
    KEngine::getInstance()->setLevel(nullptr);
    // The grid has 501 x 201 = 100,701 points: shared vertices keep the mesh near that.
    state.counters["vertices"] = vertices;
    report(state, entry, limit, 1.3);
}

} // namespace

BENCHMARK(BM_ImportAgainstAssimpAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LoadAgainstAssimpAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
