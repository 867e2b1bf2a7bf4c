/*
 * Keeps at most one package mounted and answers name lookups from it, which is how the file-open
 * hook finds packaged files. A package gets mounted either by loadPackage, which reads it from
 * disk, or by mountPackage, which takes a record made by openPackage. Editing runs from
 * openPackage through addFileToPackage to closePackage, which is where the package file is
 * written.
 */
#include "KPackageManagerNPK.h"

#include "KFileTools.h"
#include "KLog.h"
#include "KNpkFormat.h"
#include "KNpkPackage.h"
#include "KPackage.h"
#include "KPackageFileOpenHook.h"

#include <sys/stat.h>

namespace {
const char* const kSource = "common/packages/KPackageManagerNPK";
}

KPackageManagerNPK::~KPackageManagerNPK()
{
    cleanup();
}

void KPackageManagerNPK::init()
{
    if (!m_hook)
        m_hook = new KPackageFileOpenHook(this);
    // Registered even when the hook already exists, so a repeated init puts it back if another had
    // replaced it.
    K_registerFileOpenHook(m_hook);
}

void KPackageManagerNPK::cleanup()
{
    if (m_hook)
    {
        // Only this manager's own hook is unregistered, and before it is deleted, so that no file
        // open can reach a dead hook.
        if (K_getFileOpenHook() == m_hook)
            K_registerFileOpenHook(nullptr);
        delete m_hook;
        m_hook = nullptr;
    }
    delete m_mounted;
    m_mounted = nullptr;
}

KPackage* KPackageManagerNPK::loadPackage(const char* packageName)
{
    if (m_mounted || !packageName)
        return nullptr;
    KNpkPackage* package = KNpkPackage::openFile(packageName, &m_settings);
    if (!package)
    {
        // A project without a package is normal; only a file that is there but unreadable is news.
        if (npk::getLastError() != npk::kErrorFileNotFound)
            KLOG(K_LOG_ERROR, "KPackageManagerNPK::loadPackage", kSource, "cannot read package %s (error %d)",
                 packageName, npk::getLastError());
        return nullptr;
    }
    m_mounted = new KPackage(package, packageName);
    return m_mounted;
}

KPackageEntity* KPackageManagerNPK::findEntity(const char* name)
{
    if (!m_mounted || !name)
        return nullptr;
    return m_mounted->getPackage()->findEntity(name);
}

void KPackageManagerNPK::unloadPackage(KPackage* package)
{
    unmountPackage(package);
}

void KPackageManagerNPK::unmountPackage(KPackage* package)
{
    // A record that is not the mounted one is left alone and stays with its owner.
    if (package && package == m_mounted)
    {
        m_mounted = nullptr;
        delete package;
    }
}

KPackage* KPackageManagerNPK::openPackage(const char* packageName)
{
    if (!packageName || !*packageName)
        return nullptr;
    struct stat status;
    KNpkPackage* package = nullptr;
    // When lstat fails, an empty package is created in memory; the path is not touched until
    // closePackage saves.
    if (lstat(packageName, &status) == 0)
    {
        package = KNpkPackage::openFile(packageName, &m_settings);
        if (!package)
        {
            KLOG(K_LOG_ERROR, "KPackageManagerNPK::openPackage", kSource,
                 "%s exists but is not a readable package (error %d)", packageName, npk::getLastError());
            return nullptr;
        }
    }
    else
    {
        package = KNpkPackage::create(&m_settings);
    }
    return new KPackage(package, packageName);
}

bool KPackageManagerNPK::closePackage(KPackage* package)
{
    if (!package)
        return false;
    // The record is deleted even if saving fails, so the caller must not use the pointer
    // afterwards, whatever is returned.
    int result = package->getPackage()->save(package->getPath(), true);
    if (result != npk::kSuccess)
        KLOG(K_LOG_ERROR, "KPackageManagerNPK::closePackage", kSource, "cannot write package %s (error %d)",
             package->getPath(), result);
    if (package == m_mounted)
        m_mounted = nullptr;
    delete package;
    return result == npk::kSuccess;
}

KPackageEntity* KPackageManagerNPK::addFileToPackage(const char* filename, KPackage* package, const char* entityName)
{
    if (!package || !filename)
        return nullptr;
    return package->getPackage()->addFile(filename, entityName);
}

KPackage* KPackageManagerNPK::mountPackage(KPackage* package)
{
    if (!package || m_mounted)
        return nullptr;
    // Ownership passes to the manager here: unmountPackage, cleanup or closePackage will delete
    // the record.
    m_mounted = package;
    return package;
}
