// KNpkPackage: an NPK package in memory: the package file it was read from (open read-only,
// owned, closed with the package), the settings holding its key, its entities in insertion
// order and the 257 name buckets used for lookups once it holds more than 256 entities.
// The package owns its entities. KNpkReader fills a package from a file, KNpkWriter saves one.
// Failures return null or an error code of KNpkFormat.h and record it as npk::getLastError().
#pragma once

#include "KPackageEntity.h"
#include "KPackageSettings.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KNpkPackage
{
public:
    explicit KNpkPackage(const KPackageSettings& settings);
    ~KNpkPackage();
    KNpkPackage(const KNpkPackage&) = delete;
    KNpkPackage& operator=(const KNpkPackage&) = delete;

    // A new empty package; null (-33) without settings.
    static KNpkPackage* create(const KPackageSettings* settings);
    // Reads the package file (see KNpkReader::open); null on any failure.
    static KNpkPackage* openFile(const char* path, const KPackageSettings* settings);

    // The entity of that name, '\\' read as '/', ignoring ASCII case; null (-10) when absent.
    KPackageEntity* findEntity(const char* name);
    // A new entity for a file on disk, named after the file when name is null; its bytes are read
    // at the next save. Null with -12 (no path), -20 (name of 512 characters or more), -7 (the
    // file's status cannot be read), -2 (not a regular file) or -15 (name taken).
    KPackageEntity* addFile(const char* sourcePath, const char* name);
    // Writes the package (see KNpkWriter::save, also for progress); returns 1 or an error code.
    int save(const char* path, bool overwrite, const std::function<void(size_t, uint64_t)>& progress = {});

    size_t getEntityCount() const { return m_entities.size(); }
    KPackageEntity* getEntity(size_t index) const { return m_entities[index].get(); }
    const KPackageSettings& getSettings() const { return m_settings; }

    // The format version the package file was read as (27 for a new or saved package).
    uint32_t getVersion() const { return m_version; }
    uint32_t getTimeStamp() const { return m_timeStamp; }
    // The open package file, or null for a package never read or saved.
    FILE* getFile() const { return m_file; }
    uint64_t getFileSize() const { return m_fileSize; }
    // The last entity findEntity returned.
    KPackageEntity* getCurrentEntity() const { return m_current; }

    // Used by the reader and writer: takes ownership of file (null closes the current one).
    void setFile(FILE* file, uint64_t size);
    void setVersion(uint32_t version) { m_version = version; }
    void setTimeStamp(uint32_t stamp) { m_timeStamp = stamp; }
    // Appends the entity to the list and its bucket; the package takes it.
    void appendEntity(std::unique_ptr<KPackageEntity> entity);

private:
    KPackageSettings m_settings;
    FILE* m_file = nullptr;
    uint64_t m_fileSize = 0;
    uint32_t m_version = 27;
    uint32_t m_timeStamp = 0;
    std::vector<std::unique_ptr<KPackageEntity>> m_entities;
    std::vector<std::vector<KPackageEntity*>> m_buckets;
    KPackageEntity* m_current = nullptr;
};
