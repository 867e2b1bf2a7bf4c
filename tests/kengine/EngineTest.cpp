// Engine: the behaviour and renderer registries, loader chains reached through the engine, and
// level loading: doesLevelExist, loadLevel, requestLoadLevel and updateRequests.
#include "EngineTestSupport.h"

#include <sstream>

#include "KFileOpenHook.h"
#include "KFileTools.h"
#include "KGame.h"
#include "KStdFile.h"
#include "KLevel.h"
#include "KMeshRef.h"
#include "KOLight.h"
#include "KObject3d.h"
#include "KRenderer.h"
#include "KScene.h"

using namespace enginetest;

namespace {

// Empty on purpose: it gives the tests below their own suite name and serves as the base of
// EngineLevelTest. All set-up comes from EngineFixture, which registers no level loader.
class EngineTest : public EngineFixture
{
};

// A factory is a plain function and can carry no state, so the counter its behaviours need lives
// at namespace scope, where it outlasts the objects that own them.
BehaviorCounts g_behaviorCounts;
KBehavior* createTestBehavior(KObject3d* owner) { return new TestBehavior(owner, &g_behaviorCounts); }
// A distinct function with the same body, so registering "LookAt" again changes the factory as
// well as the object type.
KBehavior* createOtherBehavior(KObject3d* owner) { return new TestBehavior(owner, &g_behaviorCounts); }

TEST_F(EngineTest, BehaviorManagerKeepsOrderAndFindsByName)
{
    KBehaviorManager* manager = KEngine::getInstance()->getBehaviorManager();
    manager->addBehavior("LookAt", 0, createTestBehavior);
    manager->addBehavior("Follow", 4, createTestBehavior);
    // An empty name, a null name and a null factory are all refused, which is why five calls leave
    // two entries.
    manager->addBehavior("", 0, createTestBehavior);
    manager->addBehavior(nullptr, 0, createTestBehavior);
    manager->addBehavior("NoFunction", 0, nullptr);
    // Fatal on a mismatch, because the next lines dereference what getBehaviorByIndex returns.
    ASSERT_EQ(manager->getBehaviorsNumber(), 2u);
    EXPECT_STREQ(manager->getBehaviorByIndex(0)->getName(), "LookAt");
    EXPECT_EQ(manager->getBehaviorByIndex(1)->getObjectType(), 4);
    EXPECT_EQ(manager->getBehaviorByIndex(2), nullptr);
    EXPECT_EQ(manager->getBehaviorByName("Follow"), manager->getBehaviorByIndex(1));
    // Names match case-sensitively, and a null name finds nothing.
    EXPECT_EQ(manager->getBehaviorByName("follow"), nullptr);
    EXPECT_EQ(manager->getBehaviorByName(nullptr), nullptr);

    // Registering a name again (as a restart of the wiring does) replaces it in place.
    manager->addBehavior("LookAt", 2, createOtherBehavior);
    ASSERT_EQ(manager->getBehaviorsNumber(), 2u);
    // The entry keeps index 0 while its type goes from 0 to 2, so replacing does not shift
    // "Follow" from index 1.
    EXPECT_EQ(manager->getBehaviorByIndex(0)->getObjectType(), 2);

    KObject3d owner;
    KBehavior* behavior = manager->getBehaviorByName("Follow")->getNewBehavior(&owner);
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(behavior->getOwner(), &owner);
    EXPECT_EQ(owner.getBehaviorsNumber(), 0u) << "the caller adds it";
    // From here the object is responsible for the behaviour; until this call it belongs to the
    // test, since getNewBehavior does not attach it.
    owner.addBehavior(behavior);

    manager->clear();
    EXPECT_EQ(manager->getBehaviorsNumber(), 0u);
}

class NamedRenderer : public KRenderer
{
public:
    // The renderer frees itself, so an instance has to come from new, as in createNamedRenderer,
    // and its pointer is dead after this call.
    void destroy() override { delete this; }
    const char* getName() override { return "Named"; }
    void drawScene(KScene*, KOCamera*) override {}
    void drawText(KOText*) override {}
};
KRenderer* createNamedRenderer() { return new NamedRenderer(); }

TEST_F(EngineTest, RendererManagerFindsByNameAndBuildsRenderers)
{
    KRendererManager* manager = KEngine::getInstance()->getRendererManager();
    manager->addRenderer("StandardRenderer", createNamedRenderer);
    manager->addRenderer("FixedRenderer", createNamedRenderer);
    // A repeated name and a null factory add no entry: four calls give a count of 2, with
    // "FixedRenderer" still at index 1.
    manager->addRenderer("FixedRenderer", createNamedRenderer);
    manager->addRenderer("Broken", nullptr);
    EXPECT_EQ(manager->getRenderersNumber(), 2u);
    EXPECT_STREQ(manager->getRendererByIndex(1)->getName(), "FixedRenderer");
    EXPECT_EQ(manager->getRendererByName("Broken"), nullptr);
    EXPECT_EQ(manager->getRendererByName(nullptr), nullptr);

    KRenderer* renderer = manager->getRendererByName("StandardRenderer")->getNewRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_STREQ(renderer->getName(), "Named");
    renderer->destroy();
}

// A second mesh format: "alt N" gives N + 10 submeshes.
int g_altCalls = 0;
// The offset of 10 shows which loader filled a mesh: "alt 1" gives 11 submeshes where "mesh 1"
// would give 1. The call is counted before the tag is checked, so refusals count too.
bool loadAltMesh(const char* filename, void* data)
{
    g_altCalls++;
    int count = 0;
    if (!readTagged(filename, "alt", &count))
        return false;
    static_cast<KMesh*>(data)->allocSubMeshs((unsigned int)count + 10);
    return true;
}

TEST_F(EngineTest, LevelResourcesGoThroughTheEnginesLoaderChainsInOrder)
{
    // The fixture has already registered loadTestMesh, so this loader is second in the chain.
    KEngine::getInstance()->getMeshLoader()->addLoader(loadAltMesh);
    g_altCalls = 0;
    std::string plain = m_dir.file("plain.mesh");
    std::string alt = m_dir.file("alt.mesh");
    writeWithTime(plain, "mesh 2");
    writeWithTime(alt, "alt 1");
    KLevel level;

    KMeshRef* first = level.loadMesh(plain.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getMesh()->getSubMeshsNumber(), 2u);
    EXPECT_EQ(g_altCalls, 0) << "the chain stops at the first loader that accepts";

    KMeshRef* second = level.loadMesh(alt.c_str());
    ASSERT_NE(second, nullptr);
    // The first loader was asked about alt.mesh as well and refused its tag before the chain moved
    // on, so it has two calls against one for loadAltMesh.
    EXPECT_EQ(loadCounts().meshes, 2);
    EXPECT_EQ(g_altCalls, 1);
    EXPECT_EQ(second->getMesh()->getSubMeshsNumber(), 11u);

    KEngine::getInstance()->getMeshLoader()->clear();
    EXPECT_EQ(level.loadMesh(m_dir.file("other.mesh").c_str()), nullptr) << "no loader, no mesh";
}

// The tiny level format: "level" then one scene name per word.
bool loadTestLevel(const char* filename, void* data)
{
    // Counted before the file is read, so a missing or malformed file still shows up as an
    // attempt.
    loadCounts().levels++;
    char* text = readTextFile(filename);
    if (!text)
        return false;
    // The stream takes its own copy of the text, so the buffer can be freed at once, ahead of the
    // early return below.
    std::istringstream words(text);
    delete[] text;
    std::string word;
    if (!(words >> word) || word != "level")
        return false;
    KLevel* level = static_cast<KLevel*>(data);
    // Clearing waits until the tag has been accepted, so a refused file leaves the level as it
    // was. With "level Menu World", the scene "Start" goes and Menu and World take indices 0 and
    // 1.
    level->clear();
    while (words >> word)
        level->addNewScene()->setName(word.c_str());
    return true;
}

class EngineLevelTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // Must run first: the base resets the engine, which would undo the system context set
        // below.
        EngineTest::SetUp();
        KEngine* engine = KEngine::getInstance();
        engine->getLevelLoader()->addLoader(loadTestLevel);
        engine->setLevel(&m_level);
        engine->setSystemContext(&m_system);
        // A scene that no level file contains, so a test can tell an untouched level from a loaded
        // one.
        m_level.addNewScene()->setName("Start");
        writeWithTime(m_dir.file("two.level"), "level Menu World");
        writeWithTime(m_dir.file("bad.level"), "nonsense");
    }

    KLevel m_level;
    // m_dir belongs to the base class and is therefore constructed before this initializer reads
    // its path.
    TestSystemContext m_system{m_dir.path()};
};

