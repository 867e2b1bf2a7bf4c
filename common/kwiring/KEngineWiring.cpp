/*
 * Fills the engine singleton's service slots and its registries, and empties them again. start
 * sets the services first and registers afterwards. clear empties the registries but leaves the
 * services set, while detach drops the services and leaves the registrations, so a host that shuts
 * down needs both calls; neither makes the other.
 */
#include "KEngineWiring.h"

#include "KAnimFile.h"
#include "KBinAnimLoader.h"
#include "KBinFontLoader.h"
#include "KBinMeshLoader.h"
#include "KBFollow.h"
#include "KBLookAt.h"
#include "KBLua.h"
#include "KFontLoader.h"
#include "KImageLoader.h"
#include "KLevelFile.h"
#include "KMeshFile.h"
#include "KRenderers.h"
#include "KSoundLoader.h"

#include "KEngine.h"
#include "KPackageManager.h"

void KEngineWiring::start(const KEngineServices& services, int glMajor,
                          KDataLoader::LoaderFunction extraMeshLoader)
{
    KEngine* engine = KEngine::getInstance();

    // The pointers are handed on as they come, so a field the host left null sets null in the
    // engine; the manager alone is tested, because init is called on it.
    engine->setPackageManager(services.packageManager);
    if (services.packageManager)
        services.packageManager->init();

    engine->setSoundContext(services.sound);
    engine->setRenderingContext(services.rendering);
    engine->setPhysicsContext(services.physics);
    engine->setScriptContext(services.script);
    engine->setInputContext(services.input);
    engine->setSystemContext(services.system);

    engine->getImageLoader()->addLoader(K_loadImage);
    addSoundLoaders(engine->getSoundLoader());
    engine->getLevelLoader()->addLoader(xmlLevelLoadEntry);
    engine->getFontLoader()->addLoader(K_loadFont);
    engine->getFontLoader()->addLoader(K_loadBinFont);

    KBehaviorManager* behaviors = engine->getBehaviorManager();
    behaviors->addBehavior("LookAt", 0, KBLookAt::getNew);
    behaviors->addBehavior("Follow", 0, KBFollow::getNew);
    behaviors->addBehavior("LuaScript", 0, KBLua::getNew);

    registerRenderers(engine->getRendererManager(), glMajor);

    engine->getMeshLoader()->addLoader(xmlMeshLoadEntry);
    engine->getMeshLoader()->addLoader(K_loadBinMesh);
    // A null is passed on unfiltered, so it is addLoader that has to leave it out of the list.
    engine->getMeshLoader()->addLoader(extraMeshLoader);
    engine->getArmatureAnimLoader()->addLoader(xmlArmatureAnimLoad);
    engine->getArmatureAnimLoader()->addLoader(binArmatureAnimLoad);
    engine->getTexturesAnimLoader()->addLoader(xmlTexturesAnimLoad);
    engine->getTexturesAnimLoader()->addLoader(binTexturesAnimLoad);
    engine->getMaterialsAnimLoader()->addLoader(xmlMaterialsAnimLoad);
    engine->getMaterialsAnimLoader()->addLoader(binMaterialsAnimLoad);
}

// Covers each registry that start adds to; a registration in a further one needs its line here
// too.
void KEngineWiring::clear()
{
    KEngine* engine = KEngine::getInstance();
    engine->getImageLoader()->clear();
    engine->getSoundLoader()->clear();
    engine->getLevelLoader()->clear();
    engine->getFontLoader()->clear();
    engine->getMeshLoader()->clear();
    engine->getArmatureAnimLoader()->clear();
    engine->getTexturesAnimLoader()->clear();
    engine->getMaterialsAnimLoader()->clear();
    engine->getBehaviorManager()->clear();
    engine->getRendererManager()->clear();
}

void KEngineWiring::detach()
{
    KEngine* engine = KEngine::getInstance();
    // Cleanup runs while the engine still holds the manager and the contexts. The manager is
    // fetched from the engine, so once detach has set it to null, a second call skips this step.
    if (KPackageManager* manager = engine->getPackageManager())
        manager->cleanup();
    // start does not set these three, yet they are reset here so that the engine keeps no pointer
    // to them.
    engine->setGame(nullptr);
    engine->setLevel(nullptr);
    engine->setRenderer(nullptr);
    engine->setSoundContext(nullptr);
    engine->setRenderingContext(nullptr);
    engine->setPhysicsContext(nullptr);
    engine->setScriptContext(nullptr);
    engine->setInputContext(nullptr);
    engine->setSystemContext(nullptr);
    engine->setPackageManager(nullptr);
}
