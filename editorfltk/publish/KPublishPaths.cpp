/*
 * Derives the package and player paths from the working directory and the project's relative name.
 * They are computed anew on each call, so they follow the engine's current working directory; only
 * the system directory is stored. For /games/demo/demo.kproj with working directory /games/demo/
 * the stem is "demo", the package /games/demo/published/demo.npk and the player
 * /games/demo/published/demo.
 */
#include "KPublishPaths.h"

#include "KEngine.h"
#include "KSystemContext.h"
#include "KTools.h"

namespace
{
std::string s_systemDirectory;

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first: for a text shorter than end the unsigned subtraction would wrap
    // around.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string withSlash(std::string directory)
{
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}

// R without its final ".kproj"; empty when it has none.
std::string projectStem(const char* projectFile)
{
    std::string relative = KPublishPaths::relativeProject(projectFile);
    if (!endsWith(relative, KPublishPaths::PROJECT_EXTENSION))
        return std::string();
    return relative.substr(0, relative.size() - std::string(KPublishPaths::PROJECT_EXTENSION).size());
}
}

std::string KPublishPaths::workingDirectory(const char* projectFile)
{
    KSystemContext* system = KEngine::getInstance()->getSystemContext();
    if (system && system->getWorkingDirectory()[0])
        return withSlash(system->getWorkingDirectory());
    std::string directory = projectFile ? getRepertory(std::string(projectFile)) : std::string();
    // An empty directory becomes "./" here, because withSlash would turn it into "/", the root.
    return directory.empty() ? std::string("./") : withSlash(directory);
}

std::string KPublishPaths::relativeProject(const char* projectFile)
{
    if (!projectFile)
        return std::string();
    return getLocalFilename(workingDirectory(projectFile), projectFile);
}

bool KPublishPaths::isPublishable(const char* projectFile)
{
    std::string stem = projectStem(projectFile);
    // The stem is empty both for a wrong extension and for a file named just ".kproj". An absolute
    // stem or one starting with "../" is refused because the output has to stay below the publish
    // directory.
    return !stem.empty() && stem[0] != '/' && stem.compare(0, 3, "../") != 0 && stem != "..";
}

std::string KPublishPaths::publishDirectory(const char* projectFile)
{
    return workingDirectory(projectFile) + "published";
}

std::string KPublishPaths::packageFile(const char* projectFile, const std::string& directory)
{
    if (!isPublishable(projectFile))
        return std::string();
    return (directory.empty() ? publishDirectory(projectFile) : directory) + "/" + projectStem(projectFile) + ".npk";
}

std::string KPublishPaths::playerTarget(const char* projectFile, const std::string& directory)
{
    if (!isPublishable(projectFile))
        return std::string();
    return (directory.empty() ? publishDirectory(projectFile) : directory) + "/" + projectStem(projectFile);
}

void KPublishPaths::setSystemDirectory(const std::string& directory)
{
    // Empty stays empty rather than becoming "/", so systemFile then returns a bare name, resolved
    // against the current directory.
    s_systemDirectory = directory.empty() ? directory : withSlash(directory);
}

const std::string& KPublishPaths::getSystemDirectory()
{
    return s_systemDirectory;
}

std::string KPublishPaths::systemFile(const std::string& name)
{
    return s_systemDirectory + name;
}
