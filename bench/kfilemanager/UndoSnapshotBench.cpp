// An undo snapshot (the level writer run on the whole level) of a 10,000-object level, against
// the limit: writing the same bytes to a file with one fwrite. Both are timed in every iteration;
// the reported ratio is median(snapshot) / median(limit).
// Also the level reader (what every undo and redo costs) on the same file, against a bare
// pugixml parse of the same bytes; the goal of 3x is our own.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "KEngine.h"
#include "KLevel.h"
#include "KLevelFile.h"
#include "KOCamera.h"
#include "KOLight.h"
#include "KOText.h"
#include "KScene.h"
#include "KVector3.h"

#include <pugixml.hpp>

namespace {

using kbench::median;

constexpr int OBJECTS = 10000;

void fillLevel(KLevel* level)
{
    KScene* scene = level->addNewScene();
    scene->setName("Scene-1");
    for (int i = 0; i < OBJECTS; i++)
    {
        KObject3d* object = nullptr;
        switch (i % 3)
        {
        case 0: object = scene->addNewLight(); break;
        case 1: object = scene->addNewCamera(); break;
        default: object = scene->addNewText(nullptr); break;
        }
        object->setName(("Object" + std::to_string(i)).c_str());
        object->setPosition(KVector3(i * 0.5f, i * 0.25f, 1.0f));
        object->setEulerRotation(KVector3(10.0f, 20.0f, float(i % 360)));
    }
}


void BM_UndoSnapshot(benchmark::State& state)
{
    char dirTemplate[] = "/tmp/korvane-undo-bench-XXXXXX";
    std::string dir = mkdtemp(dirTemplate);
    std::string snapshot = dir + "/0.level";
    std::string plain = dir + "/plain.level";

    KLevel level;
    KEngine::getInstance()->setLevel(&level);
    fillLevel(&level);
    xmlLevelSave(&level, snapshot.c_str());
    std::ifstream in(snapshot, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();

    std::vector<double> snapshotTimes, limitTimes;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        // Snapshots are scratch files: the editor writes them without the disk sync.
        bool saved = xmlLevelSave(&level, snapshot.c_str(), false);
        auto t1 = std::chrono::steady_clock::now();
        FILE* file = std::fopen(plain.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        auto t2 = std::chrono::steady_clock::now();
        if (!saved)
            state.SkipWithError("the level could not be written");
        snapshotTimes.push_back(std::chrono::duration<double>(t1 - t0).count());
        limitTimes.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    double limit = median(limitTimes);
    state.counters["ratio"] = limit > 0.0 ? median(snapshotTimes) / limit : 0.0;
    state.counters["goal"] = 3.0;
    state.counters["limit_ms"] = limit * 1e3;
    state.counters["bytes"] = double(text.size());

    KEngine::getInstance()->setLevel(nullptr);
    unlink(snapshot.c_str());
    unlink(plain.c_str());
    rmdir(dir.c_str());
}

void BM_LevelLoad(benchmark::State& state)
{
    char dirTemplate[] = "/tmp/korvane-level-bench-XXXXXX";
    std::string dir = mkdtemp(dirTemplate);
    std::string path = dir + "/level.level";
    {
        KLevel source;
        KEngine::getInstance()->setLevel(&source);
        fillLevel(&source);
        xmlLevelSave(&source, path.c_str(), false);
        KEngine::getInstance()->setLevel(nullptr);
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();

    KLevel level;
    KEngine::getInstance()->setLevel(&level);
    std::vector<double> loadTimes, limitTimes;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        bool loaded = xmlLevelLoad(path.c_str(), &level, false);
        auto t1 = std::chrono::steady_clock::now();
        std::string copy = text;
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer_inplace(&copy[0], copy.size()));
        auto t2 = std::chrono::steady_clock::now();
        if (!loaded || level.getScenesNumber() != 1 || level.getSceneByIndex(0)->getObjectsNumber() != OBJECTS)
            state.SkipWithError("the level did not load");
        loadTimes.push_back(std::chrono::duration<double>(t1 - t0).count());
        limitTimes.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    double limit = median(limitTimes);
    state.counters["ratio"] = limit > 0.0 ? median(loadTimes) / limit : 0.0;
    state.counters["goal"] = 3.0;
    state.counters["limit_ms"] = limit * 1e3;

    KEngine::getInstance()->setLevel(nullptr);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

} // namespace

BENCHMARK(BM_LevelLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_UndoSnapshot)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
