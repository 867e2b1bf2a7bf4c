// KPackageEntity: one file inside an NPK package: its 28-byte record head as stored in the entity
// table, its name, and, for a file added from disk and not yet saved, the path of that file.
// An entity belongs to its KNpkPackage and lives as long as the package does.
#pragma once

#include <cstdint>
#include <string>

class KNpkPackage;

class KPackageEntity
{
public:
    // Record head, as read from or last written to the package file.
    uint32_t offset = 0;
    uint32_t storedSize = 0;
    uint32_t originalSize = 0;
    uint32_t flags = 0;
    uint32_t modified = 0;
    uint32_t reserved = 0;

    std::string name;
    // Empty once the entity's bytes are in the package file.
    std::string sourcePath;
    // The flags the next save encodes the entity with.
    uint32_t newFlags = 0;
    KNpkPackage* package = nullptr;

    bool isFromSource() const { return !sourcePath.empty(); }
};
