// Memory of 10,000 LuaScript behaviours of one small script, each discovered (as the editor does
// when a level loads) and started in a running game, against the limit: 10,000 empty Lua tables
// kept in one Lua state. Both are the growth of the process's heap (glibc's mallinfo2: Lua, the
// behaviours and their variables all allocate there), after a full garbage collection. The ratio
// is behaviours / tables; bytes_per_behaviour is the whole cost of one behaviour,
// lua_bytes_per_behaviour the part of it Lua holds.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "KBLua.h"
#include "KEngine.h"
#include "KGame.h"
#include "KLevel.h"
#include "KLog.h"
#include "KOCamera.h"
#include "KScene.h"
#include "KScriptLimits.h"
#include "KSystemContext.h"

namespace {

constexpr int COUNT = 10000;

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

class DirectorySystem : public KSystemContext
{
public:
    void getScreenSize(unsigned int* width, unsigned int* height) const override { *width = *height = 1; }
    void setCursorPosition(int, int) override {}
    void hideCursor() override {}
    void showCursor() override {}
    const char* getWorkingDirectory() const override { return directory.c_str(); }
    unsigned int getSystemTick() const override { return 0; }
    std::string directory;
};

// Bytes 10,000 empty tables take in a state that exists already (made as every script state is,
// so it allocates from the same heap).
size_t emptyTables()
{
    lua_State* L = KScriptLimits::newState();
    lua_gc(L, LUA_GCCOLLECT, 0);
    size_t before = heapInUse();
    lua_createtable(L, COUNT, 0);
    for (int i = 1; i <= COUNT; i++)
    {
        lua_newtable(L);
        lua_rawseti(L, -2, i);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    size_t used = heapInUse() - before;
    lua_close(L);
    return used;
}

// Bytes 10,000 started behaviours of one small script take, one behaviour already there (so the
// shared state exists in both measures).
size_t behaviours(const std::string& script, size_t* luaBytes)
{
    KLevel level;
    KGame game;
    KScene* scene = level.addNewScene();
    KOCamera* owner = scene->addNewCamera();
    KEngine* engine = KEngine::getInstance();
    engine->setLevel(&level);
    engine->setGame(&game);
    game.begin();

    auto make = [&]() {
        KBLua* lua = new KBLua(owner);
        lua->setScriptFile(script.c_str());
        lua->getVariablesNumber();
        lua->update();
        return lua;
    };
    std::unique_ptr<KBLua> first(make());
    lua_gc(first->getScript()->getLuaState(), LUA_GCCOLLECT, 0);
    size_t before = heapInUse();
    size_t luaBefore = KScriptLimits::getMemoryUsed();
    std::vector<std::unique_ptr<KBLua>> all;
    all.reserve(COUNT);
    size_t reserved = heapInUse() - before;
    for (int i = 0; i < COUNT; i++)
        all.emplace_back(make());
    lua_gc(first->getScript()->getLuaState(), LUA_GCCOLLECT, 0);
    size_t used = heapInUse() - before - reserved;
    *luaBytes = KScriptLimits::getMemoryUsed() - luaBefore;
    bool running = true;
    for (auto& lua : all)
        running = running && lua->getScript()->isRunning();
    all.clear();
    first.reset();
    game.end();
    level.clear();
    engine->setGame(nullptr);
    engine->setLevel(nullptr);
    return running ? used : 0;
}

void BM_LuaBehaviourMemory(benchmark::State& state)
{
    KLog::setPrintLevel(K_LOG_WARNING);
    char name[] = "/tmp/kblua_benchXXXXXX";
    if (!mkdtemp(name))
    {
        state.SkipWithError("no scratch directory");
        return;
    }
    DirectorySystem system;
    system.directory = name;
    KEngine::getInstance()->setSystemContext(&system);
    std::string script = std::string(name) + "/mover.lua";
    FILE* file = fopen(script.c_str(), "w");
    fputs("public = {speed = 0.25}\n"
          "function onSceneUpdate(object)\n"
          "  translate(object, {public.speed, 0, 0})\n"
          "end\n",
          file);
    fclose(file);

    size_t tables = 0, scripts = 0, luaBytes = 0;
    for (auto _ : state)
    {
        tables = emptyTables();
        scripts = behaviours(script, &luaBytes);
    }
    KEngine::getInstance()->setSystemContext(nullptr);
    remove(script.c_str());
    rmdir(name);
    if (scripts == 0)
    {
        state.SkipWithError("the behaviours' script did not run");
        return;
    }
    state.counters["ratio"] = tables ? (double)scripts / (double)tables : 0.0;
    state.counters["goal"] = 3.0;
    state.counters["bytes_per_behaviour"] = (double)scripts / COUNT;
    // The part of it that is Lua's (environment, public table, functions).
    state.counters["lua_bytes_per_behaviour"] = (double)luaBytes / COUNT;
    state.counters["bytes_per_table"] = (double)tables / COUNT;
}

} // namespace

BENCHMARK(BM_LuaBehaviourMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
