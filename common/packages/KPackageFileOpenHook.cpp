#include "KPackageFileOpenHook.h"

#include "KEngine.h"
#include "KLog.h"
#include "KNpkReader.h"
#include "KPackageEntity.h"
#include "KPackageFile.h"
#include "KPackageManager.h"
#include "KSystemContext.h"
#include "KTools.h"

#include <cstring>
#include <string>
#include <vector>

KFile* KPackageFileOpenHook::open(const char* path, const char* mode)
{
    if (!path || !mode || !m_manager)
        return nullptr;
    // "a" and "+" write as much as "w" does: a package entity can never be written to.
    if (std::strpbrk(mode, "wa+"))
        return nullptr;

    std::string name = path;
    if (KSystemContext* system = KEngine::getInstance()->getSystemContext())
        name = getLocalFilename(system->getWorkingDirectory(), path);
    else
        name = getLocalFilename(std::string(), path);
    if (name.empty())
        return nullptr;

    KPackageEntity* entity = m_manager->findEntity(name.c_str());
    if (!entity)
        return nullptr;
    std::vector<unsigned char> data;
    if (KNpkReader::readEntity(entity, &data) != 1)
    {
        KLOG(K_LOG_ERROR, "KPackageFileOpenHook::open", "common/packages/KPackageFileOpenHook",
             "cannot decode packaged file %s", name.c_str());
        return nullptr;
    }
    return new KPackageFile(std::move(data));
}
