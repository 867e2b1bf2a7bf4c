// Opening a level of 100,000 entities sharing one mesh, all out of view: korvane-editor started on
// the project to its first drawn frame, against the limit: KorvanePlayer started on the same
// project to its first frame (load and one frame), goal 1.5x. Also the growth of the editor's
// open from 10,000 to 100,000 entities (goal 12x; the player's own growth is reported as
// limit_growth). Each start is a fresh process; both print "first frame drawn" after their first
// frame and the time from spawn to that line is measured (medians). The programs come from the
// build tree's bin/. Needs an X display: bench/run.sh runs it under Xvfb when there is none.
#include <benchmark/benchmark.h>

#include "BenchMeshes.h"
#include "BenchProcess.h"
#include "BenchSupport.h"

#include "KEngine.h"
#include "KLevel.h"
#include "KLevelFile.h"
#include "KMesh.h"
#include "KMeshFile.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KScene.h"
#include "KSubMesh.h"
#include "ProjectInfo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using kbench::median;
using kbench::selfDirectory;
using kbench::timeToFirstFrame;

struct Times
{
    double editor = -1.0, player = -1.0;
};

// A project in dir whose start level holds count entities of one cube mesh, far out of view.
std::string makeProject(const std::string& dir, unsigned int count)
{
    std::string name = "level" + std::to_string(count);
    mkdir((dir + "/meshs").c_str(), 0755);
    mkdir((dir + "/levels").c_str(), 0755);
    std::string meshPath = dir + "/meshs/cube.mesh";
    {
        KMesh* mesh = kbench::makeCubeMesh();
        xmlMeshSave(meshPath.c_str(), mesh);
        mesh->destroy();
    }
    std::string levelPath = dir + "/levels/" + name + ".level";
    {
        KLevel level;
        KEngine::getInstance()->setLevel(&level);
        KScene* scene = level.addNewScene();
        scene->setName("Scene-1");
        scene->addNewCamera()->setName("Camera");
        KMeshRef* cube = level.loadMesh(meshPath.c_str());
        for (unsigned int i = 0; i < count; i++)
        {
            KOEntity* entity = scene->addNewEntity(cube);
            entity->setName(("Entity" + std::to_string(i)).c_str());
            entity->setPosition(KVector3(50000.0f + (float)(i % 100) * 10.0f, (float)(i / 100 % 100) * 10.0f,
                                         (float)(i / 10000) * 10.0f));
        }
        xmlLevelSave(&level, levelPath.c_str(), false);
        KEngine::getInstance()->setLevel(nullptr);
    }
    ProjectInfo project;
    project.startLevel = levelPath;
    std::string projectPath = dir + "/" + name + ".kproj";
    project.write(projectPath.c_str());
    return projectPath;
}

Times measure(const std::string& dir, unsigned int count, int rounds)
{
    std::string bin = selfDirectory() + "/../bin";
    std::string project = makeProject(dir, count);
    std::vector<double> editor, player;
    for (int r = 0; r < rounds; r++)
    {
        double p = timeToFirstFrame({bin + "/KorvanePlayer", project, "640", "480", "0", "0", "--frames", "1"}, 300);
        double e = timeToFirstFrame({bin + "/korvane-editor", project}, 300);
        if (p < 0 || e < 0)
            return Times{};
        player.push_back(p);
        editor.push_back(e);
    }
    return Times{median(editor), median(player)};
}

// Both sizes measured once per run, shared by the benchmarks below.
struct Runs
{
    Times small, large;
    std::string error;
};

const Runs& runs()
{
    static Runs runs;
    static bool done = false;
    if (done)
        return runs;
    done = true;
    std::string bin = selfDirectory() + "/../bin";
    if (access((bin + "/korvane-editor").c_str(), X_OK) != 0 || access((bin + "/KorvanePlayer").c_str(), X_OK) != 0)
    {
        runs.error = "no korvane-editor and KorvanePlayer in " + bin;
        return runs;
    }
    // The killed editor leaves its undo directory behind: a temporary directory of our own
    // holds it and the projects, and goes afterwards.
    char tmpTemplate[] = "/tmp/korvane-levelopen-XXXXXX";
    const char* scratch = mkdtemp(tmpTemplate);
    if (!scratch)
    {
        runs.error = "no temporary directory";
        return runs;
    }
    std::string oldTmp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", scratch, 1);
    runs.small = measure(std::string(scratch), 10000, 5);
    runs.large = measure(std::string(scratch), 100000, 3);
    // KORVANE_BENCH_KEEP keeps the projects (for profiling the programs on them).
    std::error_code error;
    if (getenv("KORVANE_BENCH_KEEP"))
        fprintf(stderr, "projects kept in %s\n", scratch);
    else
        std::filesystem::remove_all(scratch, error);
    if (oldTmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", oldTmp.c_str(), 1);
    if (runs.small.editor < 0 || runs.large.editor < 0)
        runs.error = "a program did not draw its first frame";
    return runs;
}

void BM_EditorOpen100kAgainstPlayer(benchmark::State& state)
{
    const Runs& r = runs();
    if (!r.error.empty())
        return state.SkipWithError(r.error.c_str());
    for (auto _ : state)
        state.SetIterationTime(r.large.editor);
    state.counters["ratio"] = r.large.editor / r.large.player;
    state.counters["goal"] = 1.5;
    state.counters["limit_ms"] = r.large.player * 1e3;
}

void BM_EditorOpenGrowth10kTo100k(benchmark::State& state)
{
    const Runs& r = runs();
    if (!r.error.empty())
        return state.SkipWithError(r.error.c_str());
    for (auto _ : state)
        state.SetIterationTime(r.large.editor);
    state.counters["ratio"] = r.large.editor / r.small.editor;
    state.counters["goal"] = 12.0;
    state.counters["editor_10k_ms"] = r.small.editor * 1e3;
    state.counters["limit_growth"] = r.large.player / r.small.player;
}

} // namespace

BENCHMARK(BM_EditorOpen100kAgainstPlayer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EditorOpenGrowth10kTo100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
