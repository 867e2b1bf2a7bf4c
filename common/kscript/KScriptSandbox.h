// KScriptSandbox: the standard libraries a Lua state gets. The player opens them all: running
// the game is the user's own act. The editor runs the scripts of whatever project it opens (the
// top level of every behaviour script, to find its public variables), so there they are
// sandboxed: no os, io, debug, jit or ffi, no package.loadlib and no native modules (require finds
// only Lua files of the project), dofile and loadfile read only files inside the project
// directory (the system context's working directory), and no chunk is loaded from bytecode
// (LuaJIT does not check bytecode, so a crafted chunk could reach memory freely).
//
// The setting is process-wide and must be made before the first state is set up.
#pragma once

#include <cstddef>
#include <string>

struct lua_State;

class KScriptSandbox
{
public:
    KScriptSandbox() = delete;

    static void setEnabled(bool enabled);
    static bool isEnabled();

    // Opens the libraries on a new state (all, or the sandbox's) and replaces load, loadstring
    // and loadfile. In a state shared by several scripts (shared true) a chunk those load takes
    // the environment of the function that loads it, as it would in a state of its own.
    static void openLibraries(lua_State* L, bool shared);

    // True when path may be read by a script: always outside the sandbox; inside it only a file
    // that exists within the project directory (links followed).
    static bool isReadable(const std::string& path);
    // luaL_loadbuffer that refuses bytecode in the sandbox; pushes the chunk or the message.
    static int loadText(lua_State* L, const char* text, size_t size, const char* chunkName);
    // Gives the function on top of the stack the environment of the Lua function that called the
    // running native function (nothing when that caller is not a Lua function).
    static void adoptCallerEnvironment(lua_State* L);
};
