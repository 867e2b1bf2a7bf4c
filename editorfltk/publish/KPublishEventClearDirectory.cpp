#include "KPublishEventClearDirectory.h"

#include "KPublishPaths.h"

#include "KTools.h"

#include <sys/stat.h>

bool KPublishEventClearDirectory::execute(const char* projectFile)
{
    beginReport();
    std::string directory = KPublishPaths::publishDirectory(projectFile);
    struct stat status;
    // Whatever holds the name must go: a left-over package would be added to, not replaced.
    if (lstat(directory.c_str(), &status) == 0)
    {
        if (!S_ISDIR(status.st_mode))
            return fail(directory, "the publish directory's name is taken by a file or link");
        if (!removeDirectory(directory.c_str()))
            return fail(directory, "could not remove the previous publish directory");
    }
    if (!createDirectory(directory.c_str()))
        return fail(directory, "could not create the publish directory");
    addItem(directory);
    return true;
}
