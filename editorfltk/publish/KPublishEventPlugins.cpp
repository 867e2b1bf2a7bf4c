#include "KPublishEventPlugins.h"

#include "KPublishPaths.h"

#include "KTools.h"

bool KPublishEventPlugins::execute(const char* projectFile)
{
    beginReport();
    std::string source = KPublishPaths::workingDirectory(projectFile) + "plugins";
    if (!isDirectory(source.c_str()))
        return true;
    std::string target = outputDirectory(projectFile) + "/plugins";
    if (!copyDirectory(source.c_str(), target.c_str()))
        return fail(source, "could not copy the plugins folder to " + target);
    addItem(target);
    return true;
}
