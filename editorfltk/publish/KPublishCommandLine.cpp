/*
 * Runs a whole publish from the command line and turns its outcome into an exit status.
 * publishFromCommandLine resolves the project path, points KPublishPaths at the directory holding
 * the player, and lets an EngineWiring object replace the engine's global state for as long as the
 * publisher runs, with printStep as its listener. The engine and the system directory are put back
 * before anything else happens. Only then, and only after a success, does verifyFromCommandLine
 * play the result, under a system context of its own.
 */
#include "KPublishCommandLine.h"

#include "KPublishPaths.h"
#include "KPublishSystemContext.h"
#include "KPublisher.h"
#include "KPublishVerifier.h"

#include "EditorWindowState.h"

#include "KAnimFile.h"
#include "KBinAnimLoader.h"
#include "KBinMeshLoader.h"
#include "KEngine.h"
#include "KImageLoader.h"
#include "KLevel.h"
#include "KMeshFile.h"
#include "KPackageManagerNPK.h"
#include "KTools.h"

#if __has_include("KAssimpMeshLoader.h")
#include "KAssimpMeshLoader.h"
// Defined only where the header is available, so that the code also builds without Assimp; the
// wiring then registers just the XML and binary mesh loaders.
#define KORVANE_PUBLISH_WITH_ASSIMP 1
#endif

#include <climits>
#include <clocale>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
std::string absoluteProjectPath(const char* projectFile)
{
    char resolved[PATH_MAX];
    // realpath needs an existing file. When it fails, the path is still made absolute from the
    // current directory, so that later messages and folder names do not depend on where the
    // program was started.
    if (realpath(projectFile, resolved))
        return resolved;
    if (projectFile[0] == '/')
        return projectFile;
    char current[PATH_MAX];
    if (!getcwd(current, sizeof(current)))
        return projectFile;
    return getGlobalFilename(std::string(current) + "/", projectFile);
}

// The engine state the publish run replaces, put back by the destructor.
class EngineWiring
{
public:
    // Saves first, then replaces. The system context, package manager and level are kept as
    // pointers, because the engine is simply pointed at other objects. The loaders are kept as
    // copies, because the engine's own loader objects are emptied and refilled in place.
    explicit EngineWiring(const std::string& projectDirectory) : m_system(projectDirectory)
    {
        KEngine* engine = KEngine::getInstance();
        m_keptSystem = engine->getSystemContext();
        m_keptPackageManager = engine->getPackageManager();
        m_keptLevel = engine->getLevel();
        m_keptImages = *engine->getImageLoader();
        m_keptMeshes = *engine->getMeshLoader();
        m_keptArmatureAnims = *engine->getArmatureAnimLoader();
        m_keptTexturesAnims = *engine->getTexturesAnimLoader();
        m_keptMaterialsAnims = *engine->getMaterialsAnimLoader();

        // From here the engine points at members of this object, so the object must outlive every
        // use of the engine during the run.
        engine->setSystemContext(&m_system);
        engine->setPackageManager(&m_packageManager);
        engine->setLevel(&m_level);
        // The publish steps load meshes (with their textures) and animations only.
        engine->getImageLoader()->clear();
        engine->getImageLoader()->addLoader(K_loadImage);
        engine->getMeshLoader()->clear();
        engine->getMeshLoader()->addLoader(xmlMeshLoadEntry);
        engine->getMeshLoader()->addLoader(K_loadBinMesh);
#ifdef KORVANE_PUBLISH_WITH_ASSIMP
        engine->getMeshLoader()->addLoader(assimpMeshLoad);
#endif
        engine->getArmatureAnimLoader()->clear();
        engine->getArmatureAnimLoader()->addLoader(xmlArmatureAnimLoad);
        engine->getArmatureAnimLoader()->addLoader(binArmatureAnimLoad);
        engine->getTexturesAnimLoader()->clear();
        engine->getTexturesAnimLoader()->addLoader(xmlTexturesAnimLoad);
        engine->getTexturesAnimLoader()->addLoader(binTexturesAnimLoad);
        engine->getMaterialsAnimLoader()->clear();
        engine->getMaterialsAnimLoader()->addLoader(xmlMaterialsAnimLoad);
        engine->getMaterialsAnimLoader()->addLoader(binMaterialsAnimLoad);
    }

    // The level is cleared while the temporary context and package manager are still in place. The
    // engine's pointers must go back here, in the body, because the members they refer to are
    // destroyed right after it.
    ~EngineWiring()
    {
        KEngine* engine = KEngine::getInstance();
        m_level.clear();
        engine->setSystemContext(m_keptSystem);
        engine->setPackageManager(m_keptPackageManager);
        engine->setLevel(m_keptLevel);
        *engine->getImageLoader() = m_keptImages;
        *engine->getMeshLoader() = m_keptMeshes;
        *engine->getArmatureAnimLoader() = m_keptArmatureAnims;
        *engine->getTexturesAnimLoader() = m_keptTexturesAnims;
        *engine->getMaterialsAnimLoader() = m_keptMaterialsAnims;
    }

