// Editor: the scene operations of the scene choice and dialogs (switch, add, delete, set up) and
// removing a behaviour; each records its undo snapshot first.
#include "Editor.h"

#include "KLevel.h"
#include "KObject3d.h"
#include "KScene.h"
#include "KTools.h"

bool Editor::switchScene(unsigned int index)
{
    if (!m_level || index >= m_level->getScenesNumber())
        return false;
    saveSnapshot();
    m_level->setCurrentSceneId(index);
    clearSelection();
    return true;
}

bool Editor::addScene(const char* name)
{
    if (!m_level || !name || !name[0])
        return false;
    saveSnapshot();
    KScene* scene = m_level->addNewScene();
    scene->setName(name);
    return switchScene(m_level->getScenesNumber() - 1);
}

bool Editor::deleteCurrentScene()
{
    if (!m_level || m_level->getScenesNumber() <= 1)
        return false;
    saveSnapshot();
    m_level->deleteScene(m_level->getCurrentSceneId());
    clearSelection();
    return true;
}

void Editor::setupCurrentScene(const char* name, const char* scriptFile)
{
    KScene* scene = m_level ? m_level->getCurrentScene() : nullptr;
    if (!scene)
        return;
    saveSnapshot();
    scene->setName(name);
    std::string script = scriptFile ? scriptFile : "";
    if (!script.empty() && script[0] == '/' && isFileExist(script.c_str()))
    {
        std::string inProject = bringIntoProject(script, "scripts", nullptr);
        if (!inProject.empty())
            script = inProject;
    }
    scene->setScriptFilename(script.c_str());
}

bool Editor::removeBehavior(KObject3d* object, unsigned int index)
{
    if (!object || index >= object->getBehaviorsNumber())
        return false;
    saveSnapshot();
    object->deleteBehavior(index);
    return true;
}
