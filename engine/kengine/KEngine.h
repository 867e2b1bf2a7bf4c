// KEngine: the one engine object. It holds the services the host plugs in (sound, rendering,
// physics, script, input, system, package manager), the game, the level and the renderer, one
// data-loader chain per kind of file, and the behaviour and renderer managers.
//
// Ownership: the engine owns its loader chains and its two managers; it owns none of the services,
// nor the game, level or renderer handed to it: whoever sets them keeps them and must set them back
// to null (or replace them) before destroying them.
//
// Level changes requested while a game runs (scripts call requestLoadLevel from inside a frame)
// are only recorded; updateRequests performs them between frames.
#pragma once

#include "KDataLoader.h"
#include "KString.h"

#include <string>

#include "KBehaviorManager.h"
#include "KRendererManager.h"

class KSoundContext;
class KRenderingContext;
class KPhysicsContext;
class KScriptContext;
class KInputContext;
class KSystemContext;
class KPackageManager;
class KGame;
class KLevel;
class KRenderer;

class KEngine
{
public:
    // The process-wide engine, created on first use.
    static KEngine* getInstance();

    KEngine(const KEngine&) = delete;
    KEngine& operator=(const KEngine&) = delete;

    // Services; each may be null (effects through a missing service are skipped).
    void setSoundContext(KSoundContext* context) { m_soundContext = context; }
    void setRenderingContext(KRenderingContext* context) { m_renderingContext = context; }
    void setPhysicsContext(KPhysicsContext* context) { m_physicsContext = context; }
    void setScriptContext(KScriptContext* context) { m_scriptContext = context; }
    void setInputContext(KInputContext* context) { m_inputContext = context; }
    void setSystemContext(KSystemContext* context) { m_systemContext = context; }
    void setPackageManager(KPackageManager* manager) { m_packageManager = manager; }

    KSoundContext* getSoundContext() const { return m_soundContext; }
    KRenderingContext* getRenderingContext() const { return m_renderingContext; }
    KPhysicsContext* getPhysicsContext() const { return m_physicsContext; }
    KScriptContext* getScriptContext() const { return m_scriptContext; }
    KInputContext* getInputContext() const { return m_inputContext; }
    KSystemContext* getSystemContext() const { return m_systemContext; }
    KPackageManager* getPackageManager() const { return m_packageManager; }

    // Loader chains. The target handed to loadData is, by chain: KFont*, KImage*, KSound*,
    // KLevel*, KMesh*, KArmatureAnim*, KTexturesAnim*, KMaterialsAnim*.
    KDataLoader* getFontLoader() { return &m_fontLoader; }
    KDataLoader* getImageLoader() { return &m_imageLoader; }
    KDataLoader* getSoundLoader() { return &m_soundLoader; }
    KDataLoader* getLevelLoader() { return &m_levelLoader; }
    KDataLoader* getMeshLoader() { return &m_meshLoader; }
    KDataLoader* getArmatureAnimLoader() { return &m_armatureAnimLoader; }
    KDataLoader* getTexturesAnimLoader() { return &m_texturesAnimLoader; }
    KDataLoader* getMaterialsAnimLoader() { return &m_materialsAnimLoader; }

    KBehaviorManager* getBehaviorManager() { return &m_behaviorManager; }
    KRendererManager* getRendererManager() { return &m_rendererManager; }

    // The active flag is true from construction; quit() clears it so that a player's main loop
    // ends after the current frame.
    void setActive(bool active) { m_isActive = active; }
    bool isActive() const { return m_isActive; }
    void quit() { m_isActive = false; }

    void setGame(KGame* game) { m_game = game; }
    KGame* getGame() const { return m_game; }
    void setLevel(KLevel* level) { m_level = level; }
    KLevel* getLevel() const { return m_level; }
    void setRenderer(KRenderer* renderer) { m_renderer = renderer; }
    KRenderer* getRenderer() const { return m_renderer; }

    // A relative file name made absolute against the system context's working directory (the
    // project directory); absolute names, and every name when there is no system context, are
    // returned unchanged. Empty for null.
    std::string getFullFilename(const char* filename) const;

    // True when the level file (resolved with getFullFilename) exists; it may be a loose file or
    // an entity of the mounted package.
    bool doesLevelExist(const char* filename) const;
    // Loads the level file (resolved with getFullFilename) into the engine's level through the
    // level loader chain. While a game runs, the current scene is ended first and the level's
    // current scene begun afterwards (the old one again when the load failed). False when there is
    // no level, the file does not exist or no loader accepts it.
    bool loadLevel(const char* filename);
    // Records a level to load at the next updateRequests; a later request replaces an earlier
    // one, and null or "" cancels it.
    void requestLoadLevel(const char* filename);
    bool isLevelRequested() const { return m_requestedLevel.getLength() > 0; }
    const char* getRequestedLevel() const { return m_requestedLevel.getSafeString(); }
    // Performs a requested level change, if any, and clears the request.
    void updateRequests();

private:
    KEngine() = default;

    bool m_isActive = true;

    KSoundContext* m_soundContext = nullptr;
    KRenderingContext* m_renderingContext = nullptr;
    KPhysicsContext* m_physicsContext = nullptr;
    KScriptContext* m_scriptContext = nullptr;
    KInputContext* m_inputContext = nullptr;
    KSystemContext* m_systemContext = nullptr;
    KPackageManager* m_packageManager = nullptr;

    KDataLoader m_fontLoader;
    KDataLoader m_imageLoader;
    KDataLoader m_soundLoader;
    KDataLoader m_levelLoader;
    KDataLoader m_meshLoader;
    KDataLoader m_armatureAnimLoader;
    KDataLoader m_texturesAnimLoader;
    KDataLoader m_materialsAnimLoader;

    KBehaviorManager m_behaviorManager;
    KRendererManager m_rendererManager;

    KGame* m_game = nullptr;
    KLevel* m_level = nullptr;
    KRenderer* m_renderer = nullptr;

    KString m_requestedLevel;
};
