/*
 * Runs Lua scripts for the engine and carries values between Lua and C++. A KScript either owns a
 * private lua_State or, when m_shared is set, borrows the state of a KScriptHost and keeps its
 * globals in an environment table of its own. runScript drops the previous state, sets up a new
 * one and runs the file; after that, C++ calls a script function with startCallFunction, pushes
 * its arguments and finishes with endCallFunction. Calls from Lua to functions given to
 * addFunction arrive in dispatch, which points m_callState at the calling stack.
 */
#include "KScript.h"

#include <lua.hpp>

#include <cstring>

#include "KEngine.h"
#include "KLog.h"
#include "KScriptApi.h"
#include "KScriptHandles.h"
#include "KScriptHost.h"
#include "KScriptLimits.h"
#include "KScriptSandbox.h"
#include "KStopFlag.h"
#include "KSystemContext.h"
#include "KTools.h"

namespace {

const char* const LOG_FILE = "common/kscript/kscript";

// Registry key (by address) of the KScript that owns a Lua state.
const char s_contextKey = 0;

struct ApiEntry
{
    const char* name;
    lua_CFunction function;
};

// An entry K_SCRIPT_API(x) of the included list becomes the pair {"x", kscriptapi::x}, so a
// function has the same name in Lua and in C++.
const ApiEntry s_api[] = {
#define K_SCRIPT_API(name) {#name, kscriptapi::name},
#include "KScriptApiList.h"
#undef K_SCRIPT_API
};

// A script of the project is named by its path within the project in Lua's messages
// ("scripts/hero.lua:3: ..."): short enough to read whole, where Lua would cut a long absolute
// path at its start.
std::string getChunkName(const char* filename)
{
    std::string name = filename;
    KSystemContext* system = KEngine::getInstance()->getSystemContext();
    std::string project = system && system->getWorkingDirectory() ? system->getWorkingDirectory() : "";
    // The slash keeps a sibling folder from matching: project /games/demo shortens
    // /games/demo/scripts/hero.lua to scripts/hero.lua but leaves /games/demo2/a.lua whole.
    if (!project.empty() && project.back() != '/')
        project += '/';
    if (project.size() > 1 && name.size() > project.size() && name.compare(0, project.size(), project) == 0)
        return name.substr(project.size());
    return name;
}

} // namespace

// The environment reference lives in the host's state, so closeState has to run before the host is
// released.
KScript::~KScript()
{
    closeState();
    if (m_host)
        m_host->release();
    m_functions.clear();
}

// A shared state stays open, because other scripts use it; only the reference to this script's
// environment is given up. The members are reset, so a second call does nothing.
void KScript::closeState()
{
    if (m_shared)
    {
        if (m_host && m_environment != LUA_NOREF)
            luaL_unref(m_host->getState(), LUA_REGISTRYINDEX, m_environment);
        m_environment = LUA_NOREF;
    }
    else if (m_state)
        lua_close(m_state);
    m_state = nullptr;
    m_callState = nullptr;
}

bool KScript::isFunctionOk(int minimum, lua_State* L, const char* name)
{
    if (lua_gettop(L) >= minimum)
        return true;
    KLog::m_string = "Script: \"";
    KLog::m_string += name ? name : "";
    KLog::m_string += "\" needs at least ";
    KLog::m_string += std::to_string(minimum);
    KLog::m_string += " parameter(s)!";
    KLog::log(K_LOG_ERROR, "isFunctionOk", LOG_FILE, __LINE__);
    return false;
}