TEST_F(EngineLevelTest, LevelFilesResolveAgainstTheWorkingDirectory)
{
    KEngine* engine = KEngine::getInstance();
    EXPECT_EQ(engine->getFullFilename("two.level"), m_dir.file("two.level"));
    EXPECT_EQ(engine->getFullFilename("/abs/x.level"), "/abs/x.level");
    EXPECT_EQ(engine->getFullFilename(nullptr), "");

    EXPECT_TRUE(engine->doesLevelExist("two.level"));
    EXPECT_TRUE(engine->doesLevelExist(m_dir.file("two.level").c_str()));
    EXPECT_FALSE(engine->doesLevelExist("three.level"));
    EXPECT_FALSE(engine->doesLevelExist(""));
    EXPECT_FALSE(engine->doesLevelExist(nullptr));
    EXPECT_FALSE(engine->doesLevelExist(".")) << "a directory is no level";

    // With no system context there is no working directory to prepend, so the name comes back
    // unchanged.
    engine->setSystemContext(nullptr);
    EXPECT_EQ(engine->getFullFilename("two.level"), "two.level");
}

// Serves one virtual name from a real file, as a mounted package serves its entities.
class OneFileHook : public KFileOpenHook
{
public:
    OneFileHook(std::string name, std::string real) : m_name(std::move(name)), m_real(std::move(real)) {}
    KFile* open(const char* path, const char* mode) override
    {
        // The comparison is on the whole path. The engine resolves a relative name against the
        // working directory first, so m_name has to hold the resolved form.
        return m_name == path ? KStdFile::getNew(m_real.c_str(), mode) : nullptr;
    }

private:
    std::string m_name;
    std::string m_real;
};

