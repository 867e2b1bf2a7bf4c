// KScriptHost: the one Lua state shared by every script context that asks for it (the LuaScript
// behaviours): a state of its own with every library and the script API costs about 90 KB, a
// script's environment table in a shared state a few hundred bytes. Each script gets its own
// environment (KScript in shared mode): its globals, "public" and its functions stay its own, and
// reading a name it did not set finds the shared libraries and the script API. What scripts put
// into the shared library tables themselves (string.x = ...) or into modules they require is seen
// by all of them.
//
// Ownership: the host is process-wide; it is created by the first acquire and closed by the last
// release, so nothing of it outlives the scripts that use it.
#pragma once

struct lua_State;

class KScriptHost
{
public:
    // The host with one more user; null when the memory cap leaves no room for its state.
    static KScriptHost* acquire();
    // One user less; the state closes with the last one.
    void release();

    lua_State* getState() const { return m_state; }
    // Pushes a new environment table: empty but for _G (the table itself), reading through to the
    // shared globals.
    void pushNewEnvironment();

private:
    KScriptHost() = default;
    ~KScriptHost();

    lua_State* m_state = nullptr;
    int m_users = 0;
    // Registry reference of the environments' common metatable.
    int m_metatable = 0;
};
