#include "KPublishPackage.h"

#include "KEngine.h"
#include "KPackageManager.h"
#include "KPackage.h"
#include "KPackageManagerNPK.h"

#include "KNpkFormat.h"
#include "KNpkPackage.h"

KPublishPackage::~KPublishPackage()
{
    if (!m_package)
        return;
    // Abandoned because a step failed while adding: an NPK record is freed unwritten (it is the
    // caller's until closePackage); another manager's record can only be ended by closing it.
    if (dynamic_cast<KPackageManagerNPK*>(m_manager))
        delete m_package;
    else
        m_manager->closePackage(m_package);
}

bool KPublishPackage::fail(const std::string& file, const std::string& error)
{
    m_failedFile = file;
    m_error = error;
    return false;
}

bool KPublishPackage::open(const std::string& packageFile)
{
    m_manager = KEngine::getInstance()->getPackageManager();
    if (!m_manager)
        return fail(packageFile, "the engine has no package manager");
    m_path = packageFile;
    m_package = m_manager->openPackage(packageFile.c_str());
    if (!m_package)
        return fail(packageFile, "could not open the package");
    return true;
}

bool KPublishPackage::add(const std::string& file, const std::string& entityName)
{
    if (!m_package)
        return fail(m_path, "the package is not open");
    if (!m_manager->addFileToPackage(file.c_str(), m_package, entityName.c_str()))
        return fail(file, "could not add the file to the package as " + entityName + ": " + npk::describeLastError());
    return true;
}

bool KPublishPackage::close(const Progress& progress)
{
    if (!m_package)
        return fail(m_path, "the package is not open");
    KPackage* package = m_package;
    m_package = nullptr;
    if (!dynamic_cast<KPackageManagerNPK*>(m_manager))
    {
        if (!m_manager->closePackage(package))
            return fail(m_path, "could not write the package");
        return true;
    }

    // An NPK record is written here, so that each entity can be reported as it is written.
    KNpkPackage* npkPackage = package->getPackage();
    int result = npkPackage->save(package->getPath(), true, [&](size_t entity, uint64_t bytes) {
        if (progress)
            progress(npkPackage->getEntity(entity)->name, bytes);
    });
    delete package;
    if (result == npk::kSuccess)
        return true;
    std::string file = npk::getLastFailedPath();
    return fail(file.empty() ? m_path : file, std::string("could not write the package: ") + npk::describeLastError());
}
