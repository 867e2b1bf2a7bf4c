// KScript: the Lua (LuaJIT) script context. It runs one script file, calls the functions the
// script defines, gives native code the argument and result interface of KScriptContext, and
// exposes the engine to scripts through the script API (KScriptApi.h) and through the native
// functions added with addFunction.
//
// A context runs its script either in a Lua state of its own (the engine's context), or, in
// shared mode (the LuaScript behaviours), in its own environment table within the state of
// KScriptHost: the script's globals stay its own either way. States are made by KScriptLimits
// (memory cap, stop flag, instruction budget) and get their libraries from KScriptSandbox.
//
// Ownership: a KScript owns its Lua state or its environment (none until a script file was read)
// and its table of native functions (pointers only). Each KScript keeps its own script directory (the base of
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

class KScriptHost;
struct lua_State;

class KScript : public KScriptContext
{
public:
    // shared: run in the shared state (see above) instead of a state of its own.
    explicit KScript(bool shared = false) : m_shared(shared) {}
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

    bool isShared() const { return m_shared; }
    // True after a script ran without error, until a called function fails or the next runScript.
    bool isRunning() const { return m_isRunning; }
    // Null before the first script file was read, and after a null or empty runScript. In shared
    // mode also after the script ran out of memory: its environment is let go so its memory
    // returns to the other scripts.
    lua_State* getLuaState() const { return m_state; }
    // Pushes onto getLuaState() the script's global of that name, read raw (a script may guard its
    // globals with metamethods that raise errors, and no protected call surrounds this).
    void pushRawGlobal(const char* name);
    // The failure of the last runScript (unreadable file, or the Lua message with file and
    // line, as logged); empty when it ran.
    const std::string& getError() const { return m_error; }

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

    // Opens the libraries, the vec3 metatable and the script API on a new state.
    static void prepareState(lua_State* L, bool shared);

private:
    bool setupState();
    bool setupEnvironment();
    void closeState();
    // Pushes the table that holds the script's globals.
    void pushGlobals(lua_State* L);
    void registerFunctions(lua_State* L, int table);
    // Protected call of the function below numArgs arguments on the state's stack, with this
    // context as the one running and the call inside the instruction budget.
    int protectedCall(int numArgs, int numResults);
    // Logs and clears the error on top of the stack; status is the Lua status of the failure.
    void fail(const char* function, int status);
    lua_State* activeState() const { return m_callState ? m_callState : m_state; }
    // The active state when it holds argument arg; null otherwise.
    lua_State* argumentState(unsigned int arg) const;
    static int dispatch(lua_State* L);

    bool m_isRunning = false;
    bool m_shared = false;
    lua_State* m_state = nullptr;
    // Shared mode: the host and the registry reference of the script's environment.
    KScriptHost* m_host = nullptr;
    int m_environment = -2;
    std::string m_error;
    std::map<std::string, KScriptFunction> m_functions;

    // The state that called the native function being run; null outside such a call.
    lua_State* m_callState = nullptr;
    std::string m_scriptDirectory;
    unsigned int m_startTick = 0;
};
