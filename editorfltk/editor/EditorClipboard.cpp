// Editor: copy and paste through a clipboard file. Copy writes the selected objects with their
// children, behaviours and physics as a level file of one scene (parents before children, roots
// in world coordinates); paste reads that file, whichever level or editor process wrote it, and
// adds its objects to the current scene with unique names, one grid step along X from where
// they were copied.
#include "Editor.h"

#include "EditorUi.h"

#include "KLevelFile.h"

#include "KFontRef.h"
#include "KLevel.h"
#include "KLog.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KScene.h"
#include "KSoundRef.h"
#include "KTools.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

namespace
{
const char* const SOURCE = "editorfltk/editor/EditorClipboard";

// The listed objects and all their descendants, in scene order.
std::vector<KObject3d*> withDescendants(KScene* scene, const std::vector<KObject3d*>& roots)
{
    std::vector<KObject3d*> sorted = roots;
    std::sort(sorted.begin(), sorted.end());
    std::vector<KObject3d*> result;
    std::map<const KObject3d*, bool> inside;
    for (KObject3d* object : sorted)
        inside[object] = true;
    // Parents are not always earlier in the scene: walk up each object's chain once.
    for (unsigned int i = 0; i < scene->getObjectsNumber(); ++i)
    {
        KObject3d* object = scene->getObjectByIndex(i);
        std::vector<const KObject3d*> chain;
        const KObject3d* o = object;
        for (; o && inside.find(o) == inside.end(); o = o->getParent())
            chain.push_back(o);
        bool in = o && inside[o];
        for (const KObject3d* c : chain)
            inside[c] = in;
        if (in)
            result.push_back(object);
    }
    return result;
}
}

std::string Editor::getClipboardFile() const
{
    if (!m_clipboardFile.empty())
        return m_clipboardFile;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string directory;
    if (cache && cache[0] == '/')
        directory = cache;
    else if (const char* home = std::getenv("HOME"))
        directory = std::string(home) + "/.cache";
    else
        directory = "/tmp";
    return directory + "/korvane/clipboard.level";
}

bool Editor::copySelection()
{
    KScene* scene = m_level ? m_level->getCurrentScene() : nullptr;
    if (!scene || m_selection.empty())
        return false;
    std::vector<KObject3d*> objects = withDescendants(scene, m_selection);

    KLevel clipboard;
    KScene* target = clipboard.addNewScene();
    target->setName("Clipboard");
    std::map<const KObject3d*, KObject3d*> copies;
    for (KObject3d* object : objects)
        if (KObject3d* copy = copyObjectInto(target, object))
            copies[object] = copy;
    // Parents first: a copy's place is its source's, in its copied parent's space or the world's.
    for (KObject3d* object : objects)
    {
        auto found = copies.find(object);
        if (found == copies.end())
            continue;
        KObject3d* copy = found->second;
        auto parent = copies.find(object->getParent());
        if (parent != copies.end())
            copy->linkTo(parent->second);
        else
            setWorldTransform(copy, *object->getMatrix());
    }

    std::string path = getClipboardFile();
    std::string directory = getRepertory(path);
    // The folder is made one level at a time (~/.cache may not exist yet).
    for (size_t slash = directory.find('/', 1); slash != std::string::npos; slash = directory.find('/', slash + 1))
        mkdir(directory.substr(0, slash).c_str(), 0700);
    mkdir(directory.c_str(), 0700);
    bool saved = xmlLevelSave(&clipboard, path.c_str(), false);
    // The copies point at this level's resources: they must not be freed with the clipboard level.
    target->clearObjects();
    if (!saved)
        KLOG(K_LOG_ERROR, "Editor::copySelection", SOURCE, "Could not write the clipboard file %s", path.c_str());
    return saved;
}

bool Editor::pasteClipboard()
{
    KScene* scene = m_level ? m_level->getCurrentScene() : nullptr;
    std::string path = getClipboardFile();
    if (!scene || !isFileExist(path.c_str()))
        return false;
    KLevel clipboard;
    if (!xmlLevelLoad(path.c_str(), &clipboard, true) || clipboard.getScenesNumber() == 0)
    {
        KLOG(K_LOG_WARNING, "Editor::pasteClipboard", SOURCE, "Could not read the clipboard file %s", path.c_str());
        return false;
    }
    KScene* source = clipboard.getSceneByIndex(0);
    if (source->getObjectsNumber() == 0)
        return false;
    source->updateObjectsMatrices();

    std::map<const KObject3d*, KObject3d*> copies;
    std::vector<KObject3d*> roots;
    for (unsigned int i = 0; i < source->getObjectsNumber(); ++i)
    {
        KObject3d* object = source->getObjectByIndex(i);
        KObject3d* copy = copyObjectInto(scene, object);
        if (!copy)
            continue;
        copies[object] = copy;
        // Resources come from this level, not from the clipboard's.
        if (copy->getType() == K_OBJECT3D_ENTITY)
        {
            KOEntity* entity = static_cast<KOEntity*>(copy);
            if (KMeshRef* mesh = entity->getMeshRef())
                entity->setMeshRef(m_level->loadMesh(mesh->getFilename(), true));
        }
        else if (copy->getType() == K_OBJECT3D_SOUND)
        {
            KOSound* sound = static_cast<KOSound*>(copy);
            if (KSoundRef* data = sound->getSoundRef())
                sound->setSoundRef(m_level->loadSound(data->getFilename(), true));
        }
        else if (copy->getType() == K_OBJECT3D_TEXT)
        {
            KOText* text = static_cast<KOText*>(copy);
            if (KFontRef* font = text->getFontRef())
                text->setFontRef(m_level->loadFont(font->getFilename()));
        }
        std::string base = object->getName();
        while (!base.empty() && base.back() >= '0' && base.back() <= '9')
            base.pop_back();
        if (base.empty())
            base = "Object";
        if (scene->getObjectByName(object->getName()) != copy)
        {
            std::string name = base + "1";
            makeUniqueName(base.c_str(), &name);
            copy->setName(name.c_str());
        }
    }
    for (unsigned int i = 0; i < source->getObjectsNumber(); ++i)
    {
        KObject3d* object = source->getObjectByIndex(i);
        auto found = copies.find(object);
        if (found == copies.end())
            continue;
        auto parent = copies.find(object->getParent());
        if (parent != copies.end())
        {
            found->second->linkTo(parent->second);
            continue;
        }
        // Placed as Duplicate places its copies: one grid step along X.
        found->second->setPosition(object->getTransformedPosition() + KVector3(m_snap.gridStep, 0.0f, 0.0f));
        roots.push_back(found->second);
    }
    scene->updateObjectsMatrices();
    m_selection = roots;
    recordChange();
    if (m_ui)
        m_ui->rebuildSceneTree();
    return true;
}
