// KScript: the Lua (LuaJIT) script context. It runs one script file in its own Lua state, calls
// the functions the script defines, gives native code the argument and result interface of
// KScriptContext, and exposes the engine to scripts through the script API (KScriptApi.h) and
// through the native functions added with addFunction.
//
// Ownership: a KScript owns its Lua state (none until a script file was read) and its table of
// native functions (pointers only). Each KScript keeps its own script directory (the base of
// dofile paths) and start tick (the zero of getSystemTick), so several contexts never disturb
// each other. Engine objects travel as handles of KScriptHandles: a handle of an object that has
// since died reads as null.
//
// Argument indices of the get operations count from 0 for the first Lua argument. While a native
// function added with addFunction runs, the get and push operations work on the Lua state (or
// coroutine) that called it; otherwise on the context's main state.
#pragma once

#include "KScriptContext.h"

#include <map>
#include <string>

struct lua_State;

class KScript : public KScriptContext
{
public:
    KScript() = default;
    ~KScript() override;
    KScript(const KScript&) = delete;
    KScript& operator=(const KScript&) = delete;

    void runScript(const char* filename) override;
    bool startCallFunction(const char* name) override;
    bool endCallFunction(int numArgs) override;
    bool callFunction(const char* name) override;
    void addFunction(const char* name, KScriptFunction function) override;

    int getArgsNumber() const override;
    void getIntArray(unsigned int arg, int* values, unsigned int valuesNumber) override;
    void getFloatArray(unsigned int arg, float* values, unsigned int valuesNumber) override;
    const char* getString(unsigned int arg) override;
    int getInteger(unsigned int arg) override;
    float getFloat(unsigned int arg) override;
    void* getPointer(unsigned int arg) override;

    void pushIntArray(const int* values, unsigned int valuesNumber) override;
    void pushFloatArray(const float* values, unsigned int valuesNumber) override;
    void pushString(const char* string) override;
    void pushBoolean(bool value) override;
    void pushInteger(int value) override;
    void pushFloat(float value) override;
    void pushPointer(void* pointer) override;

    // True after a script ran without error, until a called function fails or the next runScript.
    bool isRunning() const { return m_isRunning; }
    // Null before the first script file was read, and after a null or empty runScript.
    lua_State* getLuaState() const { return m_state; }

    // Directory (with its trailing '/') of the script file last run, or of the file a running
    // dofile loads.
    const std::string& getScriptDirectory() const { return m_scriptDirectory; }
    void setScriptDirectory(const std::string& directory) { m_scriptDirectory = directory; }
    // System tick read when the current Lua state was set up (0 without a system context).
    unsigned int getStartTick() const { return m_startTick; }

    // True when the Lua call on L has at least minimum arguments; else logs that name needs at
    // least minimum parameter(s) and returns false.
    static bool isFunctionOk(int minimum, lua_State* L, const char* name);
    // The context whose Lua state L is (or is a coroutine of); null for a foreign state.
    static KScript* fromState(lua_State* L);

private:
    void setupState();
    void closeState();
    lua_State* activeState() const { return m_callState ? m_callState : m_state; }
    // The active state when it holds argument arg; null otherwise.
    lua_State* argumentState(unsigned int arg) const;
    static int dispatch(lua_State* L);

    bool m_isRunning = false;
    lua_State* m_state = nullptr;
    std::map<std::string, KScriptFunction> m_functions;

    // The state that called the native function being run; null outside such a call.
    lua_State* m_callState = nullptr;
    std::string m_scriptDirectory;
    unsigned int m_startTick = 0;
};
