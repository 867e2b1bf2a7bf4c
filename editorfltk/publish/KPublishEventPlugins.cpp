/*
 * Copies the plugins folder in one call and reports the target folder as a single item, not its
 * files.
 */
#include "KPublishEventPlugins.h"

#include "KPublishPaths.h"

#include "KTools.h"

#include <cerrno>

bool KPublishEventPlugins::execute(const char* projectFile)
{
    beginReport();
    std::string source = KPublishPaths::workingDirectory(projectFile) + "plugins";
    if (!isDirectory(source.c_str()))
        return true;
    std::string target = outputDirectory(projectFile) + "/plugins";
    // Cleared so that a failure which sets no errno is not blamed on an older error.
    errno = 0;
    if (!copyDirectory(source.c_str(), target.c_str()))
        return failSystem(target, "could not copy the plugins folder " + source, errno);
    addItem(target);
    return true;
}
