/*
 * Runs a game from start to finish. run() resolves the project, opens the window, builds the
 * services, loads the package and level, then repeats events, update, draw and swap until the
 * window closes, the engine goes inactive, a stop is requested or the frame limit is reached. The
 * steps depend on each other: the services need the GL context, and the level needs the wired
 * engine. The destructor calls shutdown(), which releases whatever was created, so run() can
 * return early without cleaning up.
 */
#include "KPlayer.h"

#include "KEngineWiring.h"
#include "KFrameCapture.h"
#include "KPngWriter.h"
#include "KSDLInput.h"
#include "KSDLSystemContext.h"

#include "KALContext.h"
#include "KBulletContext.h"
#include "KGLContext.h"
#include "KPackageManagerNPK.h"
#include "KRenderers.h"
#include "KScript.h"
#include "KScriptLimits.h"

#include "KEngine.h"
#include "KGame.h"
#include "KImage.h"
#include "KLevel.h"
#include "KRenderer.h"
#include "KRendererCreator.h"
#include "KStopFlag.h"
#include "KTools.h"

#if __has_include("KAssimpMeshLoader.h")
#include "KAssimpMeshLoader.h"
// Defined only when the header can be found; createServices() then passes assimpMeshLoad to the
// wiring, and otherwise the player builds without that loader.
#define KORVANE_HAVE_ASSIMP_LOADER 1
#endif

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Start-up timing (the level open benchmark): KORVANE_REPORT_FIRST_FRAME makes the first frame
// shown print one line on standard output, as the editor's does.
void reportFirstFrame()
{
    static bool reported = false;
    if (reported)
        return;
    // Set even when the variable is absent, so the environment is read for the first frame only.
    reported = true;
    if (getenv("KORVANE_REPORT_FIRST_FRAME"))
    {
        printf("first frame drawn\n");
        fflush(stdout);
    }
}

// Flushes each line, because output to a pipe is buffered and a program reading these messages
// would otherwise get them late.
void say(const std::string& text)
{
    printf("KorvanePlayer: %s\n", text.c_str());
    fflush(stdout);
}

// The stop flag's event pump while a script runs long: a close of the window (SDL_QUIT) raises
// the flag; the events stay queued for the game loop.
void pumpWindowClose()
{
    // SDL_HasEvent looks only at events already queued, so the pump must come first for a fresh
    // close to be noticed.
    SDL_PumpEvents();
    if (SDL_HasEvent(SDL_QUIT))
        KStopFlag::request(0);
}
}

KPlayer::KPlayer() = default;

KPlayer::~KPlayer()
{
    shutdown();
}

