// Publishing a generated 200 MB project (`korvane-editor --publish`'s own function, every step,
// the package written once and synced) against two limits measured in the same run on the same
// folder: copying it with `cp -r` followed by `sync` (goal: publishing within 1.5x of that), and
// archiving it with `tar c | zstd -1 -T1` (goal: publishing faster, ratio below 1). The project
// holds a level, XML meshes (converted to binary on the way in), textures, sounds and scripts,
// half of the bytes incompressible. The player is a small stand-in carrying the three fields, so
// the comparison is about the project's files (the real player's libraries are not copied).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "KPlayerPatch.h"
#include "KPublishCommandLine.h"
#include "KPublishPaths.h"

#include "KDisplay.h"
#include "KLevel.h"
#include "KLevelFile.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshFile.h"
#include "KScene.h"
#include "KSubMesh.h"
#include "KTools.h"
#include "ProjectInfo.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using kbench::median;
using kbench::seconds;

constexpr size_t kProjectBytes = 200u << 20;

void writeBytes(const std::string& path, const std::vector<char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        std::abort();
    std::fclose(file);
}

// An XML mesh of a strip of quads: about 100 bytes of text per vertex.
void writeMesh(const std::string& path, unsigned int quads)
{
    KMesh* mesh = KMesh::getNew();
    mesh->allocMaterials(1);
    mesh->addNewMaterial();
    KSubMesh* subMesh = mesh->allocSubMeshs(1);
    KVector3* vertices = subMesh->allocVertices(quads * 4);
    KVector3* normals = subMesh->allocNormals(quads * 4);
    unsigned int* indices = (unsigned int*)subMesh->allocIndices(quads * 6, K_UINT);
    for (unsigned int q = 0; q < quads; q++)
    {
        for (unsigned int c = 0; c < 4; c++)
        {
            vertices[q * 4 + c] = KVector3((float)q + (c & 1), (float)(c >> 1), 0.25f * (float)(q % 7));
            normals[q * 4 + c] = KVector3(0.0f, 0.0f, 1.0f);
        }
        const unsigned int corner[6] = {0, 1, 2, 2, 1, 3};
        for (unsigned int i = 0; i < 6; i++)
            indices[q * 6 + i] = q * 4 + corner[i];
    }
    subMesh->allocDisplays(1);
    subMesh->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, quads * 6)->setMaterial(mesh->getMaterial(0));
    *subMesh->getBoundingBox() = KBox3d(KVector3(0, 0, 0), KVector3((float)quads, 1, 2));
    *mesh->getBoundingBox() = *subMesh->getBoundingBox();
    if (!xmlMeshSave(path.c_str(), mesh))
        std::abort();
    mesh->destroy();
}

std::string fakePlayer()
{
    std::string bytes("stand-in player\n");
    for (int f = 0; f < KPlayerPatch::FIELDS_NUMBER; f++)
        bytes += KPlayerPatch::getPlaceholder((KPlayerPatch::Field)f) + std::string(1, '\0') + "between";
    return bytes;
}

size_t folderBytes(const std::string& folder)
{
    std::vector<std::string> names;
    readDirectory(folder.c_str(), &names, true, true);
    size_t total = 0;
    for (const std::string& name : names)
    {
        struct stat status;
        if (stat((folder + "/" + name).c_str(), &status) == 0)
            total += (size_t)status.st_size;
    }
    return total;
}

struct Project
{
    std::string root;   // scratch folder
    std::string dir;    // root/game: the project
    std::string editor; // root/editor: the stand-in player
    size_t bytes = 0;

    Project()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/korvane-publishbench-XXXXXX";
        root = mkdtemp(&pattern[0]);
        dir = root + "/game";
        editor = root + "/editor";
        for (const char* folder : {"levels", "maps", "meshs", "sounds", "scripts", "fonts", "shaders"})
            createDirectory((dir + "/" + folder).c_str(), true);
        createDirectory(editor.c_str());

