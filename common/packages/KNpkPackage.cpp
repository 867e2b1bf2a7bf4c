/*
 * Holds the entities of a package, finds them by name and registers files from disk as new ones.
 * Every entity enters through appendEntity, which puts it in both the owning list and a name
 * bucket, so the two always cover the same set. Adding a file stores only its path and status; no
 * content is read here. Opening is passed to the reader and saving to the writer.
 */
#include "KNpkPackage.h"

#include "KNpkFormat.h"
#include "KNpkNameHash.h"
#include "KNpkReader.h"
#include "KNpkWriter.h"

#include <cstring>
#include <sys/stat.h>

KNpkPackage::KNpkPackage(const KPackageSettings& settings)
    : m_settings(settings), m_buckets(npk::kBucketCount)
{
}

KNpkPackage::~KNpkPackage()
{
    setFile(nullptr, 0);
}

KNpkPackage* KNpkPackage::create(const KPackageSettings* settings)
{
    if (!settings)
    {
        npk::fail(npk::kErrorNoKey);
        return nullptr;
    }
    return new KNpkPackage(*settings);
}

KNpkPackage* KNpkPackage::openFile(const char* path, const KPackageSettings* settings)
{
    return KNpkReader::open(path, settings);
}

void KNpkPackage::setFile(FILE* file, uint64_t size)
{
    if (m_file)
        std::fclose(m_file);
    m_file = file;
    // The size is forced to 0 without a file, so bounds checks against it cannot pass for nonempty
    // data.
    m_fileSize = file ? size : 0;
}

void KNpkPackage::appendEntity(std::unique_ptr<KPackageEntity> entity)
{
    entity->package = this;
    // The bucket depends on the name at this moment, so the name must be set before the call;
    // changing it later would leave the entity in the wrong bucket.
    m_buckets[KNpkNameHash::bucket(entity->name)].push_back(entity.get());
    m_entities.push_back(std::move(entity));
}

KPackageEntity* KNpkPackage::findEntity(const char* name)
{
    if (!name)
    {
        npk::fail(npk::kErrorNoPath);
        return nullptr;
    }
    // Comparing and hashing already read '\\' as '/', so the name is used as it is, unnormalised.
    const size_t length = std::strlen(name);
    // Buckets are filled from the first entity on, so crossing the threshold needs no rebuild: 256
    // entities are scanned in order, 257 go through the buckets.
    if (m_entities.size() > npk::kBucketThreshold)
    {
        for (KPackageEntity* entity : m_buckets[KNpkNameHash::bucket(name, length)])
        {
            if (KNpkNameHash::equal(entity->name, name, length))
                return m_current = entity;
        }
    }
    else
    {
        for (const auto& entity : m_entities)
        {
            if (KNpkNameHash::equal(entity->name, name, length))
                return m_current = entity.get();
        }
    }
    npk::fail(npk::kErrorEntityNotFound);
    return nullptr;
}

KPackageEntity* KNpkPackage::addFile(const char* sourcePath, const char* name)
{
    if (!sourcePath || !*sourcePath)
    {
        npk::fail(npk::kErrorNoPath);
        return nullptr;
    }
    if (!name)
    {
        const char* slash = std::strrchr(sourcePath, '/');
        const char* backslash = std::strrchr(sourcePath, '\\');
        // The later separator wins, so "data/ui\icon.dds" gives "icon.dds". A path ending in a
        // separator gives an empty name, which is refused below.
        const char* last = slash > backslash ? slash : backslash;
        name = last ? last + 1 : sourcePath;
    }
    std::string normalised = KNpkNameHash::normalise(name);
    if (normalised.empty())
    {
        npk::fail(npk::kErrorNoPath);
        return nullptr;
    }
    if (normalised.size() > npk::kMaxNameLength)
    {
        npk::fail(npk::kErrorNameTooLong);
        return nullptr;
    }
    struct stat status;
    if (stat(sourcePath, &status) != 0)
    {
        npk::fail(npk::kErrorFileStatus);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode))
    {
        npk::fail(npk::kErrorCannotOpen);
        return nullptr;
    }
    // findEntity would overwrite the current entity; the duplicate check leaves it alone.
    KPackageEntity* current = m_current;
    bool taken = findEntity(normalised.c_str()) != nullptr;
    m_current = current;
    if (taken)
    {
        npk::fail(npk::kErrorDuplicateName);
        return nullptr;
    }

    auto entity = std::make_unique<KPackageEntity>();
    entity->name = normalised;
    entity->sourcePath = sourcePath;
    entity->modified = static_cast<uint32_t>(status.st_mtime);
    entity->flags = npk::kDefaultFlags;
    entity->newFlags = npk::kDefaultFlags;
    KPackageEntity* result = entity.get();
    appendEntity(std::move(entity));
    // The duplicate check has just recorded "no entity of that name", which is the good outcome
    // here, so the last error is reset.
    npk::fail(npk::kSuccess);
    return result;
}

int KNpkPackage::save(const char* path, bool overwrite, const std::function<void(size_t, uint64_t)>& progress)
{
    return KNpkWriter::save(this, path, overwrite, progress);
}
