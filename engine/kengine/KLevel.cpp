/*
 * Holds a level's scenes and the shared resources they point to, one manager per kind of resource.
 * The load methods return an existing reference for a known name; a new one is read at once or put
 * in m_waiting, the set of references whose data is still to be read. Making a scene current reads
 * what it needs from that set, and leaving a non-static scene in a running game puts its unshared
 * meshes and sounds back. Scene changes asked for during a scene's update are recorded, and
 * updateSceneRequest() performs them later.
 */
#include "KLevel.h"

#include "KArmatureAnimRef.h"
#include "KDataRef.h"
#include "KEngine.h"
#include "KFXRef.h"
#include "KFontRef.h"
#include "KGame.h"
#include "KMaterialsAnimRef.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOEntity.h"
#include "KOSound.h"
#include "KScene.h"
#include "KShaderRef.h"
#include "KSoundRef.h"
#include "KTexture.h"
#include "KTextureRef.h"
#include "KTexturesAnimRef.h"

#include <cstring>

namespace {

bool isEmptyName(const char* filename)
{
    return !filename || !filename[0];
}

// The data-object resources (meshes, animations) report a read through load().
template <class R> bool readNow(R* ref)
{
    return ref->load();
}
// Sounds and fonts are read through update(), which returns nothing, so success is taken from
// isLoaded().
template <> bool readNow<KSoundRef>(KSoundRef* ref)
{
    ref->update();
    return ref->isLoaded();
}
template <> bool readNow<KFontRef>(KFontRef* ref)
{
    ref->update();
    return ref->isLoaded();
}

} // namespace

KLevel::~KLevel()
{
    clear();
    // The engine must not keep pointing at a level that is gone.
    if (KEngine::getInstance()->getLevel() == this)
        KEngine::getInstance()->setLevel(nullptr);
}

// Resources

void KLevel::readWaiting(KDataRef* ref)
{
    // erase() returns 0 for a reference that is not waiting, so data already read is not read
    // again however many entities share it.
    if (!ref || !m_waiting.erase(ref))
        return;
    ref->update();
    ref->updateTime();
}

// Shared by every file-backed kind: the existing reference of that name, else a new one read now
// (kept only when the read succeeds) or left waiting.
template <class R, class Make>
static R* loadShared(KDataManager* manager, const char* filename, bool preload,
                     std::set<const KDataRef*>* waiting, Make make)
{
    if (isEmptyName(filename))
        return nullptr;
    // Each manager is filled with a single kind of reference, which is what makes this downcast
    // valid.
    if (R* ref = static_cast<R*>(manager->getRefByFilename(filename)))
    {
        // A reference first requested without preload is read now that a caller wants its data. It
        // is returned whatever the read gives, since others may already hold it.
        if (preload && waiting->erase(ref))
        {
            ref->update();
            ref->updateTime();
        }
        return ref;
    }
    R* ref = make();
    if (preload)
    {
        if (!readNow(ref))
        {
            // The reference has not reached the manager yet, so it must be destroyed here.
            ref->destroy();
            return nullptr;
        }
        ref->updateTime();
    }
    else
    {
        ref->updateTime();
        waiting->insert(ref);
    }
    manager->addRef(ref);
    return ref;
}

// The mipmap choice counts for a new reference alone; a texture already known by that name keeps
// the setting it was made with.
KTextureRef* KLevel::loadTexture(const char* filename, bool mipmap, bool preload)
{
    return loadShared<KTextureRef>(&m_textureManager, filename, preload, &m_waiting,
                                   [&] { return KTextureRef::getNew(0, filename, mipmap); });
}

KSoundRef* KLevel::loadSound(const char* filename, bool preload)
{
    return loadShared<KSoundRef>(&m_soundManager, filename, preload, &m_waiting,
                                 [&] { return KSoundRef::getNew(0, filename); });
}

KMeshRef* KLevel::loadMesh(const char* filename, bool preload)
{
    return loadShared<KMeshRef>(&m_meshManager, filename, preload, &m_waiting,
                                [&] { return KMeshRef::getNew(nullptr, filename); });
}

// Unlike loadMesh, this neither reads the file nor marks the new reference as waiting, so the name
// need not match an existing file.
KMeshRef* KLevel::createMesh(const char* filename)
{
    if (isEmptyName(filename))
        return nullptr;
    if (KMeshRef* ref = static_cast<KMeshRef*>(m_meshManager.getRefByFilename(filename)))
        return ref;
    KMeshRef* ref = KMeshRef::getNew(nullptr, filename);
    ref->updateTime();
    m_meshManager.addRef(ref);
    return ref;
}

