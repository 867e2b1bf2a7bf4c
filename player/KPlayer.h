// KPlayer: the stand-alone game player: an SDL2 window with an OpenGL context, the engine's
// services (OpenGL, Bullet, OpenAL, Lua, SDL input and system), every loader, the behaviours and
// renderers, the project's package mounted when it exists, and the game loop: 60 game updates a
// second (scene script, behaviours, physics, then the input flush), one draw of the current scene
// through its current camera per frame, level changes asked for by the game, and the game's quit.
//
// Ownership: the player owns the window, its GL context, every service, the level, the game and
// the renderer, and takes them down in reverse order (GL objects while the GL context is still
// current). One player runs per process: the engine it plugs into is process-wide.
//
// At the end of a run (and when the game cannot start) every file the game asked to read and
// found neither in its package nor on disk is named on standard output, one line each:
// "KorvanePlayer: missing file <file>" (the file relative to the game's directory).
#pragma once

#include "KMissingFiles.h"
#include "KPlayerArguments.h"
#include "KPlayerProject.h"

#include <memory>
#include <string>

#include <SDL2/SDL.h>

class KALContext;
class KBulletContext;
class KGLContext;
class KGame;
class KLevel;
class KPackageManagerNPK;
class KRenderer;
class KScript;
class KSDLInput;
class KSDLSystemContext;

class KPlayer
{
public:
    KPlayer();
    ~KPlayer();
    KPlayer(const KPlayer&) = delete;
    KPlayer& operator=(const KPlayer&) = delete;

    // Plays the game the arguments name until it quits, the window is closed or (headless) the
    // frames are done. Returns the process exit status: 0 after a normal end, 1 when the game
    // could not be started or the screenshot not written (a message says why on standard output).
    int run(const KPlayerArguments& arguments, const std::string& executableDirectory,
            const std::string& startDirectory);

private:
    bool openWindow(const KPlayerArguments& arguments, const std::string& title);
    void createServices();
    bool loadGame();
    void setRendererByName(const std::string& name);
    // False when the window was closed.
    bool pollEvents();
    void pushKeyEvents(unsigned int frame);
    void drawFrame();
    bool saveScreenshot(const std::string& path);
    void reportMissingFiles();
    void shutdown();

    KPlayerArguments m_arguments;
    KPlayerProject m_project;

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_glContext = nullptr;
    bool m_sdlStarted = false;

    std::unique_ptr<KALContext> m_soundContext;
    std::unique_ptr<KGLContext> m_renderingContext;
    std::unique_ptr<KBulletContext> m_physicsContext;
    std::unique_ptr<KScript> m_scriptContext;
    std::unique_ptr<KSDLInput> m_inputContext;
    std::unique_ptr<KSDLSystemContext> m_systemContext;
    std::unique_ptr<KLevel> m_level;
    std::unique_ptr<KGame> m_game;
    std::unique_ptr<KPackageManagerNPK> m_packageManager;
    KRenderer* m_renderer = nullptr;
    KMissingFiles m_missingFiles;
    bool m_wired = false;
};
