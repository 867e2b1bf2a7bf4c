// A Lua loop of 1,000,000 getPosition/setPosition pairs on an entity of a real scene, against the
// limit: the same loop calling two bare registered C functions that do the same vector work (push
// a vec3 of a stored vector, read a vector table back into it) without handles or checks. Both are
// timed in every iteration; the reported ratio is median(API) / median(limit).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KEngine.h"
#include "KLevel.h"
#include "KOEntity.h"
#include "KScene.h"
#include "KScript.h"
#include "KVector3.h"

namespace {

using kbench::median;
using kbench::seconds;

// Runs two Lua loops that differ only in the functions they call, one using the engine's API and
// one using the bare functions below. ScriptScene builds the level, writes the script to a
// temporary file, runs it and registers the bare functions. Each loop then runs inside Lua from a
// single call, so the cost of entering the script is spread over a million pairs.
constexpr int PAIRS = 1000000;

// Shared by bareGet and bareSet, and starts with the same values as the entity's position. Each
// pair writes back what it read, so the vector stays the same.
KVector3 s_bareVector(1.0f, 2.0f, 3.0f);

// Builds a table with room for three array items. Each pushed number sits on top of the table,
// hence index -2, and lua_rawseti pops it again. The metatable is looked up by name on every call.
int bareGet(lua_State* L)
{
    lua_createtable(L, 3, 0);
    lua_pushnumber(L, s_bareVector.x);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, s_bareVector.y);
    lua_rawseti(L, -2, 2);
    lua_pushnumber(L, s_bareVector.z);
    lua_rawseti(L, -2, 3);
    luaL_getmetatable(L, "LUA_VEC3");
    lua_setmetatable(L, -2);
    return 1;
}

// Argument 1, the box, is ignored. An argument 2 that is not a table, or has fewer than three
// items, leaves the vector unchanged.
int bareSet(lua_State* L)
{
    if (!lua_istable(L, 2) || lua_objlen(L, 2) < 3)
        return 0;
    float v[3];
    for (int i = 0; i < 3; i++)
    {
        lua_rawgeti(L, 2, i + 1);
        v[i] = (float)lua_tonumber(L, -1);
        // Popping each item keeps the stack level through the loop.
        lua_pop(L, 1);
    }
    s_bareVector = KVector3(v[0], v[1], v[2]);
    return 0;
}

struct ScriptScene
{
    KLevel level;
    KScript script;
    std::string path;

    // The entity named Box must exist and the level must be set before the script runs, because
    // the script's first line looks the box up at once.
    ScriptScene()
    {
        KScene* scene = level.addNewScene();
        KOEntity* entity = scene->addNewEntity(nullptr);
        entity->setName("Box");
        entity->setPosition(KVector3(1.0f, 2.0f, 3.0f));
        KEngine::getInstance()->setLevel(&level);

        char name[] = "/tmp/kscript_benchXXXXXX";
        int fd = mkstemp(name);
        path = name;
        const char text[] = "local box = getObject('Box')\n"
                            "function api(n)\n"
                            "  for i = 1, n do local p = getPosition(box); setPosition(box, p) end\n"
                            "end\n"
                            "function bare(n)\n"
                            "  for i = 1, n do local p = bareGet(box); bareSet(box, p) end\n"
                            "end\n";
        if (fd >= 0)
        {
            // fdopen takes over the descriptor from mkstemp, so fclose closes it as well.
            FILE* file = fdopen(fd, "w");
            fputs(text, file);
            fclose(file);
        }
        lua_State* L = nullptr;
        script.runScript(path.c_str());
        L = script.getLuaState();
        if (L)
        {
            // Registering after the script has run is early enough: Lua looks up the global names
            // inside bare only when that function is called.
            lua_register(L, "bareGet", bareGet);
            lua_register(L, "bareSet", bareSet);
        }
    }
    // Members are destroyed after this body, so the script and the level are both still alive
    // during these calls.
    ~ScriptScene()
    {
        script.runScript(nullptr);
        KEngine::getInstance()->setLevel(nullptr);
        remove(path.c_str());
    }

    void call(const char* function)
    {
        if (script.startCallFunction(function))
        {
            script.pushInteger(PAIRS);
            script.endCallFunction(1);
        }
    }
};



void BM_GetSetPosition(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the scene is then built only once.
    static ScriptScene scene;
    if (!scene.script.isRunning())
    {
        state.SkipWithError("the benchmark script did not run");
        return;
    }
    std::vector<double> apiTimes, limitTimes;
    for (auto _ : state)
    {
        double api = seconds([] { scene.call("api"); });
        double limit = seconds([] { scene.call("bare"); });
        apiTimes.push_back(api);
        limitTimes.push_back(limit);
        state.SetIterationTime(api);
    }
    double limit = median(limitTimes);
    state.counters["ratio"] = limit > 0.0 ? median(apiTimes) / limit : 0.0;
    state.counters["goal"] = 2.0;
    state.counters["limit_ms"] = limit * 1e3;
    // One item is a get and set pair, so the reported rate is pairs per second.
    state.SetItemsProcessed(state.iterations() * PAIRS);
}

} // namespace

BENCHMARK(BM_GetSetPosition)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
