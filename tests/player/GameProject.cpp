/*
 * Builds levels through the engine's own objects and writes them out with its savers. A scene with
 * one light is ready from construction on; meshes and scripts go to disk first, then cameras,
 * boxes and behaviours are added, and saveLevel writes the result. The half sizes remembered by
 * writeBoxMesh are what addBox uses for bounding boxes, so the mesh has to be written before its
 * boxes are added.
 */
#include "GameProject.h"

#include "KBLua.h"
#include "KLevelFile.h"
#include "KMeshFile.h"
#include "ProjectInfo.h"
#include "BoxSubMesh.h"
#include "TestSupport.h"

#include "KDisplay.h"
#include "KEngine.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KScene.h"
#include "KSubMesh.h"
#include "KTools.h"

GameProject::GameProject(const std::string& directory) : m_directory(directory)
{
    for (const char* folder : {"levels", "meshs", "scripts"})
        createDirectory(path(folder).c_str());
    m_system.setWorkingDirectory(m_directory);
    KEngine::getInstance()->setSystemContext(&m_system);
    newScene();
}

GameProject::~GameProject()
{
    // The level is emptied while the engine still has its system context, which is withdrawn only
    // afterwards.
    m_level.clear();
    KEngine::getInstance()->setSystemContext(nullptr);
}

void GameProject::newScene()
{
    // Pointers to the previous scene and its objects must not be used after this call.
    m_level.clearScenes();
    m_scene = m_level.addNewScene();
    m_scene->setName("Scene-1");
    KOLight* light = m_scene->addNewLight();
    light->setName("Light0");
    light->setPosition(KVector3(0.0f, 0.0f, 100.0f));
    light->setRadius(1000.0f);
}

std::string GameProject::writeBoxMesh(const std::string& name, const KVector3& half, const KVector3& colour,
                                      bool glows)
{
    KMesh* mesh = KMesh::getNew();
    mesh->allocMaterials(1);
    KMaterial* material = mesh->addNewMaterial();
    material->setDiffuse(colour);
    if (glows)
        material->setEmit(colour);
    KSubMesh* subMesh = mesh->allocSubMeshs(1);
    ktest::fillBoxSubMesh(subMesh, half, material, false);
    // The bounds are worked out from the filled vertices, so this must follow the fill and precede
    // the save.
    mesh->updateBoundingBox();

    m_meshHalves[name] = half;
    std::string file = path("meshs/" + name);
    bool saved = xmlMeshSave(file.c_str(), mesh);
    mesh->destroy();
    EXPECT_TRUE(saved) << file;
    return file;
}

KOLight* GameProject::light()
{
    return m_scene->getLightByName("Light0");
}

void GameProject::writeScript(const std::string& name, const std::string& text)
{
    EXPECT_TRUE(ktest::writeFile(path("scripts/" + name), text));
}

KOCamera* GameProject::addCamera(const KVector3& position)
{
    KOCamera* camera = m_scene->addNewCamera();
    camera->setName("Camera0");
    camera->setPosition(position);
    camera->setClearColor(KVector3(0.0f, 0.0f, 1.0f));
    camera->setClippingNear(1.0f);
    camera->setClippingFar(1000.0f);
    return camera;
}

KOEntity* GameProject::addBox(const std::string& name, const std::string& meshName, const KVector3& position)
{
    KOEntity* entity = m_scene->addNewEntity(m_level.createMesh(path("meshs/" + meshName).c_str()));
    entity->setName(name.c_str());
    entity->setPosition(position);
    auto half = m_meshHalves.find(meshName);
    // A mesh not written by writeBoxMesh has no entry, and its entity keeps the box it already
    // has.
    if (half != m_meshHalves.end())
        *entity->getBoundingBox() = KBox3d(-half->second, half->second);
    return entity;
}

void GameProject::addLuaBehavior(KOEntity* entity, const std::string& script)
{
    KBLua* lua = new KBLua(entity);
    // This path stays relative and is found through the working directory; setSceneScript passes a
    // full path instead.
    lua->setScriptFile(("scripts/" + script).c_str());
    entity->addBehavior(lua);
}

void GameProject::setSceneScript(const std::string& script)
{
    m_scene->setScriptFilename(path("scripts/" + script).c_str());
}

bool GameProject::saveLevel(const std::string& name)
{
    bool saved = xmlLevelSave(&m_level, path("levels/" + name).c_str());
    // The scene is replaced even when the save failed, so a failed level can't simply be saved
    // again.
    newScene();
    return saved;
}

bool GameProject::saveProject(const std::string& name, const std::string& startLevel, const std::string& renderer)
{
    ProjectInfo info;
    info.renderer = renderer;
    info.startLevel = path("levels/" + startLevel);
    return info.write(path(name + ".kproj").c_str());
}
