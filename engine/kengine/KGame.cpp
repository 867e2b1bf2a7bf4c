/*
 * Runs a level's current scene at a fixed rate and draws it. The host calls begin(), then
 * runFrames() with a millisecond tick, which turns elapsed time into update() calls, and draw()
 * whenever it wants a picture; end() closes the run. The frame count and start tick are shared by
 * runFrames() and getTimeToNextFrame(), which must round in matching ways. The current scene is
 * looked up through the engine each time because a script may change it in the middle of a frame.
 */
#include "KGame.h"

#include "KEngine.h"
#include "KInputContext.h"
#include "KLevel.h"
#include "KOCamera.h"
#include "KRenderingContext.h"
#include "KScene.h"
#include "KSoundContext.h"
#include "KTextureRef.h"
#include "KVector4.h"

KScene* KGame::getCurrentScene() const
{
    KLevel* level = KEngine::getInstance()->getLevel();
    return level ? level->getCurrentScene() : nullptr;
}

void KGame::begin()
{
    if (m_isRunning)
        return;
    m_isRunning = true;
    // Forgetting the start tick makes the next runFrames() count from its own tick, so time spent
    // before the run causes no burst of frames.
    m_hasStartTick = false;
    m_framesRun = 0;
    onBeginScene();
}

void KGame::end()
{
    if (!m_isRunning)
        return;
    // The flag is still true here, so code run by the ending scene sees the game as running.
    onEndScene();
    m_isRunning = false;
}

void KGame::onBeginScene()
{
    if (KScene* scene = getCurrentScene())
    {
        // Data left waiting is read before the scene begins, so its behaviours do not start on
        // empty meshes or sounds.
        if (KLevel* level = KEngine::getInstance()->getLevel())
            level->loadSceneData(scene);
        scene->begin();
    }
}

void KGame::onEndScene()
{
    if (KScene* scene = getCurrentScene())
        scene->end();
}

void KGame::update()
{
    if (!m_isRunning)
        return;
    KEngine* engine = KEngine::getInstance();

    if (KScene* scene = getCurrentScene())
    {
        scene->update();

        // The listener hears from the current camera of the scene still current after the frame
        // (a script may have changed scenes during it).
        KScene* current = getCurrentScene();
        KOCamera* camera = current ? current->getCurrentCamera() : nullptr;
        KSoundContext* sound = engine->getSoundContext();
        if (camera && sound)
        {
            KVector3 position = camera->getTransformedPosition();
            KVector3 direction = camera->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
            KVector3 up = camera->getUniformRotatedVector(KVector3(0.0f, 1.0f, 0.0f));
            sound->updateListener(position, direction, up);
        }
    }

    // Flushing comes after the scene update, so the frame's input is still there for the scripts;
    // it happens even without a current scene.
    if (KInputContext* input = engine->getInputContext())
        input->flush();
}

unsigned int KGame::runFrames(unsigned int tick)
{
    if (!m_isRunning)
        return 0;
    if (!m_hasStartTick)
    {
        m_hasStartTick = true;
        m_startTick = tick;
        m_framesRun = 0;
    }

    // Ticks wrap around: the unsigned difference is the elapsed time.
    unsigned int elapsed = tick - m_startTick;
    // The product is 64-bit because 60 times the tick count would pass 32 bits after about 20
    // hours. At 100 ms, 100 * 60 / 1000 gives 6 frames due.
    unsigned long long due = (unsigned long long)elapsed * FRAMES_PER_SECOND / 1000;
    if (due <= m_framesRun)
        return 0;
    unsigned long long missing = due - m_framesRun;
    if (missing > MAX_CATCH_UP_FRAMES)
    {
        // Dropped frames are forgotten: counting restarts from now, so the game slows down
        // instead of hurrying to catch up.
        m_startTick = tick;
        m_framesRun = 0;
        // After a 200 ms stall 12 frames are due: 6 run now, and the next one falls due 17 ms
        // after this tick.
        missing = MAX_CATCH_UP_FRAMES;
        due = 0;
    }

    unsigned int run = 0;
    // The running flag is tested before each frame because update() may end the game.
    for (unsigned long long i = 0; i < missing && m_isRunning; i++)
    {
        update();
        run++;
    }
    m_framesRun = due;
    return run;
}