KScript* KScript::fromState(lua_State* L)
{
    lua_pushlightuserdata(L, (void*)&s_contextKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    KScript* script = (KScript*)lua_touserdata(L, -1);
    lua_pop(L, 1);
    return script;
}

void KScript::prepareState(lua_State* L, bool shared)
{
    KScriptSandbox::openLibraries(L, shared);
    KScriptLimits::stopCompiler(L);
    kscriptapi::registerVec3(L);
    for (const ApiEntry& entry : s_api)
    {
        lua_pushcfunction(L, entry.function);
        lua_setglobal(L, entry.name);
    }
}

// The table index must be absolute or a pseudo-index, since the pushes below would shift a
// relative one.
void KScript::registerFunctions(lua_State* L, int table)
{
    // Each added function is a closure carrying its own name and context, so an alias, a call
    // through pcall or from a coroutine still reaches the right native function.
    for (const auto& entry : m_functions)
    {
        lua_pushstring(L, entry.first.c_str());
        lua_pushstring(L, entry.first.c_str());
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &KScript::dispatch, 2);
        lua_rawset(L, table);
    }
}

bool KScript::setupState()
{
    KSystemContext* system = KEngine::getInstance()->getSystemContext();
    m_startTick = system ? system->getSystemTick() : 0;
    if (m_shared)
        return setupEnvironment();

    m_state = KScriptLimits::newState();
    lua_State* L = m_state;
    if (!L)
        return false;
    prepareState(L, false);

    // A private state keeps one owner, so its context is stored once. In a shared state
    // protectedCall swaps it around each call instead.
    lua_pushlightuserdata(L, (void*)&s_contextKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // Registered after the engine API, so an added function with the same name as an API function
    // replaces it.
    registerFunctions(L, LUA_GLOBALSINDEX);
    return true;
}

bool KScript::setupEnvironment()
{
    if (!m_host)
        m_host = KScriptHost::acquire();
    if (!m_host)
        return false;
    lua_State* L = m_host->getState();
    m_host->pushNewEnvironment();
    registerFunctions(L, lua_gettop(L));
    m_environment = luaL_ref(L, LUA_REGISTRYINDEX);
    m_state = L;
    return true;
}

void KScript::pushGlobals(lua_State* L)
{
    if (m_shared)
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_environment);
    else
        lua_pushvalue(L, LUA_GLOBALSINDEX);
}

// Leaves exactly one value on the stack, nil for an unset name, but pushes nothing when there is
// no state.
void KScript::pushRawGlobal(const char* name)
{
    if (!m_state)
        return;
    pushGlobals(m_state);
    lua_pushstring(m_state, name ? name : "");
    lua_rawget(m_state, -2);
    lua_remove(m_state, -2);
}

