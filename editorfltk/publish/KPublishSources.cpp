/*
 * Lists the files below a project folder as relative paths and refuses the whole listing at the
 * first entry whose resolved path falls outside the resolved project directory. list() reads the
 * names, drops save temporaries through isSaveTemporary() and compares real paths with isInside().
 * firstLink() runs only on a refusal, to name the link at fault.
 */
#include "KPublishSources.h"

#include "KSafeFile.h"
#include "KTools.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
// Exactly six letters or digits must follow: in "a.png.tmpAb12Cd" from is 9, so the size has to be
// 15.
bool isTemporarySuffix(const std::string& name, size_t from)
{
    if (name.size() != from + 6)
        return false;
    for (size_t i = from; i < name.size(); i++)
        if (!std::isalnum((unsigned char)name[i]))
            return false;
    return true;
}

// Empty when the path cannot be resolved, as for a link that leads nowhere.
std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The '/' test keeps "/a/game2" from counting as inside "/a/game". Both paths must already be
// resolved.
bool isInside(const std::string& path, const std::string& directory)
{
    return path == directory || (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
                                 path[directory.size()] == '/');
}

// The first component of relative (as "maps/outside") that is a symbolic link, or "".
std::string firstLink(const std::string& workingDirectory, const std::string& relative)
{
    // For "maps/outside/a.png" this tries "maps", "maps/outside" and then the whole path, because
    // substr(0, npos) takes everything.
    for (size_t slash = relative.find('/'); ; slash = relative.find('/', slash + 1))
    {
        std::string prefix = relative.substr(0, slash);
        struct stat status;
        if (lstat((workingDirectory + prefix).c_str(), &status) == 0 && S_ISLNK(status.st_mode))
            return prefix;
        if (slash == std::string::npos)
            return std::string();
    }
}
}

bool KPublishSources::isSaveTemporary(const std::string& name)
{
    if (KSafeFile::isTemporaryName(name.c_str()))
        return true;
    // The form earlier versions gave them: "<name>.tmpXXXXXX".
    size_t tmp = name.rfind(".tmp");
    return tmp != std::string::npos && tmp > 0 && isTemporarySuffix(name, tmp + 4);
}

bool KPublishSources::list(const std::string& workingDirectory, const std::string& folder,
                           std::vector<std::string>* files, std::string* failedFile, std::string* error)
{
    files->clear();
    std::vector<std::string> names;
    readDirectory((workingDirectory + folder).c_str(), &names, true, true);
    std::string project = realPath(workingDirectory);
    for (const std::string& name : names)
    {
        size_t slash = name.rfind('/');
        if (isSaveTemporary(slash == std::string::npos ? name : name.substr(slash + 1)))
            continue;
        std::string relative = folder + "/" + name;
        std::string real = realPath(workingDirectory + relative);
        // Only two resolved paths can be compared; on a refusal files keeps the entries accepted
        // so far.
        if (!real.empty() && !project.empty() && !isInside(real, project))
        {
            std::string link = firstLink(workingDirectory, relative);
            if (link.empty())
                link = relative;
            *failedFile = workingDirectory + link;
            *error = "the link " + link + " leads outside the project (to " +
                     realPath(workingDirectory + link) + "); a published game carries only the project's own files";
            return false;
        }
        files->push_back(relative);
    }
    return true;
}