unsigned int KGame::getTimeToNextFrame(unsigned int tick) const
{
    if (!m_isRunning || !m_hasStartTick)
        return 0;
    unsigned int elapsed = tick - m_startTick;
    // The first millisecond at which (elapsed * FRAMES_PER_SECOND / 1000) exceeds m_framesRun.
    unsigned long long dueAt = ((m_framesRun + 1) * 1000 + FRAMES_PER_SECOND - 1) / FRAMES_PER_SECOND;
    // The division rounds up to match the rounding down in runFrames: the first three frames fall
    // due at 17, 34 and 50 ms.
    return dueAt > elapsed ? (unsigned int)(dueAt - elapsed) : 0;
}

// Needs a rendering context and a camera, which draw() has checked. The camera is enabled before
// the scene is drawn so that its current matrices are up to date.
void KGame::drawCameraView(KScene* scene, KOCamera* camera, bool clearColor)
{
    KRenderingContext* render = KEngine::getInstance()->getRenderingContext();
    if (clearColor)
    {
        const KVector3& color = camera->getClearColor();
        render->setClearColor(KVector4(color.x, color.y, color.z, 1.0f));
        render->clear(K_COLOR_BUFFER | K_DEPTH_BUFFER);
    }
    else
    {
        // The depths of the main view are wiped so they cannot hide the layer, while its colours
        // stay.
        render->clear(K_DEPTH_BUFFER);
    }
    camera->enable();
    scene->draw(camera);
    scene->drawObjectsBehaviors();
}

void KGame::draw()
{
    KEngine* engine = KEngine::getInstance();
    KRenderingContext* render = engine->getRenderingContext();
    KScene* scene = getCurrentScene();
    if (!render || !scene)
        return;

    int viewport[4] = {0, 0, 0, 0};
    // Saved because each render-to-texture camera sets the viewport to its texture's size, and the
    // main view needs the original back.
    render->getViewport(viewport);

    // Cameras that render into textures draw first, so the main view can show those textures.
    for (unsigned int i = 0; i < scene->getCamerasNumber(); i++)
    {
        KOCamera* camera = scene->getCameraByIndex(i);
        KTextureRef* colorTexture = camera->getRenderColorTexture();
        if (!camera->isActive() || !colorTexture || colorTexture->getTextureId() == 0)
            continue;
        unsigned int width = colorTexture->getWidth();
        unsigned int height = colorTexture->getHeight();
        if (width == 0 || height == 0)
            continue;

        unsigned int previousFramebuffer = 0;
        // The host may be drawing into a framebuffer of its own, so the one bound now is restored
        // afterwards rather than assuming 0.
        render->getCurrentFramebuffer(&previousFramebuffer);
        unsigned int framebuffer = 0;
        render->createFramebuffer(&framebuffer);
        render->bindFramebuffer(framebuffer);
        render->attachFramebufferTexture(K_ATTACH_COLOR0, colorTexture->getTextureId());
        if (KTextureRef* depthTexture = camera->getRenderDepthTexture())
            render->attachFramebufferTexture(K_ATTACH_DEPTH, depthTexture->getTextureId());
        K_ATTACHMENTS drawBuffer = K_ATTACH_COLOR0;
        render->setDrawBuffers(&drawBuffer, 1);

        render->setViewport(0, 0, width, height);
        drawCameraView(scene, camera, true);

        render->bindFramebuffer(previousFramebuffer);
        render->deleteFramebuffer(framebuffer);
        render->setViewport(viewport[0], viewport[1], (unsigned int)viewport[2], (unsigned int)viewport[3]);
    }

    KOCamera* camera = scene->getCurrentCamera();
    if (!camera)
    {
        render->setClearColor(KVector4(0.0f, 0.0f, 0.0f, 1.0f));
        render->clear(K_COLOR_BUFFER | K_DEPTH_BUFFER);
        return;
    }
    drawCameraView(scene, camera, true);

    // A layer scene (a HUD, say) is drawn over the view through its own current camera, keeping
    // the colours drawn so far.
    unsigned int layer = camera->getSceneLayer();
    KLevel* level = engine->getLevel();
    if (layer > 0 && level)
    {
        // Layers count from 1 so that 0 can mean none: layer 1 is scene 0. A layer naming the
        // scene being drawn is skipped.
        KScene* layerScene = level->getSceneByIndex(layer - 1);
        KOCamera* layerCamera = layerScene ? layerScene->getCurrentCamera() : nullptr;
        if (layerScene && layerScene != scene && layerCamera)
        {
            // update() advances the current scene alone, so the layer's object matrices are
            // refreshed here before drawing.
            layerScene->updateObjectsMatrices();
            drawCameraView(layerScene, layerCamera, false);
        }
    }
}