TEST_F(EngineLevelTest, PackagedLevelsExistAndLoad)
{
    OneFileHook hook(m_dir.file("packed/game.level"), m_dir.file("two.level"));
    // The hook is a local object registered by address, so it must be unregistered before the test
    // returns.
    K_registerFileOpenHook(&hook);
    KEngine* engine = KEngine::getInstance();
    EXPECT_TRUE(engine->doesLevelExist("packed/game.level"));
    EXPECT_TRUE(engine->loadLevel("packed/game.level"));
    EXPECT_EQ(m_level.getScenesNumber(), 2u);
    K_registerFileOpenHook(nullptr);
    EXPECT_FALSE(engine->doesLevelExist("packed/game.level"));
}

TEST_F(EngineLevelTest, LoadLevelFillsTheEnginesLevel)
{
    KEngine* engine = KEngine::getInstance();
    EXPECT_TRUE(engine->loadLevel("two.level"));
    ASSERT_EQ(m_level.getScenesNumber(), 2u);
    EXPECT_STREQ(m_level.getSceneByIndex(1)->getName(), "World");

    // Both failures come before the loader clears the level: the first has no text to read, the
    // second does not start with "level". The two scenes loaded above therefore stay.
    EXPECT_FALSE(engine->loadLevel("missing.level"));
    EXPECT_FALSE(engine->loadLevel("bad.level"));
    EXPECT_EQ(m_level.getScenesNumber(), 2u) << "a failed load leaves the level";

    engine->setLevel(nullptr);
    EXPECT_FALSE(engine->loadLevel("two.level"));
}

TEST_F(EngineLevelTest, RequestedLevelsLoadOnlyAtUpdateRequests)
{
    KEngine* engine = KEngine::getInstance();
    engine->updateRequests();
    EXPECT_EQ(loadCounts().levels, 0) << "nothing requested";

    // Even a refused file raises the level count, so a count of exactly 1 later proves that
    // bad.level was never tried.
    engine->requestLoadLevel("bad.level");
    engine->requestLoadLevel("two.level");
    EXPECT_TRUE(engine->isLevelRequested());
    EXPECT_STREQ(m_level.getSceneByIndex(0)->getName(), "Start") << "not loaded yet";

    engine->updateRequests();
    EXPECT_FALSE(engine->isLevelRequested());
    EXPECT_EQ(loadCounts().levels, 1) << "the later request replaced the earlier";
    EXPECT_EQ(m_level.getScenesNumber(), 2u);
    engine->updateRequests();
    EXPECT_EQ(loadCounts().levels, 1) << "a request is performed once";

    engine->requestLoadLevel("two.level");
    engine->requestLoadLevel(nullptr);
    engine->updateRequests();
    EXPECT_EQ(loadCounts().levels, 1) << "null cancels";
}

TEST_F(EngineLevelTest, LoadingDuringAGameEndsTheOldSceneAndBeginsTheNew)
{
    KGame game;
    KEngine::getInstance()->setGame(&game);
    KScene* start = m_level.getCurrentScene();
    // Declared outside the scene because the behaviour's destructor writes to it when the level is
    // replaced.
    BehaviorCounts counts;
    KObject3d* owner = start->addNewLight();
    owner->addBehavior(new TestBehavior(owner, &counts));
    game.begin();
    ASSERT_TRUE(start->isRunning());

    KEngine::getInstance()->requestLoadLevel("two.level");
    // The request is still pending during this frame, so the old scene gets its update before
    // updateRequests replaces it.
    game.update();
    EXPECT_EQ(counts.updates, 1);
    // Frees the old scene, so start and owner must not be used after this call.
    KEngine::getInstance()->updateRequests();
    EXPECT_EQ(counts.destroyed, 1) << "the old scene was ended and freed";
    ASSERT_NE(m_level.getCurrentScene(), nullptr);
    EXPECT_STREQ(m_level.getCurrentScene()->getName(), "Menu");
    EXPECT_TRUE(m_level.getCurrentScene()->isRunning());
    EXPECT_TRUE(game.isRunning());
    game.end();
    EXPECT_FALSE(m_level.getCurrentScene()->isRunning());
}

} // namespace
