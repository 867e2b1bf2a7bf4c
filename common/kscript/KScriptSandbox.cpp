/*
 * Opens a Lua state's libraries in one of two ways, chosen by a process-wide flag, and replaces
 * load, loadstring and loadfile. With the flag off the full set is opened and the originals are
 * wrapped; with it on a short list is opened, and loadfile and the module loader become native
 * functions that pass a path through isReadable, read the file and compile it with loadText. In a
 * shared state the three replaced functions also call adoptCallerEnvironment, so a new chunk sees
 * its caller's globals.
 */
#include "KScriptSandbox.h"

#include <lua.hpp>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "KEngine.h"
#include "KSystemContext.h"
#include "KTools.h"

namespace
{
bool s_enabled = false;

std::string projectDirectory()
{
    KSystemContext* system = KEngine::getInstance()->getSystemContext();
    const char* directory = system ? system->getWorkingDirectory() : nullptr;
    return directory ? std::string(directory) : std::string();
}

// Resolves links and ".." through realpath, which fails on a path that does not exist; the result
// is then left untouched.
bool canonical(const std::string& path, std::string* result)
{
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer))
        return false;
    *result = buffer;
    return true;
}

// Calls the library function kept as upvalue 1 with this call's arguments, the third (the load
// mode) forced to text in the sandbox, and returns its results; a loaded chunk takes the caller's
// environment when upvalue 2 is true.
int wrappedLoad(lua_State* L)
{
    int arguments = lua_gettop(L);
    if (s_enabled)
    {
        // A short call is padded with nils so that index 3 exists: load(s) goes from one argument
        // to three before the mode is replaced.
        if (arguments < 3)
            lua_settop(L, arguments = 3);
        lua_pushliteral(L, "t");
        lua_replace(L, 3);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, arguments, LUA_MULTRET);
    if (lua_toboolean(L, lua_upvalueindex(2)) && lua_isfunction(L, 1))
    {
        // The function and its arguments are gone from the stack, so the results start at index 1.
        // The environment goes to whatever is on top, hence the pushed copy; it refers to the same
        // function, and popping it restores the result count.
        lua_pushvalue(L, 1);
        KScriptSandbox::adoptCallerEnvironment(L);
        lua_pop(L, 1);
    }
    return lua_gettop(L);
}

// loadfile in the sandbox: a file of the project (relative names from the project directory),
// text only; never standard input.
int sandboxLoadfile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    std::string path = getGlobalFilename(projectDirectory(), name);
    if (!KScriptSandbox::isReadable(path))
    {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot open %s: not a file of the project", name);
        return 2;
    }
    char* text = readTextFile(path.c_str());
    if (!text)
    {
        lua_pushnil(L);
        lua_pushfstring(L, "cannot read %s", name);
        return 2;
    }
    // The leading '@' marks the chunk name as a file name, so Lua's messages show the path.
    std::string chunkName = "@" + path;
    int status = KScriptSandbox::loadText(L, text, strlen(text), chunkName.c_str());
    delete[] text;
    if (status != 0)
    {
        // loadText left its message on top; nil slides under it, giving the script the usual nil,
        // message pair.
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (lua_toboolean(L, lua_upvalueindex(1)))
        KScriptSandbox::adoptCallerEnvironment(L);
    return 1;
}

// package.loaders entry of the sandbox: "a.b" is the project's a/b.lua or a/b/init.lua. Every
// '.' becomes '/', so no name climbs out with "..".
int sandboxModuleLoader(lua_State* L)
{
    std::string name = luaL_checkstring(L, 1);
    for (char& c : name)
        if (c == '.')
            c = '/';
    std::string base = projectDirectory() + "/" + name;
    std::string tried;
    for (const char* suffix : {".lua", "/init.lua"})
    {
        std::string path = base + suffix;
        if (!KScriptSandbox::isReadable(path))
        {
            tried += "\n\tno file '" + path + "'";
            continue;
        }
        char* text = readTextFile(path.c_str());
        if (!text)
            continue;
        std::string chunkName = "@" + path;
        int status = KScriptSandbox::loadText(L, text, strlen(text), chunkName.c_str());
        delete[] text;
        // A file that is there but does not compile raises at once, so a syntax error is not
        // reported as a missing module.
        if (status != 0)
            return lua_error(L);
        return 1;
    }
    // A string instead of a function tells require that this loader found nothing; require adds
    // the text to its own error message.
    lua_pushstring(L, tried.c_str());
    return 1;
}

void openLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// The original function becomes upvalue 1 and the shared flag upvalue 2, as wrappedLoad reads
// them, so the global must exist before this runs.
void wrapGlobal(lua_State* L, const char* name, bool shared)
{
    lua_getglobal(L, name);
    lua_pushboolean(L, shared);
    lua_pushcclosure(L, wrappedLoad, 2);
    lua_setglobal(L, name);
}

void restrictPackages(lua_State* L)
{
    lua_getglobal(L, "package");
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");

    // The preload loader stays, the file loaders give way to the project's Lua files.
    lua_getfield(L, -1, "loaders");
    lua_rawgeti(L, -1, 1);
    // The new list slides under loader 1. Once both entries are set the stack holds package, the
    // old list and the new one, which is why package is at -3 below.
    lua_createtable(L, 2, 0);
    lua_insert(L, -2);
    lua_rawseti(L, -2, 1);
    lua_pushcfunction(L, sandboxModuleLoader);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -3, "loaders");
    lua_pop(L, 1);

    // Loader 1 was kept and looks modules up in this table, so these names are removed for require
    // not to find them here.
    lua_getfield(L, -1, "preload");
    for (const char* name : {"ffi", "jit.util", "jit.profile"})
    {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 2);
}
}

void KScriptSandbox::setEnabled(bool enabled)
{
    s_enabled = enabled;
}

bool KScriptSandbox::isEnabled()
{
    return s_enabled;
}

void KScriptSandbox::openLibraries(lua_State* L, bool shared)
{
    if (!s_enabled)
    {
        luaL_openlibs(L);
        wrapGlobal(L, "loadfile", shared);
    }
    else
    {
        openLibrary(L, luaopen_base, "");
        openLibrary(L, luaopen_package, LUA_LOADLIBNAME);
        openLibrary(L, luaopen_table, LUA_TABLIBNAME);
        openLibrary(L, luaopen_string, LUA_STRLIBNAME);
        openLibrary(L, luaopen_math, LUA_MATHLIBNAME);
        openLibrary(L, luaopen_bit, LUA_BITLIBNAME);
        restrictPackages(L);
        lua_pushboolean(L, shared);
        lua_pushcclosure(L, sandboxLoadfile, 1);
        lua_setglobal(L, "loadfile");
    }
    wrapGlobal(L, "load", shared);
    wrapGlobal(L, "loadstring", shared);
}

bool KScriptSandbox::isReadable(const std::string& path)
{
    if (!s_enabled)
        return true;
    std::string project, file;
    if (!canonical(projectDirectory(), &project) || !canonical(path, &file))
        return false;
    if (project != "/")
        project += "/";
    return file.size() > project.size() && file.compare(0, project.size(), project) == 0;
}

int KScriptSandbox::loadText(lua_State* L, const char* text, size_t size, const char* chunkName)
{
    return luaL_loadbufferx(L, text, size, chunkName, s_enabled ? "t" : nullptr);
}

void KScriptSandbox::adoptCallerEnvironment(lua_State* L)
{
    // Level 0 is the running native function, level 1 the function that called it.
    lua_Debug caller;
    if (!lua_getstack(L, 1, &caller))
        return;
    lua_getinfo(L, "f", &caller);
    if (!lua_isfunction(L, -1) || lua_iscfunction(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    // The stack goes from chunk, caller to chunk, caller, environment; the caller is taken out,
    // and lua_setfenv pops the environment, leaving the chunk on top as it was.
    lua_getfenv(L, -1);
    lua_remove(L, -2);
    lua_setfenv(L, -2);
}
