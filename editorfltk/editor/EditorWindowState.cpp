/*
 * Creates the shared state on first use, records the process's current directory in it, and
 * deletes it at exit, when SDL is shut down too. The directory helpers are static and work without
 * that object. The current directory is captured once, so the first getInstance call must come
 * before any change of directory that should not be recorded.
 */
#include "EditorWindowState.h"

#include "KTools.h"

#include <SDL2/SDL.h>

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace
{
EditorWindowState* s_instance = nullptr;
}

EditorWindowState::EditorWindowState()
{
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof(buffer)))
        workingDirectory = buffer;
}

EditorWindowState::~EditorWindowState()
{
    SDL_Quit();
}

std::string EditorWindowState::getExecutableDirectory()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so one byte is held back for the one written below.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    path[length] = 0;
    return getRepertory(std::string(path));
}

std::string EditorWindowState::getDataDirectory(const std::string& executableDirectory)
{
    std::string directory = executableDirectory;
    if (!directory.empty() && directory.back() != '/')
        directory += '/';
    for (const std::string& candidate : {directory, directory + "../share/korvane/"})
    {
        if (isDirectory((candidate + "gui/meshs").c_str()))
        {
            char resolved[PATH_MAX];
            // realpath drops the final slash, so it is added back: "/opt/x/bin/../share/korvane/"
            // becomes "/opt/x/share/korvane/".
            return realpath(candidate.c_str(), resolved) ? std::string(resolved) + "/" : candidate;
        }
    }
    return directory;
}

void EditorWindowState::destroyAtExit()
{
    delete s_instance;
    // Cleared so that getExisting returns null afterwards instead of a dangling pointer.
    s_instance = nullptr;
}

EditorWindowState* EditorWindowState::getInstance()
{
    if (!s_instance)
    {
        s_instance = new EditorWindowState();
        // Registered before the editor's own exit handler, so it runs after it.
        std::atexit(destroyAtExit);
    }
    return s_instance;
}

EditorWindowState* EditorWindowState::getExisting()
{
    return s_instance;
}

std::string EditorWindowState::getTemporaryDirectory()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = (tmp && tmp[0]) ? tmp : "/tmp";
    char resolved[PATH_MAX];
    if (realpath(dir.c_str(), resolved))
        return resolved;
    return dir;
}

bool EditorWindowState::setCurrentDirectory(const std::string& path)
{
    return !path.empty() && chdir(path.c_str()) == 0;
}

void EditorWindowState::setCommandLineProject(const std::string& path)
{
    char buffer[PATH_MAX];
    if (path.empty() || path[0] == '/' || !getcwd(buffer, sizeof(buffer)))
        commandLineProject = path;
    else
        commandLineProject = getGlobalFilename(std::string(buffer) + "/", path);
}