KFontRef* KLevel::loadFont(const char* filename)
{
    // Fonts are read at once because loadSceneData looks at meshes, their animations and textures,
    // and sounds, but not at fonts: one left waiting would stay empty.
    return loadShared<KFontRef>(&m_fontManager, filename, true, &m_waiting,
                                [&] { return KFontRef::getNew(nullptr, filename); });
}

KArmatureAnimRef* KLevel::loadArmatureAnim(const char* filename, bool preload)
{
    return loadShared<KArmatureAnimRef>(&m_armatureAnimManager, filename, preload, &m_waiting,
                                        [&] { return KArmatureAnimRef::getNew(nullptr, filename); });
}

KTexturesAnimRef* KLevel::loadTexturesAnim(const char* filename, bool preload)
{
    return loadShared<KTexturesAnimRef>(&m_texturesAnimManager, filename, preload, &m_waiting,
                                        [&] { return KTexturesAnimRef::getNew(nullptr, filename); });
}

KMaterialsAnimRef* KLevel::loadMaterialsAnim(const char* filename, bool preload)
{
    return loadShared<KMaterialsAnimRef>(&m_materialsAnimManager, filename, preload, &m_waiting,
                                         [&] { return KMaterialsAnimRef::getNew(nullptr, filename); });
}

KShaderRef* KLevel::loadShader(const char* filename, int type)
{
    if (isEmptyName(filename))
        return nullptr;
    for (unsigned int i = 0; i < m_shaderManager.getRefsNumber(); i++)
    {
        KShaderRef* ref = static_cast<KShaderRef*>(m_shaderManager.getRef(i));
        // The type is compared as well as the name, so one file used as two kinds of shader gets
        // two references.
        if (ref->getType() == type && strcmp(ref->getFilename(), filename) == 0)
            return ref;
    }
    KShaderRef* ref = KShaderRef::getNew(0, type, filename);
    if (!ref->load())
    {
        ref->destroy();
        return nullptr;
    }
    ref->updateTime();
    m_shaderManager.addRef(ref);
    return ref;
}

// A program is identified by its pair of shaders, so asking twice for the same pair returns the
// same reference. It is kept even if linking did nothing; with its id still 0, a later update()
// can create the program.
KFXRef* KLevel::createFX(KShaderRef* vertexShaderRef, KShaderRef* fragmentShaderRef)
{
    if (!vertexShaderRef || !fragmentShaderRef)
        return nullptr;
    for (unsigned int i = 0; i < m_fxManager.getRefsNumber(); i++)
    {
        KFXRef* ref = static_cast<KFXRef*>(m_fxManager.getRef(i));
        if (ref->getVertexShaderRef() == vertexShaderRef && ref->getFragmentShaderRef() == fragmentShaderRef)
            return ref;
    }
    KFXRef* ref = KFXRef::getNew(0, vertexShaderRef, fragmentShaderRef);
    ref->update();
    m_fxManager.addRef(ref);
    return ref;
}

// Programs are left out because they have no file to watch. Callers looping up to
// FILE_MANAGERS_NUMBER use the result without a null test, so that constant and these cases must
// change together.
KDataManager* KLevel::getFileManager(unsigned int index)
{
    switch (index)
    {
    case 0: return &m_textureManager;
    case 1: return &m_shaderManager;
    case 2: return &m_soundManager;
    case 3: return &m_meshManager;
    case 4: return &m_fontManager;
    case 5: return &m_armatureAnimManager;
    case 6: return &m_texturesAnimManager;
    case 7: return &m_materialsAnimManager;
    default: return nullptr;
    }
}

unsigned int KLevel::updateModifiedData()
{
    unsigned int reloaded = 0;
    for (unsigned int m = 0; m < FILE_MANAGERS_NUMBER; m++)
    {
        KDataManager* manager = getFileManager(m);
        for (unsigned int i = 0; i < manager->getRefsNumber(); i++)
        {
            KDataRef* ref = manager->getRef(i);
            if (!ref->updateIfModified())
                continue;
            reloaded++;
            // The data has just been read, so loadSceneData must not read it a second time.
            m_waiting.erase(ref);
            if (manager == &m_shaderManager)
            {
                // A recompiled shader is only used once the programs holding it are relinked.
                for (unsigned int f = 0; f < m_fxManager.getRefsNumber(); f++)
                {
                    KFXRef* fx = static_cast<KFXRef*>(m_fxManager.getRef(f));
                    // The downcast is valid because the reference came from the shader manager, as
                    // tested above.
                    if (fx->usesShader(static_cast<KShaderRef*>(ref)))
                        fx->update();
                }
            }
        }
    }
    return reloaded;
}

