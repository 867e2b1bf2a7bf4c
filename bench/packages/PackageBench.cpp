// Packing and reading a tree of mixed files through the package library, against the limit of
// the disk: copying the same tree file by file (what cp -r does), and reading the loose files.
// The tree is 64 MB (a size the bench builds in seconds) of 320 files: text, incompressible
// binary and many small files. Both sides are timed in every iteration; the reported ratio is
// median(package) / median(limit).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "KFile.h"
#include "KFileTools.h"
#include "KNpkPackage.h"
#include "KPackageManagerNPK.h"
#include "KPackageSettings.h"
#include "KTools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kbench::median;

// Generates one scratch tree of files and times two package operations on it: packing it against
// copying it, and reading it through the package against reading the loose files. Both benchmarks
// share the tree, which is built on first use and removed at exit. The relative names it records
// serve as disk paths below the root and as entry names in the package, so packing and reading
// must use the same list. Setup and cleanup stay outside the measured spans.
constexpr size_t kTreeBytes = 64u << 20;

struct Tree
{
    std::string root;      // scratch directory holding everything
    std::string source;    // root/tree
    std::vector<std::string> names; // relative to root, "tree/..."
    size_t bytes = 0;

    // The fixed seed gives the same sizes and contents on every run. Files are added until the
    // byte count reaches the target.
    Tree()
    {
        char pattern[] = "/tmp/korvane-npkbench-XXXXXX";
        root = mkdtemp(pattern);
        source = root + "/tree";
        std::mt19937 random(11);
        std::vector<char> block;
        const char* folders[] = {"maps", "meshs", "sounds", "levels", "scripts"};
        for (int i = 0; bytes < kTreeBytes; i++)
        {
            size_t size;
            int kind = i % 4;
            if (kind == 0)
                size = 1u << 20;                   // large binary
            else if (kind == 1)
                size = 256u << 10;                 // medium text
            else
                size = 512 + random() % (16u << 10); // small files
            // Cuts the last file to what is left, so the total lands exactly on 67,108,864 bytes
            // and the loop ends.
            size = std::min(size, kTreeBytes - bytes);
            block.resize(size);
            if (kind == 1)
            {
                // A short repeated pattern compresses well, unlike the random bytes of the other
                // kinds.
                for (size_t j = 0; j < size; j++)
                    block[j] = "<vertex x=\"0.125\" y=\"1.5\"/>\n"[j % 29];
            }
            else
            {
                for (size_t j = 0; j < size; j++)
                    block[j] = static_cast<char>(random());
            }
            // Kinds repeat every 4 files and folders every 5, so over 20 files each folder gets
            // each kind. File 7 is a small one named tree/sounds/file7.dat.
            std::string name = std::string("tree/") + folders[i % 5] + "/file" + std::to_string(i) + ".dat";
            std::string path = root + "/" + name;
            createDirectory(getRepertory(path).c_str(), true);
            FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(block.data(), 1, block.size(), f);
            std::fclose(f);
            names.push_back(name);
            bytes += size;
        }
    }
    // Takes the whole root, including copies or packages left there by the benchmarks.
    ~Tree() { removeDirectory(root.c_str()); }
};

Tree& tree()
{
    static Tree t;
    return t;
}

// Measures up to the moment of the call, so it has to come right after the timed work and before
// any cleanup.
double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}


// Copies in pieces of 64 KB until fread returns 0. Making the target folder is done for each file
// and counts towards the limit.
void copyTree(const Tree& t, const std::string& dest)
{
    std::vector<char> buffer(1u << 16);
    for (const std::string& name : t.names)
    {
        std::string to = dest + "/" + name;
        createDirectory(getRepertory(to).c_str(), true);
        FILE* in = std::fopen((t.root + "/" + name).c_str(), "rb");
        FILE* out = std::fopen(to.c_str(), "wb");
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
            std::fwrite(buffer.data(), 1, n, out);
        std::fclose(in);
        std::fclose(out);
    }
}

