// KGame: the game run of the engine's level. begin() starts the level's current scene, update()
// advances it by one fixed frame (the engine runs 60 frames a second), draw() shows it through the
// current scene's current camera, end() stops it. A game plugin derives from it to add its own
// logic around these steps; the editor uses it unchanged. The game owns nothing: it works on the
// engine's level, services and renderer.
//
// The running flag is what behaviours and the editor test: it is true from begin() to end().
#pragma once

class KScene;
class KOCamera;

class KGame
{
public:
    // Frames per second of the fixed game step.
    static constexpr unsigned int FRAMES_PER_SECOND = 60;
    // runFrames never runs more frames than this in one call, so a stalled host does not spend
    // seconds catching up.
    static constexpr unsigned int MAX_CATCH_UP_FRAMES = 6;

    KGame() = default;
    virtual ~KGame() {}
    KGame(const KGame&) = delete;
    KGame& operator=(const KGame&) = delete;

    bool isRunning() const { return m_isRunning; }

    // Sets the running flag and begins the current scene (onBeginScene). Does nothing while running.
    virtual void begin();
    // One frame: updates the current scene (behaviours, script, physics, objects), moves the
    // sound listener to the current camera and flushes the input context. Nothing when not running.
    virtual void update();
    // Draws the current scene: the current camera's render-to-texture cameras first, then the
    // scene through its current camera, then the scene layer that camera names. Nothing when there
    // is no rendering context or no current scene; a scene without camera only clears the frame.
    virtual void draw();
    // Ends the current scene (onEndScene) and clears the running flag. Does nothing when not
    // running.
    virtual void end();

    // Called when the level's current scene starts (begin, a scene change, a level load):
    // begins that scene. A derived game calls the base first.
    virtual void onBeginScene();
    // Called when the current scene stops (end, a scene change, a level load): ends that scene.
    virtual void onEndScene();

    // Runs the update() calls due at the given millisecond tick (a KSystemContext tick) at
    // FRAMES_PER_SECOND, counting from the first call after begin(); returns how many ran.
    // At most MAX_CATCH_UP_FRAMES run per call; frames beyond that are dropped.
    unsigned int runFrames(unsigned int tick);
    // Milliseconds from tick until runFrames has its next frame due: 0 when one is due now or
    // before the first call (no start tick yet), at most 1000 / FRAMES_PER_SECOND + 1.
    unsigned int getTimeToNextFrame(unsigned int tick) const;

protected:
    // The engine level's current scene; null when there is none.
    KScene* getCurrentScene() const;

private:
    void drawCameraView(KScene* scene, KOCamera* camera, bool clearColor);

    bool m_isRunning = false;
    bool m_hasStartTick = false;
    unsigned int m_startTick = 0;
    unsigned long long m_framesRun = 0;
};
