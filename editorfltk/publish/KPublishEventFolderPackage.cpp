#include "KPublishEventFolderPackage.h"

#include "KPublishPackage.h"
#include "KPublishPaths.h"

#include "KTools.h"

#include <vector>

KPublishEventFolderPackage::KPublishEventFolderPackage(const std::string& folder)
    : m_folder(folder), m_name(folder + "Package")
{
}

bool KPublishEventFolderPackage::execute(const char* projectFile)
{
    beginReport();
    std::string workingDirectory = KPublishPaths::workingDirectory(projectFile);
    std::vector<std::string> names;
    readDirectory((workingDirectory + m_folder).c_str(), &names, true, true);

    KPublishPackage package;
    if (!package.open(KPublishPaths::packageFile(projectFile)))
        return fail(package.getFailedFile(), package.getError());
    for (const std::string& name : names)
    {
        std::string relative = m_folder + "/" + name;
        if (!package.add(workingDirectory + relative, KPublishPaths::entityName(relative)))
            return fail(package.getFailedFile(), package.getError());
        addItem(relative);
    }
    if (!package.close())
        return fail(package.getFailedFile(), package.getError());
    return true;
}