// Each file is stored under its relative name, the one BM_ReadThroughHook later opens. A failed
// save aborts the program, since a time for it would mean nothing.
void packTree(const Tree& t, const std::string& packagePath)
{
    KPackageSettings settings = KPackageSettings::defaults();
    KNpkPackage package(settings);
    for (const std::string& name : t.names)
        package.addFile((t.root + "/" + name).c_str(), name.c_str());
    if (package.save(packagePath.c_str(), true) != 1)
        std::abort();
}

void BM_PackTree(benchmark::State& state)
{
    Tree& t = tree();
    std::vector<double> packTimes, limitTimes;
    for (auto _ : state)
    {
        std::string copyDest = t.root + "/copy";
        auto start = std::chrono::steady_clock::now();
        copyTree(t, copyDest);
        limitTimes.push_back(seconds(start));
        // Removed after the copy time is stored and before the clock restarts, so the deletion is
        // not measured and the next round copies into an empty place again.
        removeDirectory(copyDest.c_str());

        start = std::chrono::steady_clock::now();
        packTree(t, t.root + "/packed.npk");
        double packed = seconds(start);
        packTimes.push_back(packed);
        std::remove((t.root + "/packed.npk").c_str());
        state.SetIterationTime(packed);
    }
    double limit = median(limitTimes);
    state.counters["ratio"] = limit > 0.0 ? median(packTimes) / limit : 0.0;
    state.counters["goal"] = 1.5;
    state.counters["limit_ms"] = limit * 1e3;
    state.counters["tree_MB"] = double(t.bytes) / (1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.bytes));
}

// The package is written and loaded once, ahead of the loop, so the timings cover only opening,
// reading and closing the files.
void BM_ReadThroughHook(benchmark::State& state)
{
    Tree& t = tree();
    const std::string packagePath = t.root + "/read.npk";
    packTree(t, packagePath);
    KPackageManagerNPK manager(KPackageSettings::defaults());
    manager.init();
    if (!manager.loadPackage(packagePath.c_str()))
        std::abort();
    // Twice the size of the largest file, 1 MB, so a single read call takes any file whole.
    std::vector<char> buffer(2u << 20);
    std::vector<double> hookTimes, limitTimes;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        size_t total = 0;
        for (const std::string& name : t.names)
        {
            FILE* f = std::fopen((t.root + "/" + name).c_str(), "rb");
            total += std::fread(buffer.data(), 1, buffer.size(), f);
            std::fclose(f);
        }
        limitTimes.push_back(seconds(start));

        start = std::chrono::steady_clock::now();
        size_t hooked = 0;
        for (const std::string& name : t.names)
        {
            // The relative entity name: with no system context the hook takes it as it is.
            KFile* f = K_fopen(name.c_str(), "rb");
            hooked += K_fread(buffer.data(), 1, buffer.size(), f);
            K_fclose(f);
        }
        double read = seconds(start);
        hookTimes.push_back(read);
        state.SetIterationTime(read);
        // Compares the total byte counts of both passes, not the contents, and does so after the
        // timing.
        if (hooked != total)
            state.SkipWithError("the package and the loose files differ in size");
    }
    // The manager lets go of the package before its file is deleted.
    manager.cleanup();
    std::remove(packagePath.c_str());
    double limit = median(limitTimes);
    state.counters["ratio"] = limit > 0.0 ? median(hookTimes) / limit : 0.0;
    state.counters["goal"] = 1.5;
    state.counters["limit_ms"] = limit * 1e3;
    state.counters["tree_MB"] = double(t.bytes) / (1 << 20);
    // The tree's size times the iterations gives throughput in the file contents' bytes, whatever
    // size the package has on disk.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.bytes));
}

} // namespace

BENCHMARK(BM_PackTree)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadThroughHook)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
