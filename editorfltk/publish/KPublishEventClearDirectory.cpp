/*
 * Refuses an unsuitable publish directory beforehand and has the run create its scratch folder.
 * Steps that write through outputDirectory depend on execute having succeeded first.
 */
#include "KPublishEventClearDirectory.h"

#include "KPublishPaths.h"
#include "KPublishRun.h"

#include <sys/stat.h>

bool KPublishEventClearDirectory::check(const char* projectFile)
{
    if (!checkProjectFile(projectFile))
        return false;
    std::string directory = KPublishPaths::publishDirectory(projectFile);
    struct stat status;
    // The new game replaces a folder, never a file or a link (whose target would be emptied).
    if (lstat(directory.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
        return fail(directory, "the publish directory's name is taken by a file or link");
    return true;
}

bool KPublishEventClearDirectory::execute(const char* projectFile)
{
    beginReport();
    if (!getRun())
        return fail(std::string(), "the step runs only inside a publish run");
    std::string failedFile, error;
    if (!getRun()->createScratch(&failedFile, &error))
        return fail(failedFile, error);
    addItem(getRun()->getScratchDirectory());
    return true;
}
