/*
 * Copies the game plugin from the working directory to the output folder, and succeeds with an
 * empty report when there is none.
 */
#include "KPublishEventCopyGame.h"

#include "KPublishPaths.h"

#include "KTools.h"

#include <cerrno>

bool KPublishEventCopyGame::execute(const char* projectFile)
{
    beginReport();
    std::string source = KPublishPaths::workingDirectory(projectFile) + KPublishPaths::GAME_PLUGIN_NAME;
    if (!isFileExist(source.c_str()))
        return true;
    std::string target = outputDirectory(projectFile) + "/" + KPublishPaths::GAME_PLUGIN_NAME;
    // Cleared so that failSystem does not quote a stale reason if copyFile fails without setting
    // errno.
    errno = 0;
    if (!copyFile(source.c_str(), target.c_str()))
        return failSystem(target, "could not copy the game plugin " + source, errno);
    addItem(target);
    fileDone(target, 0);
    return true;
}
