#include "KPublishEventCopyGame.h"

#include "KPublishPaths.h"

#include "KTools.h"

bool KPublishEventCopyGame::execute(const char* projectFile)
{
    beginReport();
    std::string source = KPublishPaths::workingDirectory(projectFile) + KPublishPaths::GAME_PLUGIN_NAME;
    if (!isFileExist(source.c_str()))
        return true;
    std::string target = outputDirectory(projectFile) + "/" + KPublishPaths::GAME_PLUGIN_NAME;
    if (!copyFile(source.c_str(), target.c_str()))
        return fail(source, "could not copy the game plugin to " + target);
    addItem(target);
    fileDone(target, 0);
    return true;
}
