// KLevel: one game level: its scenes, which one is current, and the resources its scenes share.
// The level owns its scenes and, through one KDataManager per kind, every resource reference:
// textures, shaders, sounds, meshes, fonts, the three animation kinds (all file-backed: a
// reference keeps its file name and that file's modification time and reloads itself), and FX
// programs, which are shared by their pair of shaders and have no file. Asking twice for the same
// file name gives the same reference; nobody but the level frees a reference.
//
// Preload: loadMesh, loadSound and the loaders of animations and textures take a preload flag.
// With preload the file is read now and the call returns null when no loader accepts it (nothing
// is kept). Without preload the reference is made at once without touching the file (so it never
// fails for a non-empty name) and the data is read on first use: when a scene using it becomes
// current (setCurrentSceneId, changeCurrentScene) or is begun, through loadSceneData. A later call
// with preload for a reference not read yet reads it then. Fonts and shaders are always read at
// once.
#pragma once

#include "KDataManager.h"

#include <set>
#include <vector>

class KDataRef;
class KScene;
class KTextureRef;
class KShaderRef;
class KFXRef;
class KSoundRef;
class KMeshRef;
class KFontRef;
class KArmatureAnimRef;
class KTexturesAnimRef;
class KMaterialsAnimRef;

class KLevel
{
public:
    KLevel() = default;
    // Frees the scenes, then every resource.
    ~KLevel();
    KLevel(const KLevel&) = delete;
    KLevel& operator=(const KLevel&) = delete;

    // Resources. Each returns the shared reference of that file name or null (null or empty name,
    // or a preloaded file no loader accepts). With preload the file is read now; see above.
    // The mipmap flag of the first request of a file name is the one kept.
    KTextureRef* loadTexture(const char* filename, bool mipmap = true, bool preload = true);
    // type 0 vertex, 1 fragment shader; null when the file cannot be read. A file already loaded
    // as the other type gives a separate reference.
    KShaderRef* loadShader(const char* filename, int type);
    // The program linking the two shaders; the same pair gives the same FX. Null when either is null.
    KFXRef* createFX(KShaderRef* vertexShaderRef, KShaderRef* fragmentShaderRef);
    KSoundRef* loadSound(const char* filename, bool preload = true);
    KMeshRef* loadMesh(const char* filename, bool preload = true);
    // The reference of that file name, made with an empty mesh when there is none yet and without
    // reading the file: for writers that fill a mesh they are about to save (the importer).
    KMeshRef* createMesh(const char* filename);
    // Null when no font loader accepts the file.
    KFontRef* loadFont(const char* filename);
    KArmatureAnimRef* loadArmatureAnim(const char* filename, bool preload = true);
    KTexturesAnimRef* loadTexturesAnim(const char* filename, bool preload = true);
    KMaterialsAnimRef* loadMaterialsAnim(const char* filename, bool preload = true);

    KDataManager* getTextureManager() { return &m_textureManager; }
    KDataManager* getShaderManager() { return &m_shaderManager; }
    KDataManager* getFXManager() { return &m_fxManager; }
    KDataManager* getSoundManager() { return &m_soundManager; }
    KDataManager* getMeshManager() { return &m_meshManager; }
    KDataManager* getFontManager() { return &m_fontManager; }
    KDataManager* getArmatureAnimManager() { return &m_armatureAnimManager; }
    KDataManager* getTexturesAnimManager() { return &m_texturesAnimManager; }
    KDataManager* getMaterialsAnimManager() { return &m_materialsAnimManager; }

    // The file-backed managers (all above but FX), for polling changed files: textures, shaders,
    // sounds, meshes, fonts, armature, textures and materials animations, in that order.
    static constexpr unsigned int FILE_MANAGERS_NUMBER = 8;
    // Null when index is out of range.
    KDataManager* getFileManager(unsigned int index);
    // Reloads every reference of the file-backed managers whose file's modification time differs
    // from the stored one, storing the new time; returns how many were reloaded. Shaders reloaded
    // this way relink the FX programs that use them.
    unsigned int updateModifiedData();

    // Reads every reference the scene's entities (their meshes and the meshes' animations) and
    // sounds use that was made without preload and is not read yet.
    void loadSceneData(KScene* scene);
    // Frees the data of the meshes and sounds the scene uses that no static scene and not the
    // scene keep uses; they become unread again and are read on their next use.
    void unloadSceneData(KScene* scene, const KScene* keep);
    // True when the reference was made without preload and has not been read yet.
    bool isWaitingForData(const KDataRef* ref) const { return m_waiting.count(ref) != 0; }

    // Scenes
    // A new empty scene at the end; it is not made current.
    KScene* addNewScene();
    unsigned int getScenesNumber() const { return (unsigned int)m_scenes.size(); }
    // Null when index is out of range.
    KScene* getSceneByIndex(unsigned int index) const;
    // The first scene with exactly that name; null when none.
    KScene* getSceneByName(const char* name) const;
    // False (index untouched) when no scene has the name.
    bool getSceneIndexByName(const char* name, unsigned int* index) const;
    // Frees the scene at that index. The current index follows the scene that was current; when
    // that scene is the one deleted, the scene that takes its place (or the new last scene)
    // becomes current. An index out of range does nothing.
    void deleteScene(unsigned int index);
    // Frees every scene; the current index becomes 0.
    void clearScenes();
    // Frees every scene and every resource.
    void clear();

    // Null when the level has no scene; an index past the last scene falls back to the first.
    KScene* getCurrentScene() const;
    // Makes the scene current (an index out of range is ignored) and reads the data it waits for.
    // Nothing is begun or ended: use changeCurrentScene at game time.
    void setCurrentSceneId(unsigned int index);
    unsigned int getCurrentSceneId() const { return m_currentScene; }
    // At game time (the engine's game running on this level): the game ends the current scene,
    // the data of a dynamic or streamed scene left is freed, the new scene becomes current and the
    // game begins it. Asked while the current scene is updating (from its script or a behaviour),
    // the change is recorded and performed by updateSceneRequest when that frame is over (the
    // scene calls it), since ending a scene stops the script that is asking. Outside game time it
    // is setCurrentSceneId. An index out of range does nothing; the current index cancels a
    // recorded change.
    void changeCurrentScene(unsigned int index);
    // Performs a recorded scene change, if any.
    void updateSceneRequest();
    bool isSceneRequested() const { return m_hasSceneRequest; }

private:
    void readWaiting(KDataRef* ref);
    void readMeshData(KMeshRef* meshRef);
    bool isGameRunningHere() const;
    void clearResources();

    void performSceneChange(unsigned int index);

    std::vector<KScene*> m_scenes;
    unsigned int m_currentScene = 0;
    bool m_hasSceneRequest = false;
    unsigned int m_requestedScene = 0;

    KDataManager m_textureManager;
    KDataManager m_shaderManager;
    KDataManager m_fxManager;
    KDataManager m_soundManager;
    KDataManager m_meshManager;
    KDataManager m_fontManager;
    KDataManager m_armatureAnimManager;
    KDataManager m_texturesAnimManager;
    KDataManager m_materialsAnimManager;

    // References made without preload that have not been read yet.
    std::set<const KDataRef*> m_waiting;
};
