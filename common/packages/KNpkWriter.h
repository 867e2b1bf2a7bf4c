// KNpkWriter: saves a package in format version 27. The package is written to a temporary file
// created exclusively beside the target, flushed and synced, and only then renamed over the
// target, so a failed save leaves any previous file untouched. After a successful save the
// package reads from the new file and its entities describe what was written.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class KNpkPackage;
struct KPackageSettings;

class KNpkWriter
{
public:
    // Returns 1 or an error code: -41 (no package), -12 (no path), -46 (path exists and
    // overwrite is off), -6 (the temporary file cannot be created), -3 or -101 (a write failed,
    // the disk is full), or the read errors of an entity's source file or of the old package.
    // A source file that is empty is not an error: it becomes an entity of size 0.
    // progress, when given, is called after each entity's data are written with the entity's index
    // and the bytes of source data read so far.
    typedef std::function<void(size_t entity, uint64_t bytesDone)> Progress;
    static int save(KNpkPackage* package, const char* path, bool overwrite, const Progress& progress = Progress());

    // Encodes original bytes with the given flags, in place; returns the flags actually applied
    // (compression is dropped when it does not make the data smaller).
    static uint32_t encode(std::vector<unsigned char>* data, uint32_t flags, const KPackageSettings& settings);
};
