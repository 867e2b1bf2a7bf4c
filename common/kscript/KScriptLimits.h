// KScriptLimits: what the Lua states of this process may use, and the one place they are created.
// Every state gets the allocator that counts all Lua memory of the process against the memory
// cap (past it Lua raises its "not enough memory" error in the running script that asked; native
// code outside a script call is never refused, as Lua could not recover there), the compiler
// off (LuaJIT calls no hook inside compiled loops, so a compiled "while true do end" could never
// be stopped; the interpreter still runs plain Lua fast), and a count hook that ends the running
// script when the stop flag (KStopFlag) is raised or, when an instruction budget is set, when a
// call from native code runs past it.
//
// The settings are process-wide: the player keeps the defaults (no budget, 1 GiB), the editor sets
// its own before it runs any script. All script work runs on one thread.
#pragma once

#include <cstddef>
#include <string>

struct lua_State;

class KScriptLimits
{
public:
    KScriptLimits() = delete;

    static constexpr size_t PLAYER_MEMORY_CAP = size_t(1) << 30;
    static constexpr size_t EDITOR_MEMORY_CAP = size_t(256) << 20;
    static constexpr unsigned long long EDITOR_INSTRUCTION_BUDGET = 20000000ull;
    // Instructions between two runs of the count hook.
    static constexpr int HOOK_INTERVAL = 1000;

    // Total bytes Lua may hold in this process; 0 for no cap.
    static void setMemoryCap(size_t bytes);
    static size_t getMemoryCap();
    // Bytes all Lua states of the process hold now.
    static size_t getMemoryUsed();
    // The cap the setting asks for: KORVANE_SCRIPT_MEMORY_MB (MiB) when it holds a positive
    // number, else defaultBytes.
    static size_t getMemoryCapSetting(size_t defaultBytes);

    // Instructions one call from native code (a script's top level, a called function) may run,
    // nested calls included; 0 for no budget.
    static void setInstructionBudget(unsigned long long instructions);
    static unsigned long long getInstructionBudget();

    // A new Lua state with the counting allocator and the count hook, no library opened; null
    // when the memory cap leaves no room for it.
    static lua_State* newState();
    // Turns the compiler off; call it once the libraries are open (opening "jit" turns it on).
    static void stopCompiler(lua_State* L);
    // Bracket each protected call made from native code into any state: the outermost one starts
    // a fresh budget.
    static void beginCall(lua_State* L);
    static void endCall(lua_State* L);

    // The message a script ends with when it runs past the budget.
    static std::string getBudgetMessage();
};
