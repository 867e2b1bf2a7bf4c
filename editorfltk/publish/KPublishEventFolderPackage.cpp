/*
 * Packs one project folder in two phases: check lists the files and claims their entity names in
 * the run, then execute adds exactly that list to the run's package. The list in m_files is the
 * link between the two, so check has to come first. Adding only records a file; its content is
 * read when the run writes the package, so the sources must stay in place until then.
 */
#include "KPublishEventFolderPackage.h"

#include "KPublishPackage.h"
#include "KPublishPaths.h"
#include "KPublishRun.h"
#include "KPublishSources.h"

#include <sys/stat.h>

KPublishEventFolderPackage::KPublishEventFolderPackage(const std::string& folder)
    : m_folder(folder), m_name(folder + "Package")
{
}

uint64_t KPublishEventFolderPackage::fileSize(const std::string& path)
{
    // An unreadable file counts as 0 bytes; the size goes only to fileDone, so packing continues.
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? (uint64_t)status.st_size : 0;
}

bool KPublishEventFolderPackage::listSources(const char* projectFile, const std::string& folder,
                                             std::vector<std::string>* files)
{
    if (!checkProjectFile(projectFile))
        return false;
    std::string workingDirectory = KPublishPaths::workingDirectory(projectFile);
    std::string failedFile, error;
    if (!KPublishSources::list(workingDirectory, folder, files, &failedFile, &error))
        return fail(failedFile, error);
    // Without a run there is no table of taken names, so the files are only listed; openPackage
    // later refuses to execute.
    if (!getRun())
        return true;
    for (const std::string& relative : *files)
    {
        // The run's table is shared between its steps, so a clash with a name another step claimed
        // is refused here too.
        if (!getRun()->claimEntity(KPublishPaths::entityName(relative), workingDirectory + relative, &error))
            return fail(workingDirectory + relative, error);
    }
    return true;
}

KPublishPackage* KPublishEventFolderPackage::openPackage()
{
    if (!getRun())
    {
        fail(std::string(), "the step runs only inside a publish run");
        return nullptr;
    }
    std::string failedFile, error;
    KPublishPackage* package = getRun()->getPackage(&failedFile, &error);
    if (!package)
        fail(failedFile, error);
    return package;
}

bool KPublishEventFolderPackage::check(const char* projectFile)
{
    return listSources(projectFile, m_folder, &m_files);
}

bool KPublishEventFolderPackage::execute(const char* projectFile)
{
    beginReport();
    std::string workingDirectory = KPublishPaths::workingDirectory(projectFile);
    KPublishPackage* package = openPackage();
    if (!package)
        return false;
    for (const std::string& relative : m_files)
    {
        std::string file = workingDirectory + relative;
        if (!package->add(file, KPublishPaths::entityName(relative)))
            return fail(package->getFailedFile(), package->getError());
        addItem(relative);
        fileDone(relative, fileSize(file));
    }
    return true;
}
