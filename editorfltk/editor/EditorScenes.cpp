// Editor: the scene operations of the scene choice and dialogs (switch, add, delete, set up) and
// adding and removing a behaviour; each records its undo step once done.
#include "Editor.h"

#include "KBehavior.h"
#include "KBehaviorManager.h"
#include "KEngine.h"
#include "KLevel.h"
#include "KObject3d.h"
#include "KScene.h"
#include "KTools.h"

// Changes which scenes the level has, which one is current and what behaviours its objects carry.
// The methods check their arguments first, then change the level, and record the undo step last,
// so a refused call leaves neither a change nor a step behind. Whatever makes another scene
// current also clears the selection, since its pointers belong to the scene that was left.
bool Editor::switchScene(unsigned int index)
{
    if (!m_level || index >= m_level->getScenesNumber())
        return false;
    // Choosing the scene already shown changes nothing: no undo step.
    if (index == m_level->getCurrentSceneId())
        return true;
    m_level->setCurrentSceneId(index);
    clearSelection();
    recordChange();
    return true;
}

bool Editor::addScene(const char* name)
{
    if (!m_level || !name || !name[0])
        return false;
    KScene* scene = m_level->addNewScene();
    scene->setName(name);
    // Relies on the new scene being the last one: with three scenes after adding, it is index 2.
    m_level->setCurrentSceneId(m_level->getScenesNumber() - 1);
    clearSelection();
    recordChange();
    return true;
}

bool Editor::deleteCurrentScene()
{
    // The last scene stays, so the level is not left without one.
    if (!m_level || m_level->getScenesNumber() <= 1)
        return false;
    m_level->deleteScene(m_level->getCurrentSceneId());
    clearSelection();
    recordChange();
    return true;
}

void Editor::setupCurrentScene(const char* name, const char* scriptFile)
{
    KScene* scene = m_level ? m_level->getCurrentScene() : nullptr;
    if (!scene)
        return;
    scene->setName(name);
    std::string script = scriptFile ? scriptFile : "";
    // Only an absolute path to an existing file is brought into the project; other text is kept as
    // given. If bringing it in fails, the absolute path is stored.
    if (!script.empty() && script[0] == '/' && isFileExist(script.c_str()))
    {
        std::string inProject = bringIntoProject(script, "scripts", nullptr);
        if (!inProject.empty())
            script = inProject;
    }
    scene->setScriptFilename(script.c_str());
    recordChange();
}

KBehavior* Editor::addBehavior(KObject3d* object, const char* typeName, std::string* error)
{
    KBehaviorCreator* creator =
        object && typeName ? KEngine::getInstance()->getBehaviorManager()->getBehaviorByName(typeName) : nullptr;
    std::string reason;
    if (!object)
        reason = "Object does not exist!";
    else if (!creator)
        reason = "Behavior does not exist!";
    else if (creator->getObjectType() != 0 && creator->getObjectType() != object->getType())
        reason = "Behavior is from a different type!";
    KBehavior* behavior = reason.empty() ? creator->getNewBehavior(object) : nullptr;
    if (!behavior)
    {
        if (error)
            *error = reason;
        return nullptr;
    }
    object->addBehavior(behavior);
    recordChange();
    return behavior;
}

bool Editor::removeBehavior(KObject3d* object, unsigned int index)
{
    if (!object || index >= object->getBehaviorsNumber())
        return false;
    object->deleteBehavior(index);
    recordChange();
    return true;
}
