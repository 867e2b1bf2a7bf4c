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
#include <memory>
#include <string>
#include <vector>

KFile* KPackageFileOpenHook::open(const char* path, const char* mode)
{
    if (!path || !mode || !m_manager)
        return nullptr;
    // "a" and "+" write as much as "w" does: a package entity can never be written to.
    if (std::strpbrk(mode, "wa+"))
        return nullptr;

    KSystemContext* system = KEngine::getInstance()->getSystemContext();
    const std::string name = getLocalFilename(system ? std::string(system->getWorkingDirectory()) : std::string(), path);
    if (name.empty())
        return nullptr;

    KPackageEntity* entity = m_manager->findEntity(name.c_str());
    if (!entity)
        return nullptr;
    if (entity->isFromSource())
    {
        std::vector<unsigned char> data;
        if (KNpkReader::readEntity(entity, &data) == 1)
            return new KPackageFile(std::move(data));
    }
    else
    {
        // A saved entity is decoded straight into the block the file then owns.
        std::unique_ptr<unsigned char[]> block;
        size_t size = 0;
        if (KNpkReader::readEntity(entity, &block, &size) == 1)
            return new KPackageFile(std::move(block), size);
    }
    KLOG(K_LOG_ERROR, "KPackageFileOpenHook::open", "common/packages/KPackageFileOpenHook",
         "cannot decode packaged file %s", name.c_str());
    return nullptr;
}