// On failure, whatever was already created stays in the members, where shutdown() finds and
// releases it.
bool KPlayer::openWindow(const KPlayerArguments& arguments, const std::string& title)
{
    // Controllers are optional: a machine without joystick support still plays.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0 && SDL_Init(SDL_INIT_VIDEO) != 0)
    {
        say(std::string("cannot start SDL: ") + SDL_GetError());
        return false;
    }
    m_sdlStarted = true;

    // These must be set before the window is created, since they decide the pixel format it gets.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (arguments.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, (int)arguments.width,
                                (int)arguments.height, flags);
    if (!m_window)
    {
        say(std::string("cannot open the game window: ") + SDL_GetError());
        return false;
    }
    m_glContext = SDL_GL_CreateContext(m_window);
    if (!m_glContext)
    {
        say(std::string("cannot create the OpenGL context: ") + SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(m_window, m_glContext);
    // Headless runs draw as fast as they can.
    SDL_GL_SetSwapInterval(arguments.vsync && arguments.frames == 0 ? 1 : 0);
    return true;
}

// Needs the window and a current GL context, because the version text read below decides the
// wiring and the default renderer. The player keeps ownership of every service; the engine
// receives plain pointers, which shutdown() must withdraw before the objects go.
void KPlayer::createServices()
{
    m_soundContext = std::make_unique<KALContext>();
    m_renderingContext = std::make_unique<KGLContext>();
    m_physicsContext = std::make_unique<KBulletContext>();
    m_scriptContext = std::make_unique<KScript>();
    m_inputContext = std::make_unique<KSDLInput>();
    m_systemContext = std::make_unique<KSDLSystemContext>();
    m_level = std::make_unique<KLevel>();
    m_game = std::make_unique<KGame>();
    m_packageManager = std::make_unique<KPackageManagerNPK>();

    m_physicsContext->setSimulationQuality(2);
    KScriptLimits::setMemoryCap(KScriptLimits::getMemoryCapSetting(KScriptLimits::PLAYER_MEMORY_CAP));
    KStopFlag::setEventPump(pumpWindowClose);
    m_systemContext->setWindow(m_window);
    m_systemContext->setWorkingDirectory(m_project.directory);
    // With a frame limit, time comes from the ticks run() sets, so it does not depend on how fast
    // the machine draws.
    m_systemContext->useFixedClock(m_arguments.frames > 0);

    // Gives the input context its first screen size; pollEvents() repeats this whenever the size
    // changes.
    unsigned int width = 0, height = 0;
    m_systemContext->getScreenSize(&width, &height);
    m_inputContext->setScreenSize(width, height);

    KEngineServices services;
    services.sound = m_soundContext.get();
    services.rendering = m_renderingContext.get();
    services.physics = m_physicsContext.get();
    services.script = m_scriptContext.get();
    services.input = m_inputContext.get();
    services.system = m_systemContext.get();
    services.packageManager = m_packageManager.get();
    int glMajor = parseGLMajorVersion(m_renderingContext->getVersionText());
#ifdef KORVANE_HAVE_ASSIMP_LOADER
    KEngineWiring::start(services, glMajor, assimpMeshLoad);
#else
    KEngineWiring::start(services, glMajor);
#endif
    m_wired = true;
    // The package manager's hook is already in place here, so it becomes the one asked first.
    m_missingFiles.attach();

    KEngine* engine = KEngine::getInstance();
    engine->setActive(true);
    engine->setLevel(m_level.get());
    engine->setGame(m_game.get());
    // A major version of 1 gets the fixed renderer, 2 or more the standard one. The project may
    // replace it later in setRendererByName().
    m_renderer = glMajor >= 2 ? createStandardRenderer() : createFixedRenderer();
    engine->setRenderer(m_renderer);
}

// Replaces the default renderer with the named one. An empty name, an unknown name or a creator
// that returns null all leave the default in use, so a bad setting does not stop the game.
void KPlayer::setRendererByName(const std::string& name)
{
    if (name.empty())
        return;
    KEngine* engine = KEngine::getInstance();
    KRendererCreator* creator = engine->getRendererManager()->getRendererByName(name.c_str());
    if (!creator)
    {
        say("the renderer \"" + name + "\" cannot run here; using " + (m_renderer ? m_renderer->getName() : "none"));
        return;
    }
    KRenderer* renderer = creator->getNewRenderer();
    if (!renderer)
        return;
    // The engine is switched to the new renderer before the old one is destroyed, so it never
    // points at a destroyed object.
    engine->setRenderer(renderer);
    if (m_renderer)
        m_renderer->destroy();
    m_renderer = renderer;
}

bool KPlayer::loadGame()
{
    KEngine* engine = KEngine::getInstance();
    setRendererByName(m_project.renderer);

    // A package file that does not exist is no error, as the game may read its files from disk;
    // one that exists but cannot be read ends the start.
    if (isFileExist(m_project.packageFile.c_str()) && !m_packageManager->loadPackage(m_project.packageFile.c_str()))
    {
        say("cannot read the package " + m_project.packageFile);
        return false;
    }
    std::string level = m_project.startLevel;
    // A level given on the command line wins over the project's start level and is resolved
    // against the project directory.
    if (!m_arguments.level.empty())
        level = getGlobalFilename(m_project.directory + "/", m_arguments.level);
    if (level.empty())
    {
        say("the project names no start level: save a level in the editor first");
        return false;
    }
    if (!engine->loadLevel(level.c_str()))
    {
        say("cannot load the level " + level);
        return false;
    }
    return true;
}

// Called after a failed load as well as at the normal end, so the file that stopped a level from
// loading is named too. Detaching ends the recording, so this belongs after the last file access
// worth reporting.
void KPlayer::reportMissingFiles()
{
    for (const std::string& file : m_missingFiles.getFiles())
        say("missing file " + getLocalFilename(m_project.directory + "/", file));
    m_missingFiles.detach();
}

// Returns false once a quit event was seen, but still empties the queue, so the events behind it
// reach the input context as well.
bool KPlayer::pollEvents()
{
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        if (event.type == SDL_QUIT)
        {
            open = false;
            // Raising the flag as well makes run() skip the screenshot after the loop.
            KStopFlag::request(0);
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        {
            unsigned int width = 0, height = 0;
            m_systemContext->getScreenSize(&width, &height);
            m_inputContext->setScreenSize(width, height);
        }
        m_inputContext->handleEvent(event);
    }
    return open;
}

// Sends scripted keys through SDL's own queue, so they take the same path as real ones. It must
// run before pollEvents() for a key to count in its own frame. Frames are numbered from 1, so an
// entry for frame 0 never fires.
void KPlayer::pushKeyEvents(unsigned int frame)
{
    for (const KPlayerArguments::KeyEvent& keyEvent : m_arguments.keyEvents)
    {
        if (keyEvent.frame != frame)
            continue;
        SDL_Keycode key = SDL_GetKeyFromName(keyEvent.key.c_str());
        if (key == SDLK_UNKNOWN)
        {
            say("--key-script: unknown key \"" + keyEvent.key + "\"");
            continue;
        }
        SDL_Event event = {};
        event.type = keyEvent.down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(m_window);
        event.key.state = keyEvent.down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        // Both key codes are filled in, so code reading the scancode and code reading the symbol
        // see the same key.
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&event);
    }
}

