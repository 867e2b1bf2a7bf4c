// A real scene for the script tests: a level of two scenes ("Main" and "Other") holding every
// object type, entities with physics in a Bullet world, a sound on the OpenAL null device, the
// test system and input services, and a KScript set as the engine's script context that has run
// a set-up script binding the objects' handles to globals. Everything is unplugged from the
// engine again on destruction (a rendering context a test sets too, after the level was cleared).
#pragma once

#include "KALContext.h"
#include "KBulletContext.h"
#include "KLevel.h"
#include "KLog.h"
#include "KScript.h"
#include "ScriptTestServices.h"
#include "TestSupport.h"

#include <string>
#include <vector>

class KOCamera;
class KOEntity;
class KOLight;
class KOSound;
class KOText;
class KScene;

class ScriptWorld
{
public:
    ScriptWorld();
    ~ScriptWorld();

    // Runs Lua code in the script's state and describes what it returned: "none" for no result,
    // else the results joined by ", " ("nil", "true", numbers with %g, 'text', {1,2} for a plain
    // table and v{1,2,3} for a vec3); "error: ..." when the code raised an error.
    std::string run(const std::string& code);
    // The log lines captured since the last call (and clears them).
    std::vector<KLogLine> takeLog();

    KBulletContext physics;
    KALContext sound;
    TestSystemContext system;
    TestInputContext input;
    ktest::ScratchDir dir;
    KLevel level;
    KScript script;
    std::vector<KLogLine> log;

    KScene* main = nullptr;
    KScene* other = nullptr;
    KOCamera* camera = nullptr;
    KOCamera* camera2 = nullptr;
    KOLight* light = nullptr;
    KOEntity* box = nullptr;
    KOEntity* ground = nullptr;
    KOEntity* hinge = nullptr;
    KOEntity* plain = nullptr;
    KOSound* soundObject = nullptr;
    KOText* text = nullptr;
    KOEntity* otherBox = nullptr;
};

// Describes one Lua value the way ScriptWorld::run does.
std::string describeLuaValue(struct lua_State* L, int idx);