void KLevel::readMeshData(KMeshRef* meshRef)
{
    if (!meshRef)
        return;
    // The mesh must be read first: the animation and texture references used below are taken from
    // the mesh object it fills.
    readWaiting(meshRef);
    KMesh* mesh = meshRef->getMesh();
    readWaiting(mesh->getArmatureAnimRef());
    readWaiting(mesh->getTexturesAnimRef());
    readWaiting(mesh->getMaterialsAnimRef());
    for (unsigned int i = 0; i < mesh->getTexturesNumber(); i++)
        if (KTexture* texture = mesh->getTexture(i))
            readWaiting(texture->getTextureRef());
}

void KLevel::loadSceneData(KScene* scene)
{
    if (!scene || m_waiting.empty())
        return;
    for (unsigned int i = 0; i < scene->getEntitiesNumber(); i++)
        readMeshData(scene->getEntityByIndex(i)->getMeshRef());
    for (unsigned int i = 0; i < scene->getSoundsNumber(); i++)
        readWaiting(scene->getSoundByIndex(i)->getSoundRef());
}

// Gathers mesh and sound references, each once however many objects share it. Textures and
// animations are not collected, so unloading a scene leaves them loaded.
static void collectSceneData(const KScene* scene, std::set<KDataRef*>* refs)
{
    for (unsigned int i = 0; i < scene->getEntitiesNumber(); i++)
        if (KMeshRef* ref = scene->getEntityByIndex(i)->getMeshRef())
            refs->insert(ref);
    for (unsigned int i = 0; i < scene->getSoundsNumber(); i++)
        if (KSoundRef* ref = scene->getSoundByIndex(i)->getSoundRef())
            refs->insert(ref);
}

// Clears the meshes and sounds that this scene uses and that neither keep nor a static scene uses.
void KLevel::unloadSceneData(KScene* scene, const KScene* keep)
{
    if (!scene)
        return;
    std::set<KDataRef*> unused;
    collectSceneData(scene, &unused);
    for (KScene* other : m_scenes)
    {
        // Another non-static scene does not protect shared data. If scenes A, B and C are all
        // non-static and share a mesh, going from A to B keeps it because B is keep; if just A and
        // C share it, it is cleared and read again when C becomes current.
        if (other == scene || (other != keep && other->getDataMode() != K_DATA_STATIC))
            continue;
        std::set<KDataRef*> used;
        collectSceneData(other, &used);
        for (KDataRef* ref : used)
            unused.erase(ref);
    }
    for (KDataRef* ref : unused)
    {
        // A waiting reference has no data to release and is already marked for reading.
        if (m_waiting.count(ref))
            continue;
        // The data goes but the reference stays in its manager, so entities and sounds pointing to
        // it remain valid and loadSceneData can fill it again.
        ref->clear();
        m_waiting.insert(ref);
    }
}

void KLevel::clearResources()
{
    // Programs go before the shaders they link; nothing else refers to another kind on its end.
    m_fxManager.clear();
    m_shaderManager.clear();
    m_textureManager.clear();
    m_meshManager.clear();
    m_armatureAnimManager.clear();
    m_texturesAnimManager.clear();
    m_materialsAnimManager.clear();
    m_soundManager.clear();
    m_fontManager.clear();
    // The set holds plain pointers to references the managers have just let go, so it must be
    // emptied with them.
    m_waiting.clear();
}

// Scenes

KScene* KLevel::addNewScene()
{
    KScene* scene = new KScene();
    m_scenes.push_back(scene);
    return scene;
}

KScene* KLevel::getSceneByIndex(unsigned int index) const
{
    return index < m_scenes.size() ? m_scenes[index] : nullptr;
}

KScene* KLevel::getSceneByName(const char* name) const
{
    unsigned int index = 0;
    return getSceneIndexByName(name, &index) ? m_scenes[index] : nullptr;
}

