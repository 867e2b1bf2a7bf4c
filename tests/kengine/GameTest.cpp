// Game runs: begin/update/end of the current scene with a behaviour the test registers, the fixed
// 60-frame clock, the scene script's per-frame call, physics steps written back into entities,
// and scene changes asked for from inside a frame.
#include "EngineTestSupport.h"
#include "RecordingRenderingContext.h"

#include "KGame.h"
#include "KLevel.h"
#include "KOEntity.h"
#include "KOCamera.h"
#include "KOLight.h"
#include "KRenderer.h"
#include "KTextureRef.h"
#include "KPhysicsProperties.h"
#include "KScene.h"

using namespace enginetest;

namespace {

// The behaviour factory is a plain function that receives only the owner, so the counters reach it
// through this global. SetUp points it at the current fixture's m_counts before any behaviour is
// created.
BehaviorCounts* g_counts = nullptr;
KBehavior* createCounter(KObject3d* owner) { return new TestBehavior(owner, g_counts); }

// Gives each test a level with one scene, at index 0, holding a light whose "Counter" behaviour
// counts updates in m_counts. The tests drive m_game, and the registered test contexts record what
// reaches them.
class GameTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        g_counts = &m_counts;
        KEngine* engine = KEngine::getInstance();
        engine->setLevel(&m_level);
        engine->setGame(&m_game);
        engine->setScriptContext(&m_script);
        engine->setInputContext(&m_input);
        engine->setSystemContext(&m_system);
        // The behaviour must be registered before it can be looked up by name for the light below.
        engine->getBehaviorManager()->addBehavior("Counter", 0, createCounter);
        m_scene = m_level.addNewScene();
        m_owner = m_scene->addNewLight();
        m_owner->addBehavior(engine->getBehaviorManager()->getBehaviorByName("Counter")->getNewBehavior(m_owner));
    }
    void TearDown() override
    {
        // Several tests return with the game still running, while others have already ended it or
        // never began it, so end must work in all three states. It comes before the base TearDown
        // so the scene stops while the engine is still set up.
        m_game.end();
        EngineFixture::TearDown();
    }

    BehaviorCounts m_counts;
    KLevel m_level;
    KGame m_game;
    TestScriptContext m_script;
    TestInputContext m_input;
    // m_dir comes from the base fixture, which is constructed before these members, so its path is
    // ready here.
    TestSystemContext m_system{m_dir.path()};
    KScene* m_scene = nullptr;
    KObject3d* m_owner = nullptr;
};

TEST_F(GameTest, BeginUpdateEndRunTheCurrentScene)
{
    // An update without a running game must do nothing, so the counts below start from 0.
    m_game.update();
    EXPECT_EQ(m_counts.updates, 0) << "no frames before begin";

    m_scene->setScriptFilename("scripts/main.lua");
    m_game.begin();
    EXPECT_TRUE(m_game.isRunning());
    EXPECT_TRUE(m_scene->isRunning());
    ASSERT_EQ(m_script.scripts.size(), 1u);
    EXPECT_EQ(m_script.scripts[0], m_dir.file("scripts/main.lua")) << "relative to the working directory";

    for (int i = 0; i < 3; i++)
        m_game.update();
    // Each update gives one behaviour update, one scene frame, one onSceneUpdate call and one
    // input flush, so three updates give 3 everywhere.
    EXPECT_EQ(m_counts.updates, 3);
    EXPECT_EQ(m_scene->getCurrentFrame(), 3u);
    EXPECT_EQ(m_script.calls, std::vector<std::string>(3, "onSceneUpdate"));
    EXPECT_EQ(m_input.flushes, 3);

    // Inactive objects are not updated.
    m_owner->setActive(false);
    m_game.update();
    EXPECT_EQ(m_counts.updates, 3);
    m_owner->setActive(true);

    m_game.end();
    EXPECT_FALSE(m_game.isRunning());
    EXPECT_FALSE(m_scene->isRunning());
    EXPECT_EQ(m_script.scripts.back(), "<none>") << "the script stops with the scene";
    m_game.update();
    EXPECT_EQ(m_counts.updates, 3);

    // A scene without script stops whatever script ran before.
    m_scene->setScriptFilename(nullptr);
    m_game.begin();
    EXPECT_EQ(m_script.scripts.back(), "<none>");
}