// Asks for the size on each frame, so a resized window is drawn at its new size without further
// bookkeeping.
void KPlayer::drawFrame()
{
    unsigned int width = 0, height = 0;
    m_systemContext->getScreenSize(&width, &height);
    m_renderingContext->setViewport(0, 0, width, height);
    m_game->draw();
}

bool KPlayer::saveScreenshot(const std::string& path)
{
    unsigned int width = 0, height = 0;
    m_systemContext->getScreenSize(&width, &height);
    KImage image;
    // The game is drawn again offscreen, with no update in between, because the window's back
    // buffer has undefined contents after a swap.
    if (!KFrameCapture::capture(m_renderingContext.get(), width, height, [this]() { m_game->draw(); }, &image))
    {
        say("cannot read back the last frame");
        return false;
    }
    if (!KPngWriter::save(path.c_str(), image))
    {
        say("cannot write the screenshot " + path);
        return false;
    }
    return true;
}

int KPlayer::run(const KPlayerArguments& arguments, const std::string& executableDirectory,
                 const std::string& startDirectory)
{
    // Kept as a member because createServices(), loadGame() and pushKeyEvents() read it later.
    m_arguments = arguments;
    std::string error;
    if (!m_project.resolve(arguments.game, executableDirectory, startDirectory, &error))
    {
        say(error);
        return 1;
    }
    // Built from the start directory, since after the chdir below a relative name would land in
    // the project directory.
    std::string screenshot =
        arguments.screenshot.empty() ? std::string() : getGlobalFilename(startDirectory, arguments.screenshot);

    // Relative names the game opens itself (Lua's io library, say) are the project's too.
    if (chdir(m_project.directory.c_str()) != 0)
        say("cannot enter the project directory " + m_project.directory);

    if (!openWindow(arguments, m_project.gameName))
        return 1;
    createServices();
    if (!loadGame())
    {
        reportMissingFiles();
        return 1;
    }

    KEngine* engine = KEngine::getInstance();
    m_game->begin();
    if (arguments.frames > 0)
    {
        // Each pass makes exactly one update and one draw, so the frame limit counts both.
        for (unsigned int frame = 1; frame <= arguments.frames && engine->isActive() && !KStopFlag::isRequested();
             frame++)
        {
            pushKeyEvents(frame);
            if (!pollEvents())
                break;
            engine->updateRequests();
            // Computing the tick from the frame number keeps rounding from adding up. If
            // FRAMES_PER_SECOND were 60, frames 1, 2, 3 and 4 would get 0, 16, 33 and 50
            // milliseconds. The 64-bit product matters in long runs: 32 bits would overflow once
            // frame - 1 passes 4294967.
            m_systemContext->setFixedTick((unsigned int)((unsigned long long)(frame - 1) * 1000 / KGame::FRAMES_PER_SECOND));
            m_game->update();
            // A stop may have cut the update short, so the half-updated state is not drawn; the
            // same test after drawing keeps an unfinished picture from being shown.
            if (KStopFlag::isRequested())
                break;
            drawFrame();
            if (KStopFlag::isRequested())
                break;
            SDL_GL_SwapWindow(m_window);
            reportFirstFrame();
        }
    }
    else
    {
        while (engine->isActive() && !KStopFlag::isRequested())
        {
            if (!pollEvents())
                break;
            engine->updateRequests();
            // Here the real clock drives the game, unlike in the loop above, where the frame
            // number does.
            m_game->runFrames(m_systemContext->getSystemTick());
            if (KStopFlag::isRequested())
                break;
            drawFrame();
            if (KStopFlag::isRequested())
                break;
            SDL_GL_SwapWindow(m_window);
            reportFirstFrame();
            // Sleep until the next update is due: vsync often has no effect (Xvfb, many
            // drivers), and without this the loop would spin a core for nothing.
            unsigned int wait = m_game->getTimeToNextFrame(m_systemContext->getSystemTick());
            if (wait > 0)
                SDL_Delay(wait);
        }
    }

    // A stop (signal or window close) ends the game where it is: no screenshot of a frame that
    // may not have been drawn.
    int status = KStopFlag::getExitStatus();
    // A screenshot that cannot be saved turns the exit status into 1, so a calling script notices.
    if (!KStopFlag::isRequested() && !screenshot.empty() && !saveScreenshot(screenshot))
        status = 1;
    m_game->end();
    reportMissingFiles();
    return status;
}