    // A copy would restore the engine a second time when destroyed, and the engine would still
    // point at the members of the first object.
    EngineWiring(const EngineWiring&) = delete;
    EngineWiring& operator=(const EngineWiring&) = delete;

private:
    KPublishSystemContext m_system;
    KPackageManagerNPK m_packageManager;
    KLevel m_level;
    KSystemContext* m_keptSystem;
    KPackageManager* m_keptPackageManager;
    KLevel* m_keptLevel;
    KDataLoader m_keptImages;
    KDataLoader m_keptMeshes;
    KDataLoader m_keptArmatureAnims;
    KDataLoader m_keptTexturesAnims;
    KDataLoader m_keptMaterialsAnims;
};

std::string byteCount(uint64_t bytes)
{
    char text[64];
    // Each unit starts at ten of its own size, so small values keep their exact count: 10239 gives
    // "10239 bytes", 10240 gives "10.0 KiB" and 12800 gives "12.5 KiB".
    if (bytes < 10 * 1024)
        std::snprintf(text, sizeof(text), "%llu bytes", (unsigned long long)bytes);
    else if (bytes < 10 * 1024 * 1024)
        std::snprintf(text, sizeof(text), "%.1f KiB", bytes / 1024.0);
    else
        std::snprintf(text, sizeof(text), "%.1f MiB", bytes / (1024.0 * 1024.0));
    return text;
}

// One line per step once it has ended: "mapsPackage: 3 files, 12.5 KiB".
void printStep(const KPublishProgress& progress)
{
    // The listener is also called for each file a step handles; those calls are dropped here. A
    // step that did one file of 2048 bytes prints "1 file, 2048 bytes" after its name. A failed
    // step gets only a short line, as the publisher's message follows on standard error.
    if (!progress.finished)
        return;
    if (!progress.succeeded)
        std::printf("%s: failed\n", progress.step.c_str());
    else
        std::printf("%s: %llu file%s, %s\n", progress.step.c_str(), (unsigned long long)progress.filesDone,
                    progress.filesDone == 1 ? "" : "s", byteCount(progress.bytesDone).c_str());
    std::fflush(stdout);
}
}

namespace
{
// Plays a copy of the published game over every level: one line per problem on standard error.
int verifyFromCommandLine(const std::string& project)
{
    std::printf("Verifying the published game\n");
    std::fflush(stdout);
    std::vector<KPublishVerifier::Problem> problems;
    std::string error;
    // Set inside the block below and read after it, so that the temporary context is gone before
    // any result is printed.
    bool verified;
    {
        // The paths of the published game are those of the project directory.
        KPublishSystemContext system(getRepertory(project));
        KEngine* engine = KEngine::getInstance();
        KSystemContext* kept = engine->getSystemContext();
        engine->setSystemContext(&system);
        verified = KPublishVerifier::verify(project.c_str(), &problems, &error);
        // The context must be put back before the block ends, since system is destroyed there and
        // the engine would keep a dangling pointer.
        engine->setSystemContext(kept);
    }
    // Two outcomes are kept apart here: false means the verification itself could not be carried
    // out, while a completed one may still have filled problems. Both give exit status 1.
    if (!verified)
    {
        std::fprintf(stderr, "Could not verify the published game: %s\n", error.c_str());
        return 1;
    }
    for (const KPublishVerifier::Problem& problem : problems)
        std::fprintf(stderr, "%s\n", problem.message.c_str());
    if (!problems.empty())
    {
        std::fprintf(stderr, "Verification failed: %zu problem%s\n", problems.size(), problems.size() == 1 ? "" : "s");
        return 1;
    }
    std::printf("Verified: the published game loads every file of every level\n");
    std::fflush(stdout);
    return 0;
}
}

int publishFromCommandLine(const char* projectFile, const char* editorDirectory, bool verify)
{
    if (!projectFile || !projectFile[0])
    {
        std::fprintf(stderr, "Usage: korvane-editor --publish path/to/game.kproj\n");
        return 2;
    }
    // Fixes the decimal point as '.', so that numbers read and written through the C library do
    // not follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    // Converting meshes parses one large XML document after another: keep the freed memory for the
    // next one instead of handing it back to the system and faulting it in again (about a third of
    // the conversion time). This process ends after publishing, so nothing is held for long.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);

    std::string project = absoluteProjectPath(projectFile);
    std::string systemDirectory = editorDirectory ? std::string(editorDirectory) : EditorWindowState::getExecutableDirectory();
    // The system directory is shared by everything that uses KPublishPaths, so the earlier value
    // is kept and set again once the publisher has returned.
    std::string keptSystemDirectory = KPublishPaths::getSystemDirectory();
    KPublishPaths::setSystemDirectory(systemDirectory);

    std::printf("Publishing %s\n", project.c_str());
    std::fflush(stdout);
    bool succeeded;
    std::string message;
    {
        // The block limits the wiring to the publisher's run; the message is copied into a string
        // outside it so that it can be printed afterwards.
        EngineWiring wiring(getRepertory(project));
        KPublisher* publisher = KPublisher::getInstance();
        succeeded = publisher->publish(project.c_str(), printStep);
        message = publisher->getLastResult().message;
    }
    KPublishPaths::setSystemDirectory(keptSystemDirectory);

    if (succeeded)
        std::printf("%s\n", message.c_str());
    else
        std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stdout);
    if (!succeeded)
        return 1;
    // A failed publish has already returned, so verification never starts on a game that was not
    // completed.
    return verify ? verifyFromCommandLine(project) : 0;
}
