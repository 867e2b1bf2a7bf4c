// KEngineWiring: the one wiring of the engine shared by its hosts (the editor and the player).
// It hands a host's services to the engine and registers what every host provides, in this
// order: the package manager (initialised, so its file-open hook serves packaged files), the six
// contexts, the image, sound, level and font loaders, the "LookAt", "Follow" and "LuaScript"
// behaviours, the renderers the GL version can run, then the mesh loaders (XML, binary, then the
// host's extra one) and the three animation loaders (XML first, then binary).
//
// The wiring owns nothing: the services stay the host's, which must detach them (and clear the
// registrations) before destroying them.
#pragma once

#include "KDataLoader.h"

class KSoundContext;
class KRenderingContext;
class KPhysicsContext;
class KScriptContext;
class KInputContext;
class KSystemContext;
class KPackageManager;

struct KEngineServices
{
    KSoundContext* sound = nullptr;
    KRenderingContext* rendering = nullptr;
    KPhysicsContext* physics = nullptr;
    KScriptContext* script = nullptr;
    KInputContext* input = nullptr;
    KSystemContext* system = nullptr;
    KPackageManager* packageManager = nullptr;
};

class KEngineWiring
{
public:
    // Sets the services and registers the loaders, behaviours and renderers (glMajor as read
    // from the current GL context decides whether "StandardRenderer" is registered).
    // extraMeshLoader (e.g. the interchange importer) comes after the built-in mesh loaders;
    // null adds none.
    static void start(const KEngineServices& services, int glMajor,
                      KDataLoader::LoaderFunction extraMeshLoader = nullptr);
    // Empties every loader list, the behaviour manager and the renderer manager.
    static void clear();
    // Sets every service of the engine, and its game, level and renderer, back to null; the
    // package manager is cleaned up first (its hook unregistered, its package unmounted).
    static void detach();
};