// Each step tests what it releases and resets it afterwards, so this works after a start that
// failed at any point and may be called twice. The order matters: users of a service go before the
// service itself.
void KPlayer::shutdown()
{
    KEngine* engine = KEngine::getInstance();
    // Also reached when loading failed before begin(), and again after run() has already ended the
    // game, so end() has to accept both.
    if (m_game)
        m_game->end();
    // Deleting GL objects needs their context to be current, and clearing the level can do so.
    if (m_glContext)
        SDL_GL_MakeCurrent(m_window, m_glContext);
    // Must happen while the engine still has its rendering context: KTextureRef::clear() looks it
    // up there, and without one it forgets the texture id without deleting the texture.
    if (m_level)
        m_level->clear();
    if (m_renderer)
    {
        engine->setRenderer(nullptr);
        m_renderer->destroy();
        m_renderer = nullptr;
    }
    // Puts the previous hook back before the package manager, to which open() forwards, is freed
    // further down.
    m_missingFiles.detach();
    if (m_wired)
    {
        KEngineWiring::clear();
        KEngineWiring::detach();
        m_wired = false;
    }
    // Game and level go before the services, and the services before the GL context below, so
    // nothing outlives what it was built on.
    m_game.reset();
    m_level.reset();
    m_renderingContext.reset();
    m_soundContext.reset();
    m_physicsContext.reset();
    m_scriptContext.reset();
    m_inputContext.reset();
    m_systemContext.reset();
    m_packageManager.reset();

    if (m_glContext)
    {
        SDL_GL_DeleteContext(m_glContext);
        m_glContext = nullptr;
    }
    if (m_window)
    {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (m_sdlStarted)
    {
        // Everything but the video subsystem ends here; the window is gone, so a full-screen mode
        // is already undone. The display connection is left to the process exit: closing it
        // unloads the GL driver, whose own leftovers the sanitizer builds could then no longer
        // name (and so no longer tell apart from ours).
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        m_sdlStarted = false;
    }
}