// A host that sleeps for getTimeToNextFrame and then calls runFrames runs exactly one frame per
// wake-up, never zero (a wasted wake-up) and never two (a late one), over whole seconds.
TEST_F(GameTest, TimeToNextFrameWakesTheHostExactlyWhenAFrameIsDue)
{
    EXPECT_EQ(m_game.getTimeToNextFrame(1000), 0u) << "not running";
    m_game.begin();
    EXPECT_EQ(m_game.getTimeToNextFrame(1000), 0u) << "no start tick yet";
    unsigned int tick = 0xFFFFF000u; // wraps around during the run
    // The first call after begin runs no frame and only sets the start tick that the waits are
    // measured from.
    m_game.runFrames(tick);
    for (int frame = 1; frame <= 120; frame++)
    {
        unsigned int wait = m_game.getTimeToNextFrame(tick);
        ASSERT_GE(wait, 1u);
        // At 60 frames a second the limit is 1000 / 60 + 1 = 16 + 1 = 17 ms, because a frame lasts
        // 16.67 ms and waits are whole milliseconds.
        ASSERT_LE(wait, 1000u / KGame::FRAMES_PER_SECOND + 1);
        // One millisecond early nothing may be due. This call must also leave the clock unchanged,
        // since the next one, at the full wait, has to run exactly one frame.
        ASSERT_EQ(m_game.runFrames(tick + wait - 1), 0u) << "frame " << frame << ": the wait is longer than needed";
        tick += wait;
        ASSERT_EQ(m_game.runFrames(tick), 1u) << "frame " << frame;
    }
    EXPECT_EQ(m_counts.updates, 120);
    EXPECT_EQ(m_game.getTimeToNextFrame(tick + 1000), 0u) << "overdue";
}

TEST_F(GameTest, RunFramesKeepsSixtyFramesASecond)
{
    EXPECT_EQ(m_game.runFrames(1000), 0u) << "not running";
    m_game.begin();
    EXPECT_EQ(m_game.runFrames(5000), 0u) << "the first call only starts the clock";
    unsigned int total = 0;
    // The 10 ms steps are shorter than a frame, so some calls run nothing and the time has to add
    // up across calls. The first call has no elapsed time, and the last completes 1000 ms, or 60
    // frames.
    for (unsigned int tick = 5000; tick <= 6000; tick += 10)
        total += m_game.runFrames(tick);
    EXPECT_EQ(total, 60u);
    EXPECT_EQ(m_counts.updates, 60);

    // After a long stall only a few frames are run, then the clock counts from there.
    EXPECT_EQ(m_game.runFrames(16000), KGame::MAX_CATCH_UP_FRAMES);
    EXPECT_EQ(m_game.runFrames(16010), 0u);
    EXPECT_EQ(m_game.runFrames(16017), 1u);

    // The tick wraps around without a burst of frames.
    KGame wrapping;
    KEngine::getInstance()->setGame(&wrapping);
    wrapping.begin();
    wrapping.runFrames(0xFFFFFFF0u);
    // From 0xFFFFFFF0 to 0x10 is 32 ms in unsigned arithmetic, which is 1.92 frames, so one whole
    // frame runs.
    EXPECT_EQ(wrapping.runFrames(0x10u), 1u);
    wrapping.end();
    // The local game is destroyed when the test returns, so the engine is pointed back at the
    // fixture's game.
    KEngine::getInstance()->setGame(&m_game);
}

TEST_F(GameTest, SceneChangesAskedDuringAFrameWaitForItsEnd)
{
    KScene* second = m_level.addNewScene();
    second->setScriptFilename("/s/second.lua");
    m_scene->setScriptFilename("/s/first.lua");
    bool firstRunningDuringScript = false;
    // Called from inside the scene script's call. The guard limits the request to the first scene,
    // so nothing is asked for once the second is current. The flag is taken right after the
    // request, when a change made at once would already show.
    m_script.onCall = [&](const char*) {
        if (m_level.getCurrentScene() != m_scene)
            return;
        m_level.changeCurrentScene(1);
        firstRunningDuringScript = m_scene->isRunning() && m_level.getCurrentScene() == m_scene;
    };

    m_game.begin();
    m_game.update();
    EXPECT_TRUE(firstRunningDuringScript) << "the scene whose script asks keeps running until the frame ends";
    EXPECT_FALSE(m_script.runScriptDuringCall) << "the asking script is never replaced under its feet";
    EXPECT_EQ(m_counts.updates, 1) << "the rest of the frame still ran";
    // By the time update returns the switch is complete: the first scene has stopped, the second
    // is running and its script was the last one started.
    EXPECT_EQ(m_level.getCurrentScene(), second);
    EXPECT_FALSE(m_scene->isRunning());
    EXPECT_TRUE(second->isRunning());
    EXPECT_EQ(m_script.scripts.back(), "/s/second.lua");

    // Asking for the current scene cancels an earlier request of the same frame.
    m_script.onCall = [&](const char*) {
        m_level.changeCurrentScene(0);
        m_level.changeCurrentScene(1);
    };
    m_game.update();
    EXPECT_EQ(m_level.getCurrentScene(), second);
    EXPECT_FALSE(m_level.isSceneRequested());
}

