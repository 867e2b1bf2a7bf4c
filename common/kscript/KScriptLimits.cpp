#include "KScriptLimits.h"

#include <lua.hpp>

#include <cstdlib>
#include <cstring>

#include "KStopFlag.h"

namespace
{
// Calls from native code in progress, and the hook runs of the outermost one.
int s_callDepth = 0;
size_t s_memoryCap = KScriptLimits::PLAYER_MEMORY_CAP;
size_t s_memoryUsed = 0;
unsigned long long s_budget = 0;

unsigned long long s_hookRuns = 0;
// Once a script is being ended the hook runs at every instruction, so a script that catches the
// error with pcall meets it again at its next instruction outside the protected call.
bool s_ending = false;

void* allocate(void*, void* block, size_t oldSize, size_t newSize)
{
    if (newSize == 0)
    {
        if (block)
            s_memoryUsed -= oldSize;
        free(block);
        return nullptr;
    }
    // Only a running script is refused memory: there Lua turns the refusal into an error the
    // script's protected call catches. Native code setting a state up or pushing arguments runs
    // unprotected, where a refusal would end the process; what it asks for is small and bounded.
    size_t held = block ? oldSize : 0;
    if (s_callDepth > 0 && newSize > held && s_memoryCap != 0 && s_memoryUsed - held + newSize > s_memoryCap)
        return nullptr;
    void* grown = realloc(block, newSize);
    if (grown)
        s_memoryUsed = s_memoryUsed - held + newSize;
    return grown;
}

// Raises the error at the script's current line, as any Lua error reads ("file:line: message").
void endScript(lua_State* L, lua_Debug* where, const char* message)
{
    if (!s_ending)
    {
        s_ending = true;
        lua_sethook(L, lua_gethook(L), LUA_MASKCOUNT, 1);
    }
    if (lua_getinfo(L, "Sl", where) && where->currentline > 0)
        luaL_error(L, "%s:%d: %s", where->short_src, where->currentline, message);
    luaL_error(L, "%s", message);
}

void countHook(lua_State* L, lua_Debug* where)
{
    if (KStopFlag::poll())
        endScript(L, where, "script stopped: the game is stopping");
    // A state ended earlier and called again from inside another call (where beginCall leaves
    // the hook alone) gets its interval back.
    if (!s_ending && lua_gethookcount(L) != KScriptLimits::HOOK_INTERVAL)
        lua_sethook(L, countHook, LUA_MASKCOUNT, KScriptLimits::HOOK_INTERVAL);
    if (s_budget != 0 && s_callDepth > 0)
    {
        if (!s_ending)
            s_hookRuns++;
        if (s_ending || s_hookRuns * KScriptLimits::HOOK_INTERVAL > s_budget)
            endScript(L, where, KScriptLimits::getBudgetMessage().c_str());
    }
}
}

void KScriptLimits::setMemoryCap(size_t bytes)
{
    s_memoryCap = bytes;
}

size_t KScriptLimits::getMemoryCap()
{
    return s_memoryCap;
}

size_t KScriptLimits::getMemoryUsed()
{
    return s_memoryUsed;
}

size_t KScriptLimits::getMemoryCapSetting(size_t defaultBytes)
{
    const char* text = getenv("KORVANE_SCRIPT_MEMORY_MB");
    if (!text || !text[0])
        return defaultBytes;
    char* end = nullptr;
    unsigned long long megabytes = strtoull(text, &end, 10);
    if (*end != '\0' || megabytes == 0 || megabytes > (1ull << 24))
        return defaultBytes;
    return (size_t)(megabytes << 20);
}

void KScriptLimits::setInstructionBudget(unsigned long long instructions)
{
    s_budget = instructions;
}

unsigned long long KScriptLimits::getInstructionBudget()
{
    return s_budget;
}

std::string KScriptLimits::getBudgetMessage()
{
    return "script stopped: it ran more than " + std::to_string(s_budget) +
           " instructions without returning (an endless loop?)";
}

lua_State* KScriptLimits::newState()
{
    lua_State* L = lua_newstate(allocate, nullptr);
    if (!L)
        return nullptr;
    lua_sethook(L, countHook, LUA_MASKCOUNT, HOOK_INTERVAL);
    return L;
}

void KScriptLimits::stopCompiler(lua_State* L)
{
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
}

void KScriptLimits::beginCall(lua_State* L)
{
    if (s_callDepth++ > 0)
        return;
    s_hookRuns = 0;
    // A stop already asked for ends the new call at its first instruction; otherwise the hook is
    // back at its interval (another state may have been ended since).
    s_ending = KStopFlag::isRequested();
    lua_sethook(L, countHook, LUA_MASKCOUNT, s_ending ? 1 : HOOK_INTERVAL);
}

void KScriptLimits::endCall(lua_State*)
{
    if (s_callDepth > 0)
        s_callDepth--;
}
