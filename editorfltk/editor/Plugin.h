// Plugin: one native game library (the project's "Game.so"). load() opens it and calls its
// "StartPlugin"; the destructor calls its "EndPlugin" and closes it. Both entry points take no
// arguments and return nothing; a library may lack either. The plugin reaches the engine and the
// editor's Lua through the symbols the editor program exports.
//
// Ownership: the Plugin owns its library handle.
#pragma once

#include <string>

class Plugin
{
public:
    Plugin() = default;
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // False when the library cannot be opened (nothing stays loaded). A library without
    // "StartPlugin" stays loaded, unstarted, and load still returns true.
    bool load(const std::string& path);

    bool isLoaded() const { return m_handle != nullptr; }
    // Empty until a start entry was found and called.
    const std::string& getPath() const { return m_path; }

private:
    std::string m_path;
    void* m_handle = nullptr;
};
