/*
 * Runs a native library for the lifetime of one object, looking up its entry points by name. An
 * object opens at most one library; further load() calls return false once it holds one.
 */
#include "Plugin.h"

#include <dlfcn.h>

namespace
{
typedef void (*EntryPoint)();

EntryPoint findEntry(void* handle, const char* name)
{
    // dlsym yields an object pointer; POSIX guarantees it converts to a function pointer.
    void* symbol = dlsym(handle, name);
    EntryPoint entry = nullptr;
    static_assert(sizeof(entry) == sizeof(symbol), "function and object pointers differ in size");
    __builtin_memcpy(&entry, &symbol, sizeof(entry));
    return entry;
}
}

Plugin::~Plugin()
{
    if (!m_handle)
        return;
    // The end call must come before dlclose, which may unmap the library's code.
    if (EntryPoint end = findEntry(m_handle, "EndPlugin"))
        end();
    dlclose(m_handle);
    m_handle = nullptr;
}

bool Plugin::load(const std::string& path)
{
    if (m_handle || path.empty())
        return false;
    // RTLD_NOW makes missing functions fail here instead of at their first call; RTLD_LOCAL keeps
    // the library's symbols from serving libraries loaded later.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        return false;
    if (EntryPoint start = findEntry(m_handle, "StartPlugin"))
    {
        m_path = path;
        start();
    }
    return true;
}