        std::mt19937 random(7);
        std::vector<char> block;
        // Meshes: about 40 MB of XML converted to binary while publishing.
        for (int i = 0; i < 8; i++)
            writeMesh(dir + "/meshs/mesh" + std::to_string(i) + ".mesh", 6000);
        size_t target = kProjectBytes - folderBytes(dir);
        size_t written = 0;
        for (int i = 0; written < target; i++)
        {
            int kind = i % 5;
            size_t size = kind == 0 ? (4u << 20) : kind == 1 ? (1u << 20) : 2048 + random() % (64u << 10);
            size = std::min(size, target - written);
            block.resize(size);
            bool text = kind == 1 || kind == 3;
            for (size_t j = 0; j < size; j++)
                block[j] = text ? "function onSceneUpdate(o) rotate(o, {0, 0, 1}, 1) end\n"[j % 55] : (char)random();
            const char* folder = kind == 0 ? "maps" : kind == 2 ? "sounds" : "scripts";
            const char* extension = kind == 0 ? ".png" : kind == 2 ? ".ogg" : ".lua";
            writeBytes(dir + "/" + folder + "/file" + std::to_string(i) + extension, block);
            written += size;
        }
        // The project check before publishing reads every level: one real level with its scene.
        KLevel level;
        level.addNewScene()->setName("Scene-1");
        if (!xmlLevelSave(&level, (dir + "/levels/main.level").c_str()))
            std::abort();
        ProjectInfo info;
        info.renderer = "StandardRenderer";
        info.startLevel = dir + "/levels/main.level";
        info.write((dir + "/game.kproj").c_str());
        std::string player = fakePlayer();
        writeBytes(editor + "/" + KPublishPaths::PLAYER_NAME, std::vector<char>(player.begin(), player.end()));
        chmod((editor + "/" + KPublishPaths::PLAYER_NAME).c_str(), 0755);
        bytes = folderBytes(dir);
    }
    ~Project() { removeDirectory(root.c_str()); }
};

Project& project()
{
    static Project p;
    return p;
}

// Runs argv to its end; aborts when it fails.
void run(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
}

// publishFromCommandLine prints one line per step: kept out of the benchmark's own output.
bool publishQuietly(const Project& p)
{
    std::fflush(stdout);
    int kept = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    int status = publishFromCommandLine((p.dir + "/game.kproj").c_str(), p.editor.c_str());
    std::fflush(stdout);
    dup2(kept, STDOUT_FILENO);
    close(kept);
    return status == 0;
}

// Each iteration times limit (then cleaned up) and a publish of the same project, both on a
// synced disk; ratio = median publish / median limit.
template <typename Limit> void publishAgainst(benchmark::State& state, Limit&& limit, double goal)
{
    Project& p = project();
    std::vector<double> publishTimes, limitTimes;
    for (auto _ : state)
    {
        limitTimes.push_back(limit(p));
        run({"sync"});

        double published = seconds([&] {
            if (!publishQuietly(p))
                std::abort();
        });
        publishTimes.push_back(published);
        removeDirectory((p.dir + "/published").c_str());
        run({"sync"});
        state.SetIterationTime(published);
    }
    double limitSeconds = median(limitTimes);
    state.counters["ratio"] = limitSeconds > 0.0 ? median(publishTimes) / limitSeconds : 0.0;
    state.counters["goal"] = goal;
    state.counters["limit_ms"] = limitSeconds * 1e3;
    state.counters["project_MB"] = double(p.bytes) / (1 << 20);
}

void BM_PublishAgainstCopyAndSync(benchmark::State& state)
{
    publishAgainst(
        state,
        [](Project& p) {
            const std::string copy = p.root + "/copy";
            double time = seconds([&] {
                run({"cp", "-r", p.dir, copy});
                run({"sync"});
            });
            removeDirectory(copy.c_str());
            return time;
        },
        1.5);
}

void BM_PublishAgainstTarZstd(benchmark::State& state)
{
    publishAgainst(
        state,
        [](Project& p) {
            const std::string archive = p.root + "/game.tar.zst";
            double time = seconds([&] {
                run({"sh", "-c", "tar c -C \"$1\" . | zstd -1 -T1 -q -f -o \"$2\"", "sh", p.dir, archive});
            });
            std::remove(archive.c_str());
            return time;
        },
        1.0);
}
}

BENCHMARK(BM_PublishAgainstCopyAndSync)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PublishAgainstTarZstd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