int KScript::protectedCall(int numArgs, int numResults)
{
    lua_State* L = m_state;
    // In the shared state the running context changes with every call.
    KScript* previous = nullptr;
    // Saving the previous context lets a script that was called during another script's call hand
    // the state back. These registry writes leave the stack as they found it, so the function and
    // its arguments are on top for lua_pcall, and an error message is on top for fail.
    if (m_shared)
    {
        previous = fromState(L);
        lua_pushlightuserdata(L, (void*)&s_contextKey);
        lua_pushlightuserdata(L, this);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    KScriptLimits::beginCall(L);
    int status = lua_pcall(L, numArgs, numResults, 0);
    KScriptLimits::endCall(L);
    if (m_shared)
    {
        lua_pushlightuserdata(L, (void*)&s_contextKey);
        lua_pushlightuserdata(L, previous);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return status;
}

// Expects Lua's error value on top of the stack and pops it. Clearing m_isRunning makes
// startCallFunction refuse further calls until a runScript succeeds, so a single failed call stops
// the script.
void KScript::fail(const char* function, int status)
{
    lua_State* L = m_state;
    const char* message = lua_tostring(L, -1);
    // Copied before the pop, after which Lua may collect the string.
    std::string text = message ? message : "(error object is not a string)";
    lua_pop(L, 1);
    KLog::m_string = "Lua Script: \n" + text + "\n";
    KLog::log(K_LOG_ERROR, function, LOG_FILE, __LINE__);
    m_isRunning = false;
    if (strcmp(function, "KScript::runScript") == 0)
        m_error = text;
    // A script that ran out of memory in the shared state lets its environment go, so what it
    // holds returns to the other scripts.
    if (m_shared && status == LUA_ERRMEM)
        closeState();
}

int KScript::dispatch(lua_State* L)
{
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    KScript* self = (KScript*)lua_touserdata(L, lua_upvalueindex(2));
    if (!name || !self)
        return 0;
    auto found = self->m_functions.find(name);
    if (found == self->m_functions.end() || !found->second)
        return 0;

    // The native function reads and pushes through the engine's script context; both it and this
    // context work on the calling state while the function runs.
    KScript* engineScript = dynamic_cast<KScript*>(KEngine::getInstance()->getScriptContext());
    lua_State* previous = self->m_callState;
    lua_State* enginePrevious = engineScript ? engineScript->m_callState : nullptr;
    self->m_callState = L;
    if (engineScript)
        engineScript->m_callState = L;

    int before = lua_gettop(L);
    int results = found->second();

    self->m_callState = previous;
    if (engineScript)
        engineScript->m_callState = enginePrevious;

    int pushed = lua_gettop(L) - before;
    if (results < 0)
        results = 0;
    // Lua takes this many values from the top of the stack, so too high a count would hand the
    // arguments back as results: 3 claimed with 1 pushed returns 1.
    if (results > pushed)
        results = pushed > 0 ? pushed : 0;
    return results;
}

void KScript::runScript(const char* filename)
{
    closeState();
    m_isRunning = false;
    m_error.clear();
    if (!filename || !filename[0])
        return;

    m_scriptDirectory = getRepertory(std::string(filename));
    char* text = readTextFile(filename);
    if (!text)
    {
        m_error = std::string("Script: Unable to read file ") + filename;
        KLog::m_string = m_error;
        KLog::log(K_LOG_ERROR, "KScript::runScript", LOG_FILE, __LINE__);
        return;
    }

    if (!setupState())
    {
        m_error = "not enough memory";
        KLog::m_string = "Lua Script: \n" + m_error + "\n";
        KLog::log(K_LOG_ERROR, "KScript::runScript", LOG_FILE, __LINE__);
        closeState();
        delete[] text;
        return;
    }
    // The @ tells Lua that the name is a file name, to be shown as such in messages.
    std::string chunkName = "@" + getChunkName(filename);
    lua_State* L = m_state;
    int status = KScriptSandbox::loadText(L, text, strlen(text), chunkName.c_str());
    if (status != 0)
    {
        fail("KScript::runScript", status);
    }
    else
    {
        if (m_shared)
        {
            // Functions defined by the chunk inherit this environment, which keeps their globals
            // apart from those of other scripts. lua_setfenv pops the table and leaves the chunk
            // on top for the call.
            pushGlobals(L);
            lua_setfenv(L, -2);
        }
        // A private state keeps what the chunk returns on its stack. In the shared state such
        // leftovers would pile up for all its scripts, so no results are requested.
        status = protectedCall(0, m_shared ? 0 : LUA_MULTRET);
        if (status != 0)
            fail("KScript::runScript", status);
        else
            m_isRunning = true;
    }
    delete[] text;
}

// When true, the function is left on the stack and endCallFunction has to follow once the
// arguments are pushed. When false, the stack is unchanged and no arguments may be pushed.
bool KScript::startCallFunction(const char* name)
{
    // Once the game is stopping no script is called any more.
    if (!m_isRunning || !m_state || !name || KStopFlag::isRequested())
        return false;
    // A raw read: a script guarding _G with metamethods that raise errors must not raise one
    // here, outside any protected call.
    pushRawGlobal(name);
    if (lua_isfunction(m_state, -1))
        return true;
    lua_pop(m_state, 1);
    return false;
}

bool KScript::endCallFunction(int numArgs)
{
    // The function lies below its arguments, so a call with 2 arguments needs at least 3 values on
    // the stack.
    if (!m_state || numArgs < 0 || lua_gettop(m_state) < numArgs + 1)
        return false;
    int status = protectedCall(numArgs, 0);
    if (status != 0)
    {
        fail("KScript::endCallFunction", status);
        return false;
    }
    return true;
}

bool KScript::callFunction(const char* name)
{
    if (!startCallFunction(name))
        return false;
    return endCallFunction(0);
}

// A new name becomes visible to Lua at the next runScript. A name already registered gets its new
// function at once, because dispatch looks it up on each call.
void KScript::addFunction(const char* name, KScriptFunction function)
{
    if (!name || !name[0])
        return;
    m_functions[name] = function;
}

int KScript::getArgsNumber() const
{
    lua_State* L = activeState();
    return L ? lua_gettop(L) : 0;
}

void KScript::getIntArray(unsigned int arg, int* values, unsigned int valuesNumber)
{
    lua_State* L = argumentState(arg);
    if (!L || !values)
        return;
    int idx = (int)arg + 1;
    // A table with too few entries leaves values untouched rather than partly filled. An entry
    // that is not a number reads as 0.
    if (!lua_istable(L, idx) || lua_objlen(L, idx) < valuesNumber)
        return;
    for (unsigned int i = 0; i < valuesNumber; i++)
    {
        lua_rawgeti(L, idx, (int)i + 1);
        values[i] = (int)lua_tointeger(L, -1);
        lua_pop(L, 1);
    }
}

void KScript::getFloatArray(unsigned int arg, float* values, unsigned int valuesNumber)
{
    lua_State* L = argumentState(arg);
    if (!L || !values)
        return;
    kscriptapi::toFloats(L, (int)arg + 1, values, valuesNumber);
}

// Arguments count from 0, Lua's stack slots from 1: with 2 values on the stack, arg 1 means slot
// 2, and arg 2 yields null.
lua_State* KScript::argumentState(unsigned int arg) const
{
    lua_State* L = activeState();
    if (!L || arg >= (unsigned int)lua_gettop(L))
        return nullptr;
    return L;
}

// The text belongs to Lua and is valid only while the argument stays on the stack. A number is
// converted to a string in place.
const char* KScript::getString(unsigned int arg)
{
    lua_State* L = argumentState(arg);
    return L ? lua_tostring(L, (int)arg + 1) : nullptr;
}

int KScript::getInteger(unsigned int arg)
{
    lua_State* L = argumentState(arg);
    return L ? (int)lua_tointeger(L, (int)arg + 1) : 0;
}

float KScript::getFloat(unsigned int arg)
{
    lua_State* L = argumentState(arg);
    return L ? (float)lua_tonumber(L, (int)arg + 1) : 0.0f;
}

// Scripts hold an object as an integer handle, not an address. A missing argument is looked up as
// handle 0.
void* KScript::getPointer(unsigned int arg)
{
    return KScriptHandles::getObject(getInteger(arg));
}

void KScript::pushIntArray(const int* values, unsigned int valuesNumber)
{
    lua_State* L = activeState();
    if (!L)
        return;
    // Created even when values is null, so the stack gains one value, an empty table, and the
    // argument count still adds up.
    lua_createtable(L, (int)valuesNumber, 0);
    for (unsigned int i = 0; values && i < valuesNumber; i++)
    {
        lua_pushinteger(L, values[i]);
        lua_rawseti(L, -2, (int)i + 1);
    }
}

void KScript::pushFloatArray(const float* values, unsigned int valuesNumber)
{
    lua_State* L = activeState();
    if (!L)
        return;
    if (!values)
        valuesNumber = 0;
    kscriptapi::pushFloats(L, values, valuesNumber);
}

// A null string is pushed as nil.
void KScript::pushString(const char* string)
{
    if (lua_State* L = activeState())
        lua_pushstring(L, string);
}

void KScript::pushBoolean(bool value)
{
    if (lua_State* L = activeState())
        lua_pushboolean(L, value);
}

void KScript::pushInteger(int value)
{
    if (lua_State* L = activeState())
        lua_pushinteger(L, value);
}

void KScript::pushFloat(float value)
{
    if (lua_State* L = activeState())
        lua_pushnumber(L, value);
}

void KScript::pushPointer(void* pointer)
{
    if (lua_State* L = activeState())
        lua_pushinteger(L, KScriptHandles::getHandle(pointer));
}
