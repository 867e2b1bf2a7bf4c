/*
 * Counts the users of a single Lua state: acquire builds it when there is none, release closes it
 * at zero, and pushNewEnvironment needs the metatable reference that acquire stored.
 */
#include "KScriptHost.h"

#include <lua.hpp>

#include "KScript.h"
#include "KScriptLimits.h"

namespace
{
KScriptHost* s_host = nullptr;
}

KScriptHost* KScriptHost::acquire()
{
    if (!s_host)
    {
        lua_State* L = KScriptLimits::newState();
        if (!L)
            return nullptr;
        s_host = new KScriptHost();
        s_host->m_state = L;
        KScript::prepareState(L, true);

        // Every environment reads through to the shared globals.
        lua_createtable(L, 0, 1);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_setfield(L, -2, "__index");
        s_host->m_metatable = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    s_host->m_users++;
    return s_host;
}

void KScriptHost::release()
{
    if (--m_users > 0)
        return;
    // Cleared before the delete, so the next acquire builds a new state instead of returning a
    // freed host.
    if (s_host == this)
        s_host = nullptr;
    delete this;
}

KScriptHost::~KScriptHost()
{
    if (m_state)
        lua_close(m_state);
}

void KScriptHost::pushNewEnvironment()
{
    lua_State* L = m_state;
    lua_createtable(L, 0, 2);
    lua_pushliteral(L, "_G");
    lua_pushvalue(L, -2);
    // Pops the key and the value, which leaves the new table on top for the caller.
    lua_rawset(L, -3);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_metatable);
    lua_setmetatable(L, -2);
}