TEST_F(GameTest, PhysicsStepsMoveBodiesAndGameCodeMovesThemBack)
{
    TestPhysicsContext physics;
    KEngine::getInstance()->setPhysicsContext(&physics);
    KOEntity* ball = m_scene->addNewEntity(nullptr);
    *ball->getBoundingBox() = KBox3d(KVector3(-1), KVector3(1));
    // The three entities cover the kinds of body: the ball has mass and is moved by the
    // simulation, the ground keeps the default mass of 0 and is static, and the sensor is a ghost.
    ball->createPhysicsProperties()->setMass(1.0f);
    ball->setPosition(KVector3(0, 0, 10));
    KOEntity* ground = m_scene->addNewEntity(nullptr);
    *ground->getBoundingBox() = KBox3d(KVector3(-1), KVector3(1));
    ground->createPhysicsProperties();
    KOEntity* sensor = m_scene->addNewEntity(nullptr);
    *sensor->getBoundingBox() = KBox3d(KVector3(-1), KVector3(1));
    sensor->createPhysicsProperties()->setGhost(true);
    m_scene->setGravity(KVector3(0, 0, -5));

    // Bodies are created when the scene begins, so the physics context, the entities' properties
    // and the gravity are all set before this. The light has no physics properties, hence three
    // objects.
    m_game.begin();
    ASSERT_EQ(physics.liveObjects(), 3u);
    expectNear(physics.gravity, KVector3(0, 0, -5));
    m_game.update();
    m_game.update();
    EXPECT_EQ(physics.steps, 2);
    expectNear(ball->getPosition(), KVector3(0, 0, 9));
    // The step's result must reach the entity's transformed position as well as its own position,
    // within the same update.
    expectNear(ball->getTransformedPosition(), KVector3(0, 0, 9));
    expectNear(ground->getPosition(), KVector3());
    unsigned int groundId = ground->getPhysicsProperties()->getCollisionObjectId();
    EXPECT_EQ(physics.objects[groundId].transformsSet, 0) << "an unmoved body is left to the simulation";

    // Game code moves the static body and the sensor: both are placed before the next step.
    ground->setPosition(KVector3(3, 0, 0));
    sensor->setPosition(KVector3(0, 4, 0));
    m_game.update();
    expectNear(physics.objects[groundId].position, KVector3(3, 0, 0));
    expectNear(physics.objects[sensor->getPhysicsProperties()->getCollisionObjectId()].position, KVector3(0, 4, 0));

    // Ending the scene releases its shapes and objects in the context and resets the ids held by
    // the entities to 0, so no entity keeps the id of a deleted body.
    m_game.end();
    EXPECT_EQ(physics.liveObjects(), 0u);
    EXPECT_EQ(physics.liveShapes(), 0u);
    EXPECT_EQ(ball->getPhysicsProperties()->getCollisionObjectId(), 0u);
}

} // namespace

namespace {

// A renderer that records which scene it drew through which camera.
class RecordingRenderer : public KRenderer
{
public:
    void destroy() override { delete this; }
    const char* getName() override { return "Recording"; }
    // Draws nothing and only notes the scene and camera pointers, in call order, so the test can
    // check the sequence.
    void drawScene(KScene* scene, KOCamera* camera) override { draws.push_back({scene, camera}); }
    void drawText(KOText*) override {}
    std::vector<std::pair<KScene*, KOCamera*>> draws;
};

TEST_F(GameTest, DrawShowsRenderTargetsThenTheViewThenItsLayer)
{
    RecordingRenderingContext render;
    RecordingRenderer renderer;
    KEngine::getInstance()->setRenderingContext(&render);
    KEngine::getInstance()->setRenderer(&renderer);

    // The game was never begun here: drawing does not depend on it running. The scene has no
    // camera yet, so the renderer must not be called.
    m_game.draw();
    EXPECT_EQ(render.count("clear"), 1) << "a scene without camera is only cleared";
    EXPECT_TRUE(renderer.draws.empty());

    KOCamera* mirror = m_scene->addNewCamera();
    KOCamera* view = m_scene->addNewCamera();
    // The view camera is chosen explicitly. The mirror camera is drawn too, but only because it
    // has a texture to render into.
    m_scene->setCurrentCamera(view);
    KTextureRef* target = m_level.loadTexture("mirror-target", false, false);
    target->setTextureId(9);
    target->setWidth(64);
    target->setHeight(32);
    mirror->setRenderColorTexture(target);
    KScene* hud = m_level.addNewScene();
    KOCamera* hudCamera = hud->addNewCamera();
    // The layer number counts from 1, so 2 is the scene at index 1, the hud. No current camera is
    // set there, yet the camera added to it is the one used.
    view->setSceneLayer(2);

    // Forgets the calls of the first draw so that the framebuffer counts cover the second draw
    // only.
    render.calls.clear();
    m_game.draw();
    ASSERT_EQ(renderer.draws.size(), 3u);
    EXPECT_EQ(renderer.draws[0], std::make_pair(m_scene, mirror));
    EXPECT_EQ(renderer.draws[1], std::make_pair(m_scene, view));
    EXPECT_EQ(renderer.draws[2], std::make_pair(hud, hudCamera));
    // Only the mirror camera has a render target, so one framebuffer is created, given the texture
    // and deleted again within the same draw.
    EXPECT_EQ(render.count("createFramebuffer"), 1);
    EXPECT_EQ(render.count("deleteFramebuffer"), 1);
    EXPECT_EQ(render.count("attachFramebufferTexture"), 1);

    // Without a rendering context nothing is drawn.
    KEngine::getInstance()->setRenderingContext(nullptr);
    m_game.draw();
    EXPECT_EQ(renderer.draws.size(), 3u);
}

} // namespace
