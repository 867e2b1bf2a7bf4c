#include "KAssimpMeshLoader.h"

#include "KAnimFile.h"
#include "KArmatureAnimRef.h"
#include "KAssimpConverter.h"
#include "KEngine.h"
#include "KTools.h"
#include "KLevel.h"
#include "KLog.h"
#include "KMesh.h"
#include "KMeshFile.h"
#include "KMeshRef.h"
#include "KOEntity.h"
#include "KScene.h"

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstring>

namespace {

const char* SOURCE = "editorfltk/kloaders/kassimpmeshloader";

// JoinIdenticalVertices makes faces share their corners (a quad grid keeps one vertex per grid
// point instead of three per triangle); it changes no file format.
constexpr unsigned int POST_PROCESS_FLAGS = aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices |
                                            aiProcess_Triangulate | aiProcess_SplitLargeMeshes |
                                            aiProcess_LimitBoneWeights | aiProcess_ImproveCacheLocality |
                                            aiProcess_RemoveRedundantMaterials | aiProcess_SortByPType |
                                            aiProcess_OptimizeMeshes;
static_assert(POST_PROCESS_FLAGS == 0x209A8B, "post-processing of scenes with at most 64 meshes");
static_assert((POST_PROCESS_FLAGS | aiProcess_OptimizeGraph) == 0x609A8B, "post-processing of larger scenes");

// Hands assimp's progress on while it reads; false from the listener asks assimp to stop.
class ProgressForwarder : public Assimp::ProgressHandler
{
public:
    explicit ProgressForwarder(const KImportProgress& progress) : m_progress(progress) {}
    bool Update(float percentage) override { return m_progress(percentage < 0.0f ? 0.0f : percentage); }

private:
    KImportProgress m_progress;
};

// A scene read and post-processed by assimp, released with the object. The importer object owns
// the scene: assimp's C wrapper releases a scene whose post-processing failed a second time
// (aiApplyPostProcessing after the importer has already deleted it), which crashes on files that
// fail its validation.
class ImportedScene
{
public:
    explicit ImportedScene(const char* filename, const KImportProgress& progress = {})
    {
        // The importer owns and deletes its progress handler.
        if (progress)
            m_importer.SetProgressHandler(new ProgressForwarder(progress));
        const aiScene* scene = m_importer.ReadFile(filename, 0);
        if (!scene || !scene->mRootNode)
            return;
        unsigned int flags = POST_PROCESS_FLAGS;
        if (scene->mNumMeshes > 64)
            flags |= aiProcess_OptimizeGraph;
        // Null when a step failed; the importer has then dropped the scene.
        m_scene = m_importer.ApplyPostProcessing(flags);
    }
    ImportedScene(const ImportedScene&) = delete;
    ImportedScene& operator=(const ImportedScene&) = delete;

    // Null when assimp could not read the file.
    const aiScene* get() const { return m_scene; }
    // assimp's reason for the last failure; empty when it gave none.
    const char* error() const { return m_importer.GetErrorString(); }

private:
    Assimp::Importer m_importer;
    const aiScene* m_scene = nullptr;
};

bool hasAxisFix(const char* filename)
{
    return !strstr(filename, ".blend") && !strstr(filename, ".stl");
}

std::string getBaseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool fail(std::string* message, const std::string& text)
{
    KLog::m_string = text;
    KLog::log(K_LOG_ERROR, "K_importAssimpMeshes", SOURCE, __LINE__);
    if (message)
        *message = text;
    return false;
}

} // namespace

bool K_importAssimpMeshes(const char* filename, std::string* message, const KImportTextures* textures,
                          const KImportProgress& progress)
{
    if (!filename || !filename[0])
        return fail(message, "impossible to import a mesh without a file name");
    const std::string path(filename);

    ImportedScene scene(filename, progress);
    // The last moment to stop: nothing has been written yet.
    if (progress && !progress(1.0f))
        return fail(message, "the import of " + path + " was cancelled");
    if (!scene.get())
    {
        const char* reason = scene.error();
        std::string text = "impossible to read the mesh file " + path;
        if (reason && reason[0])
            text += std::string(" : ") + reason;
        return fail(message, text);
    }

    KEngine* engine = KEngine::getInstance();
    KLevel* level = engine->getLevel();
    if (!level)
        return fail(message, "impossible to import " + path + " : no level is open");

    const std::string name = getBaseName(path);
    if (name.empty())
        return fail(message, "impossible to import " + path);
    const std::string directory = engine->getFullFilename(("meshs/" + name).c_str()) + "/";
    if (!isDirectory(directory.c_str()) && !createDirectory(directory.c_str(), true))
        return fail(message, "impossible to import " + path);

    // The mesh file is written below: make its reference without reading a file that may not
    // exist yet (or that is about to be replaced).
    const std::string meshFile = directory + "root.mesh";
    KMeshRef* meshRef = level->createMesh(meshFile.c_str());
    if (!meshRef)
        return fail(message, "impossible to import " + path + " : cannot create " + meshFile);

    KAssimpConverter converter(scene.get(), getRepertory(path), hasAxisFix(filename));
    size_t dot = name.rfind('.');
    converter.setTextures(textures, dot == 0 || dot == std::string::npos ? name : name.substr(0, dot));
    converter.convert(meshRef->getMesh(), directory + "root.kaa");

    KMesh* mesh = meshRef->getMesh();
    if (mesh->getSubMeshsNumber() == 0)
    {
        KLOG(K_LOG_WARNING, "K_importAssimpMeshes", SOURCE, "no triangle mesh in %s", filename);
        return true;
    }

    // Files first, so that an entity never stands on a mesh that was not written.
    if (!xmlMeshSave(meshFile.c_str(), mesh))
        return fail(message, "impossible to write " + meshFile);
    meshRef->updateTime();
    KArmatureAnimRef* animRef = mesh->getArmatureAnimRef();
    if (animRef && animRef->getArmatureAnim())
    {
        const std::string animFile = directory + "root.kaa";
        if (!xmlArmatureAnimSave(animFile.c_str(), animRef->getArmatureAnim()))
            return fail(message, "impossible to write " + animFile);
        animRef->updateTime();
    }

    if (KScene* current = level->getCurrentScene())
        if (KOEntity* entity = current->addNewEntity(meshRef))
            entity->setName((name + ".root").c_str());
    return true;
}

bool assimpMeshLoad(const char* filename, void* data)
{
    KMesh* mesh = static_cast<KMesh*>(data);
    if (!filename || !mesh)
        return false;
    ImportedScene scene(filename);
    if (!scene.get())
        return false;
    const std::string path(filename);
    const std::string directory = getRepertory(path);
    KAssimpConverter converter(scene.get(), directory, hasAxisFix(filename));
    // The animation lives only in memory; its reference is named after the source file.
    converter.convert(mesh, directory + getBaseName(path) + ".kaa");
    return true;
}
