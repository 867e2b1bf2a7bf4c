// KNpkReader: reads NPK packages of format versions 21 to 27 ("NPK!" or "NPAK") and decodes their
// entities. Every header field, table offset, record, name and entity extent is checked against
// the file before it is used, so a truncated or hostile package fails with an error code without
// reading outside the file or allocating more than the file could hold.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class KNpkPackage;
class KPackageEntity;
struct KPackageSettings;

class KNpkReader
{
public:
    // Opens the file read-only and reads its header and entity table. Null on any failure:
    // -12 (no path), -1 (not found), -5 (access denied), -2 (cannot open), or those of openStream.
    static KNpkPackage* open(const char* path, const KPackageSettings* settings);
    // The same over an open stream, which the package takes (closed here on failure). Null with
    // -33 (no settings), -52 (shorter than its header says, or a field pointing outside the
    // file), -9 (signature), -255 (version), -50 (entity data inside or after the table),
    // -20 (a name longer than 511), -4 (read failed).
    static KNpkPackage* openStream(FILE* file, const KPackageSettings* settings);

    // The entity's decoded bytes (its original size) into out. For an entity added from disk and
    // not yet saved, the bytes of its source file. Returns 1 or an error code (-40 no entity,
    // -4 read failed, -30 decompression failed or gave the wrong size); out is then empty.
    static int readEntity(const KPackageEntity* entity, std::vector<unsigned char>* out);
    // The same into a block of exactly *size bytes that is not zero-filled first (saved entities
    // are read straight into it); on failure out is null and *size 0.
    static int readEntity(const KPackageEntity* entity, std::unique_ptr<unsigned char[]>* out, size_t* size);
    // The entity's bytes exactly as stored in the package file.
    static int readStored(const KPackageEntity* entity, std::vector<unsigned char>* out);

    // The whole of a regular file on disk; 1, or -1, -5, -2 or -4.
    static int readSourceFile(const char* path, std::vector<unsigned char>* out);
};