// With duplicate names the first scene wins. index may be null when the caller just wants to know
// whether the name exists, and is left untouched when nothing matches.
bool KLevel::getSceneIndexByName(const char* name, unsigned int* index) const
{
    if (!name)
        return false;
    for (size_t i = 0; i < m_scenes.size(); i++)
    {
        if (strcmp(m_scenes[i]->getName(), name) == 0)
        {
            if (index)
                *index = (unsigned int)i;
            return true;
        }
    }
    return false;
}

void KLevel::deleteScene(unsigned int index)
{
    if (index >= m_scenes.size())
        return;
    delete m_scenes[index];
    m_scenes.erase(m_scenes.begin() + index);
    // A pending request is a bare index, which could mean another scene once the list has shifted,
    // so it is dropped.
    m_hasSceneRequest = false;

    if (index < m_currentScene)
    {
        // The current scene moved down one place: with scene 3 current, deleting scene 1 makes it
        // scene 2.
        m_currentScene--;
    }
    else if (index == m_currentScene)
    {
        // The scene after the deleted one has taken over its index. If the last of three scenes
        // was deleted, index 2 is out of range and scene 1 becomes current.
        if (m_currentScene >= m_scenes.size())
            m_currentScene = m_scenes.empty() ? 0 : (unsigned int)m_scenes.size() - 1;
        loadSceneData(getCurrentScene());
    }
}

void KLevel::clearScenes()
{
    for (KScene* scene : m_scenes)
        delete scene;
    m_scenes.clear();
    m_currentScene = 0;
    m_hasSceneRequest = false;
}

void KLevel::clear()
{
    // Scenes go first because their entities and sounds point to references that clearResources()
    // gets rid of.
    clearScenes();
    clearResources();
}

KScene* KLevel::getCurrentScene() const
{
    if (m_scenes.empty())
        return nullptr;
    // An index out of range falls back to the first scene, so a level with scenes has a current
    // one.
    return m_currentScene < m_scenes.size() ? m_scenes[m_currentScene] : m_scenes[0];
}

// Switches the index and reads the scene's data without ending or beginning a scene;
// changeCurrentScene does that for a running game.
void KLevel::setCurrentSceneId(unsigned int index)
{
    if (index >= m_scenes.size())
        return;
    m_currentScene = index;
    loadSceneData(m_scenes[index]);
}

bool KLevel::isGameRunningHere() const
{
    KEngine* engine = KEngine::getInstance();
    KGame* game = engine->getGame();
    return game && game->isRunning() && engine->getLevel() == this;
}

// Needs a valid index and a running game on this level, both checked by the callers. The order
// matters: onEndScene() and onBeginScene() find their scene through getCurrentScene(), so the
// index must change between them.
void KLevel::performSceneChange(unsigned int index)
{
    KGame* game = KEngine::getInstance()->getGame();
    KScene* previous = getCurrentScene();
    game->onEndScene();
    m_currentScene = index;
    // The new scene is passed as the one to keep, so data shared by both is not cleared just to be
    // read again.
    if (previous && previous->getDataMode() != K_DATA_STATIC)
        unloadSceneData(previous, m_scenes[index]);
    game->onBeginScene();
}

void KLevel::changeCurrentScene(unsigned int index)
{
    if (index >= m_scenes.size())
        return;
    if (!isGameRunningHere())
    {
        m_hasSceneRequest = false;
        setCurrentSceneId(index);
        return;
    }

    KScene* current = getCurrentScene();
    // Changing now would end the scene while its own update is still on the call stack, so the
    // index is recorded instead.
    if (current && current->isUpdating())
    {
        // Asking for the scene already current cancels an earlier request: in scene 0, asking for
        // 2 and then 0 leaves nothing pending.
        m_hasSceneRequest = index != m_currentScene;
        m_requestedScene = index;
        return;
    }
    m_hasSceneRequest = false;
    if (index != m_currentScene)
        performSceneChange(index);
}

void KLevel::updateSceneRequest()
{
    if (!m_hasSceneRequest)
        return;
    // Cleared before the change is performed, so a request recorded while the new scene begins is
    // not lost.
    m_hasSceneRequest = false;
    unsigned int index = m_requestedScene;
    if (index >= m_scenes.size())
        return;
    // The game may have stopped since the request was made; the switch then happens without ending
    // or beginning scenes.
    if (!isGameRunningHere())
        setCurrentSceneId(index);
    else if (index != m_currentScene)
        performSceneChange(index);
}
