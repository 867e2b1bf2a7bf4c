// A game plugin for the editor tests. It reports its entry points to the test program
// (testPluginReport, exported by the test program like the editor exports its interface),
// registers a behaviour with the engine and runs Lua through the program's Lua functions.
// PLUGIN_NAME tells the builds apart; PLUGIN_END_ONLY leaves out "StartPlugin".
#include "KBehavior.h"
#include "KBehaviorManager.h"
#include "KEngine.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <string>

extern "C" void testPluginReport(const char* event);

namespace
{
class PluginBehavior : public KBehavior
{
public:
    explicit PluginBehavior(KObject3d* owner) : KBehavior(owner) {}
    const char* getName() override { return "PluginBehavior" PLUGIN_NAME; }
    KBehavior* getCopy(KObject3d* owner) override { return new PluginBehavior(owner); }
    void update() override {}
};

KBehavior* newPluginBehavior(KObject3d* owner)
{
    return new PluginBehavior(owner);
}
}

#ifndef PLUGIN_END_ONLY
extern "C" __attribute__((visibility("default"))) void StartPlugin()
{
    testPluginReport("start " PLUGIN_NAME);
    KEngine::getInstance()->getBehaviorManager()->addBehavior("PluginBehavior" PLUGIN_NAME, 0, newPluginBehavior);

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, "return string.format('lua %d', 6 * 7)") == 0)
        testPluginReport(lua_tostring(L, -1));
    lua_close(L);
}
#endif

extern "C" __attribute__((visibility("default"))) void EndPlugin()
{
    testPluginReport("end " PLUGIN_NAME);
}
