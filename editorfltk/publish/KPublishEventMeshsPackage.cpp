/*
 * Converts the project's meshes and animations to binary while packing them. execute swaps a
 * temporary level into the engine and creates one set of scratch objects, which packFile reuses
 * for each listed file: convert loads the source and saves a binary, the scratch objects let go of
 * what they loaded, and the binary, or else the source, is added to the package. The binaries must
 * outlast this step, because the package reads its files only when the run writes it. A failed
 * conversion does not end the step, but a package or name failure does.
 */
#include "KPublishEventMeshsPackage.h"

#include "KPublishPackage.h"
#include "KPublishPaths.h"
#include "KPublishRun.h"

#include "KArmatureAnim.h"
#include "KBinAnimLoader.h"
#include "KBinMeshLoader.h"
#include "KEngine.h"
#include "KLevel.h"
#include "KLog.h"
#include "KMaterialsAnim.h"
#include "KMesh.h"
#include "KTexturesAnim.h"
#include "KTools.h"

#include <algorithm>
#include <vector>

namespace
{
const char* const SOURCE = "editorfltk/publish/KPublishEventMeshsPackage";
const char* const BIN_SUFFIX = "._bin";

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

void warnUnconverted(const std::string& file)
{
    KLog::m_string = "Could not write the binary form of " + file + "; it is packed as it is";
    KLog::log(K_LOG_WARNING, "KPublishEventMeshsPackage::execute", SOURCE, __LINE__);
}
}

bool KPublishEventMeshsPackage::check(const char* projectFile)
{
    if (!listSources(projectFile, "meshs", &m_files))
        return false;
    // Drops a file with "._bin" anywhere in its relative path, not just at the end.
    m_files.erase(std::remove_if(m_files.begin(), m_files.end(),
                                 [](const std::string& file) { return contains(file, BIN_SUFFIX); }),
                  m_files.end());
    return true;
}

// The result and *written together separate three cases: not loaded (a texture, say), loaded but
// not saved, and saved. The extension is looked for anywhere in the relative path, and the first
// match decides.
bool KPublishEventMeshsPackage::convert(const std::string& file, const std::string& relative,
                                        const std::string& binary, Scratch* scratch, KPublishPackage* package,
                                        bool* written)
{
    KEngine* engine = KEngine::getInstance();
    bool loaded = false;

    if (contains(relative, ".mesh"))
    {
        loaded = engine->getMeshLoader()->loadData(file.c_str(), scratch->mesh);
        *written = loaded && binMeshSave(binary.c_str(), scratch->mesh, false, file.c_str());
    }
    else if (contains(relative, ".kaa"))
    {
        // The scratch animation is reused, so what an earlier file left in it is cleared before
        // loading.
        scratch->armatureAnim->clearBonesAnim();
        loaded = engine->getArmatureAnimLoader()->loadData(file.c_str(), scratch->armatureAnim);
        *written = loaded && binArmatureAnimSave(binary.c_str(), scratch->armatureAnim, false);
    }
    else if (contains(relative, ".kma"))
    {
        scratch->materialsAnim->clearMaterialsAnim();
        loaded = engine->getMaterialsAnimLoader()->loadData(file.c_str(), scratch->materialsAnim);
        *written = loaded && binMaterialsAnimSave(binary.c_str(), scratch->materialsAnim, false);
    }
    else if (contains(relative, ".kta"))
    {
        scratch->texturesAnim->clearTexturesAnim();
        loaded = engine->getTexturesAnimLoader()->loadData(file.c_str(), scratch->texturesAnim);
        *written = loaded && binTexturesAnimSave(binary.c_str(), scratch->texturesAnim, false);
    }
    else
    {
        loaded = engine->getMeshLoader()->loadData(file.c_str(), scratch->mesh);
        *written = loaded && binMeshSave(binary.c_str(), scratch->mesh, false, file.c_str());
        // An imported skinned mesh carries its animation: it is packed beside it as "<file>.kaa".
        if (loaded && scratch->mesh->getArmatureAnim())
        {
            // The mesh already uses binary, so its animation needs a file of its own; both are
            // read later, when the package is written.
            const std::string animBinary = getRun()->convertedFile();
            const std::string animName = relative + ".kaa";
            if (binArmatureAnimSave(animBinary.c_str(), scratch->mesh->getArmatureAnim(), false))
            {
                std::string error;
                // This name is known only after loading, so check could not claim it:
                // meshs/hero.dae yields meshs/hero.dae.kaa, and a source file already claimed
                // under that name makes the step fail here.
                if (!getRun()->claimEntity(KPublishPaths::entityName(animName), file + " (its animation)", &error))
                    return fail(file, error);
                if (!package->add(animBinary, KPublishPaths::entityName(animName)))
                    return fail(package->getFailedFile(), package->getError());
                addItem(animName + " (binary)");
            }
            else
                warnUnconverted(file + ".kaa");
        }
    }
    return loaded;
}

bool KPublishEventMeshsPackage::packFile(const std::string& workingDirectory, const std::string& relative,
                                         Scratch* scratch, KPublishPackage* package)
{
    KEngine* engine = KEngine::getInstance();
    const std::string file = workingDirectory + relative;
    const std::string binary = getRun()->convertedFile();
    bool written = false;
    bool loaded = convert(file, relative, binary, scratch, package, &written);

    // The scratch mesh points at animations and textures of the temporary level: it lets go of
    // them before the level frees them.
    scratch->mesh->setArmatureAnimRef(nullptr);
    scratch->mesh->setTexturesAnimRef(nullptr);
    scratch->mesh->setMaterialsAnimRef(nullptr);
    scratch->mesh->clear();
    engine->getLevel()->clear();
    // A false from convert can simply mean that no loader took the file, so the report is what
    // reveals a packing failure. It is read only after the cleanup above, which both outcomes
    // need.
    if (!getReport().succeeded)
        return false;

    if (loaded && !written)
        warnUnconverted(file);
    // The entity gets the source's name either way, so the name does not show which form was
    // stored.
    if (!package->add(written ? binary : file, KPublishPaths::entityName(relative)))
        return fail(package->getFailedFile(), package->getError());
    addItem(written ? relative + " (binary)" : relative);
    fileDone(relative, fileSize(file));
    return true;
}

bool KPublishEventMeshsPackage::execute(const char* projectFile)
{
    beginReport();
    const std::string workingDirectory = KPublishPaths::workingDirectory(projectFile);
    KPublishPackage* package = openPackage();
    if (!package)
        return false;

    KEngine* engine = KEngine::getInstance();
    KLevel* keptLevel = engine->getLevel();
    KLevel* temporaryLevel = new KLevel();
    engine->setLevel(temporaryLevel);
    Scratch scratch = {KMesh::getNew(), KArmatureAnim::getNew(), KTexturesAnim::getNew(), KMaterialsAnim::getNew()};

    bool succeeded = true;
    // A failure ends the loop rather than the method, so the cleanup and the level's return below
    // still happen.
    for (size_t i = 0; succeeded && i < m_files.size(); i++)
        succeeded = packFile(workingDirectory, m_files[i], &scratch, package);

    scratch.mesh->destroy();
    scratch.armatureAnim->destroy();
    scratch.texturesAnim->destroy();
    scratch.materialsAnim->destroy();
    // The engine gets its own level back before the temporary one is deleted, so it is not left
    // pointing at a freed level.
    engine->setLevel(keptLevel);
    delete temporaryLevel;
    return succeeded;
}
