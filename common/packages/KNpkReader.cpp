/*
 * Opens package files of versions 21 to 27 and turns stored entities back into their original
 * bytes. Opening measures the file, checks the header, then reads the entity table by one of two
 * routes chosen by version; each record is checked against the file's limits before it joins the
 * package. Reading an entity later uses the package's open file, its settings and its version,
 * which together decide how the data are deciphered and inflated. Entities that still come from a
 * file on disk skip decoding. The inner helpers mostly return codes, and the public functions
 * record them.
 */
#include "KNpkReader.h"

#include "KNpkCipher.h"
#include "KNpkFormat.h"
#include "KNpkNameHash.h"
#include "KNpkPackage.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// The largest expansion zlib's deflate format allows, with slack for the stream's head and tail.
constexpr uint64_t kMaxInflateRatio = 1032;
// Together these limit the original size a record may claim: 10 stored bytes allow at most 10 *
// 1032 + 1024 = 11344. Larger claims are refused before a buffer of that size is allocated.
constexpr uint64_t kInflateSlack = 1024;

int openError(int error)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        return npk::kErrorFileNotFound;
    case EACCES:
    case EPERM:
        return npk::kErrorAccessDenied;
    default:
        return npk::kErrorCannotOpen;
    }
}

// Reads exactly size bytes or returns false; a short read counts as a failure, and dest may then
// be partly written.
bool readAt(FILE* file, uint64_t offset, void* dest, size_t size)
{
    if (size == 0)
        return true;
    // Keeps offset + size within a signed 64-bit file offset; the second test subtracts instead of
    // adding, so it cannot overflow.
    if (offset > static_cast<uint64_t>(INT64_MAX) || size > static_cast<uint64_t>(INT64_MAX) - offset)
        return false;
    // A stream over a real file is read with pread straight into dest, in one call for the whole
    // extent and without moving the stream's position; a stream without a descriptor (fmemopen)
    // goes through stdio.
    int descriptor = fileno(file);
    if (descriptor < 0)
    {
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
            return false;
        return std::fread(dest, 1, size, file) == size;
    }
    unsigned char* out = static_cast<unsigned char*>(dest);
    while (size > 0)
    {
        ssize_t got = pread(descriptor, out, size, static_cast<off_t>(offset));
        // A signal interrupted the call before any data arrived, so the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file came before size bytes were read.
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Leaves the stream positioned at its end. That does no harm to readAt, which states its own
// offset for every read.
bool streamSize(FILE* file, uint64_t* size)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return false;
    off_t end = ftello(file);
    if (end < 0)
        return false;
    *size = static_cast<uint64_t>(end);
    return true;
}

// Header values that each record is checked against. The offsets are 32-bit in the file, but
// fileSize is 64-bit, so sums and differences with it do not wrap.
struct TableLimits
{
    uint32_t version;
    uint64_t fileSize;
    uint32_t tableOffset;
    uint32_t dataOffset;
};

// Fills the head of entity from a 28-byte record head of the given version; returns the name length.
uint32_t parseHead(const unsigned char* head, uint32_t version, KPackageEntity* entity)
{
    entity->offset = npk::readU32(head);
    entity->storedSize = npk::readU32(head + 4);
    entity->originalSize = npk::readU32(head + 8);
    entity->flags = npk::readU32(head + 12);
    if (version == 21)
    {
        // A 64-bit file time in 100-nanosecond units since 1601 where later versions keep
        // seconds since 1970 and a reserved word.
        uint64_t fileTime = uint64_t(npk::readU32(head + 16)) | (uint64_t(npk::readU32(head + 20)) << 32);
        // The division turns 100-nanosecond units into seconds: a file time of kFileTimeEpoch +
        // 10000000 becomes 1, one second after the start of 1970.
        entity->modified = static_cast<uint32_t>((fileTime - npk::kFileTimeEpoch) / 10000000u);
        entity->reserved = 0;
    }
    else
    {
        entity->modified = npk::readU32(head + 16);
        entity->reserved = npk::readU32(head + 20);
    }
    entity->newFlags = entity->flags;
    return npk::readU32(head + 24);
}

// Checks the entity's extent and sizes against the file and the table.
int checkEntity(const KPackageEntity& entity, const TableLimits& limits)
{
    // The stored size is tested first so that the subtraction cannot wrap. In a file of 1000
    // bytes, an entity of 200 may start at 800 at the latest.
    if (entity.storedSize > limits.fileSize || entity.offset > limits.fileSize - entity.storedSize)
        return npk::kErrorFileTooShort;
    uint64_t end = uint64_t(entity.offset) + entity.storedSize;
    if (limits.version < 27)
    {
        // Before version 27 the data lie in front of the table, so an extent must end at or before
        // tableOffset. In version 27 they follow the table, from dataOffset on; there an empty
        // entity may have any offset within the file.
        if (entity.offset >= limits.tableOffset || end > limits.tableOffset)
            return npk::kErrorDataOffsetInTable;
    }
    else if (entity.storedSize > 0 && entity.offset < limits.dataOffset)
    {
        return npk::kErrorDataOffsetInTable;
    }
    if (entity.flags & npk::kFlagOtherCompression)
        return npk::kSuccess; // not decodable; readEntity refuses it before allocating
    // The flag alone does not mean compressed data. With kFlagZlib set, an original size of 255 is
    // taken as stored plain and must equal the stored size, while 256 is taken as a zlib stream.
    bool compressed = (entity.flags & npk::kFlagZlib) && entity.originalSize >= npk::kMinCompressSize;
    if (compressed)
    {
        if (entity.originalSize > uint64_t(entity.storedSize) * kMaxInflateRatio + kInflateSlack)
            return npk::kErrorFileTooShort;
    }
    else if (entity.originalSize != entity.storedSize)
    {
        return npk::kErrorFileTooShort;
    }
    return npk::kSuccess;
}

// Completes one parsed record: sets the name, checks the extent, then hands the entity to the
// package. An entity that fails is destroyed here, while those appended earlier stay until the
// caller drops the package.
int finishEntity(KNpkPackage* package, std::unique_ptr<KPackageEntity> entity, const char* name,
                 uint32_t nameLength, const TableLimits& limits)
{
    entity->name = KNpkNameHash::normalise(std::string(name, nameLength).c_str());
    // Building from a C string stops at the first zero byte, so "ab", a zero and "cd" with length
    // 5 yield a name of 2. Normalising replaces characters one for one and never changes the
    // length itself.
    if (entity->name.size() != nameLength)
        return npk::kErrorReadFailed; // a zero byte inside the name
    int result = checkEntity(*entity, limits);
    if (result != npk::kSuccess)
        return result;
    package->appendEntity(std::move(entity));
    return npk::kSuccess;
}

// Versions 21 to 23: each record head and each name enciphered on its own, read one by one.
int readSeparateRecords(KNpkPackage* package, FILE* file, uint32_t count, const TableLimits& limits)
{
    const KPackageSettings& settings = package->getSettings();
    uint64_t position = limits.tableOffset;
    std::vector<unsigned char> name;
    for (uint32_t i = 0; i < count; i++)
    {
        unsigned char head[npk::kRecordHeadSize];
        // position never passes fileSize: readTable has checked the table offset, and each advance
        // follows a check like this one. The unsigned subtraction therefore cannot wrap.
        if (limits.fileSize - position < npk::kRecordHeadSize)
            return npk::kErrorFileTooShort;
        if (!readAt(file, position, head, sizeof(head)))
            return npk::kErrorReadFailed;
        position += sizeof(head);
        // Must come before parseHead, since the name length is itself enciphered and decides how
        // many bytes are read next.
        KNpkCipher::teaDecipher(head, sizeof(head), settings, false);
        auto entity = std::make_unique<KPackageEntity>();
        uint32_t nameLength = parseHead(head, limits.version, entity.get());
        // Tested before the resize, so a damaged length cannot ask for a huge buffer.
        if (nameLength > npk::kMaxNameLength)
            return npk::kErrorNameTooLong;
        if (limits.fileSize - position < nameLength)
            return npk::kErrorFileTooShort;
        name.resize(nameLength);
        if (!readAt(file, position, name.data(), nameLength))
            return npk::kErrorReadFailed;
        position += nameLength;
        KNpkCipher::teaDecipher(name.data(), nameLength, settings, false);
        int result = finishEntity(package, std::move(entity), reinterpret_cast<const char*>(name.data()),
                                  nameLength, limits);
        if (result != npk::kSuccess)
            return result;
    }
    return npk::kSuccess;
}

// Versions 24 to 27: the table enciphered as a whole.
int readWholeTable(KNpkPackage* package, FILE* file, uint32_t count, const TableLimits& limits)
{
    const KPackageSettings& settings = package->getSettings();
    // In version 27 the table fills the space up to the data; in versions 24 to 26 it runs to the
    // end of the file. readTable has made sure that neither end lies before tableOffset.
    uint64_t tableEnd = limits.version == 27 ? limits.dataOffset : limits.fileSize;
    size_t tableSize = static_cast<size_t>(tableEnd - limits.tableOffset);
    // readTable tests the count against the rest of the file; this test is stricter for version
    // 27, where the table stops at dataOffset.
    if (uint64_t(count) * npk::kRecordHeadSize > tableSize)
        return npk::kErrorFileTooShort;
    std::vector<unsigned char> table(tableSize);
    if (!readAt(file, limits.tableOffset, table.data(), tableSize))
        return npk::kErrorReadFailed;
    // The version picks both the cipher and its last argument. The whole table is deciphered once,
    // before any record is parsed, so the loop below works purely in memory.
    if (limits.version == 24)
        KNpkCipher::teaDecipher(table.data(), tableSize, settings, false);
    else if (limits.version == 25)
        KNpkCipher::teaDecipher(table.data(), tableSize, settings, true);
    else
        KNpkCipher::xxteaDecipher(table.data(), tableSize, settings, true);

    size_t position = 0;
    for (uint32_t i = 0; i < count; i++)
    {
        // Needed despite the count check above, because that one leaves out the names: a record
        // with a 5-byte name takes 28 + 5 = 33 bytes.
        if (tableSize - position < npk::kRecordHeadSize)
            return npk::kErrorFileTooShort;
        auto entity = std::make_unique<KPackageEntity>();
        uint32_t nameLength = parseHead(table.data() + position, limits.version, entity.get());
        position += npk::kRecordHeadSize;
        if (nameLength > npk::kMaxNameLength)
            return npk::kErrorNameTooLong;
        if (tableSize - position < nameLength)
            return npk::kErrorFileTooShort;
        int result = finishEntity(package, std::move(entity),
                                  reinterpret_cast<const char*>(table.data() + position), nameLength, limits);
        if (result != npk::kSuccess)
            return result;
        position += nameLength;
    }
    return npk::kSuccess;
}

// Validates the header step by step and then loads the records. The order matters: each size test
// comes before the read or subtraction that relies on it. Returns a code without recording it; on
// failure the package may already hold some entities.
int readTable(KNpkPackage* package, FILE* file)
{
    uint64_t fileSize = 0;
    if (!streamSize(file, &fileSize))
        return npk::kErrorReadFailed;
    unsigned char header[npk::kHeaderWithStampSize];
    if (fileSize < npk::kHeaderSize)
        return npk::kErrorFileTooShort;
    if (!readAt(file, 0, header, npk::kHeaderSize))
        return npk::kErrorReadFailed;
    if (std::memcmp(header, npk::kSignature, 4) != 0 && std::memcmp(header, npk::kOldSignature, 4) != 0)
        return npk::kErrorNotPackage;
    TableLimits limits;
    limits.version = npk::readU32(header + 4);
    limits.fileSize = fileSize;
    uint32_t count = npk::readU32(header + 8);
    limits.tableOffset = npk::readU32(header + 12);
    limits.dataOffset = npk::readU32(header + 16);
    if (limits.version < npk::kOldestVersion || limits.version > npk::kVersion)
        return npk::kErrorUnsupportedVersion;

    // Versions 21 and 22 end their header after 20 bytes; from 23 on the time stamp makes it 24,
    // and the table may not start before that.
    size_t headerSize = npk::kHeaderSize;
    if (limits.version > 22)
    {
        headerSize = npk::kHeaderWithStampSize;
        if (fileSize < headerSize)
            return npk::kErrorFileTooShort;
        if (!readAt(file, npk::kHeaderSize, header + npk::kHeaderSize, 4))
            return npk::kErrorReadFailed;
        package->setTimeStamp(npk::readU32(header + npk::kHeaderSize));
    }
    // Also keeps fileSize - tableOffset, used below and by the table readers, from wrapping.
    if (limits.tableOffset < headerSize || limits.tableOffset > fileSize)
        return npk::kErrorFileTooShort;
    if (limits.version == 27 && (limits.dataOffset < limits.tableOffset || limits.dataOffset > fileSize))
        return npk::kErrorFileTooShort;
    // The product is formed in 64 bits because it can exceed 32: a count of 200,000,000 needs
    // 5,600,000,000 bytes. Refusing it here avoids starting on a table that cannot fit.
    if (uint64_t(count) * npk::kRecordHeadSize > fileSize - limits.tableOffset)
        return npk::kErrorFileTooShort;

    package->setVersion(limits.version);
    if (limits.version <= 23)
        return readSeparateRecords(package, file, count, limits);
    return readWholeTable(package, file, count, limits);
}

} // namespace

KNpkPackage* KNpkReader::open(const char* path, const KPackageSettings* settings)
{
    if (!path || !*path)
    {
        npk::fail(npk::kErrorNoPath);
        return nullptr;
    }
    if (!settings)
    {
        npk::fail(npk::kErrorNoKey);
        return nullptr;
    }
    struct stat status;
    // On some systems fopen opens a directory for reading without complaint, so directories are
    // refused first. A failing stat is not reported here; fopen then fails with an errno that
    // selects the code.
    if (stat(path, &status) == 0 && S_ISDIR(status.st_mode))
    {
        npk::fail(npk::kErrorCannotOpen);
        return nullptr;
    }
    FILE* file = std::fopen(path, "rb");
    if (!file)
    {
        npk::fail(openError(errno));
        return nullptr;
    }
    return openStream(file, settings);
}

// Takes ownership of file whatever the outcome: it is closed directly when settings are missing,
// and by the package's destructor once setFile has been called.
KNpkPackage* KNpkReader::openStream(FILE* file, const KPackageSettings* settings)
{
    if (!file)
    {
        npk::fail(npk::kErrorCannotOpen);
        return nullptr;
    }
    if (!settings)
    {
        std::fclose(file);
        npk::fail(npk::kErrorNoKey);
        return nullptr;
    }
    auto package = std::make_unique<KNpkPackage>(*settings);
    uint64_t fileSize = 0;
    // The result can be ignored because readTable measures the stream again and reports a failure.
    streamSize(file, &fileSize);
    package->setFile(file, fileSize);
    int result = readTable(package.get(), file);
    if (result != npk::kSuccess)
    {
        // Returning destroys the package, and with it the entities read so far and the open file.
        npk::fail(result);
        return nullptr;
    }
    npk::fail(npk::kSuccess);
    return package.release();
}

// Loads a whole file from disk, replacing the contents of out. Failures are already recorded with
// errno and path, so callers return the code as it is; recording it again through fail would wipe
// those details.
int KNpkReader::readSourceFile(const char* path, std::vector<unsigned char>* out)
{
    out->clear();
    struct stat status;
    if (stat(path, &status) != 0)
        return npk::failSystem(openError(errno), errno, path);
    if (!S_ISREG(status.st_mode))
        return npk::failSystem(npk::kErrorCannotOpen, 0, path);
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return npk::failSystem(openError(errno), errno, path);
    // Read what stat promised in one go, then on to the end in case the file has grown.
    out->resize(static_cast<size_t>(status.st_size));
    size_t got = out->empty() ? 0 : std::fread(out->data(), 1, out->size(), file);
    out->resize(got);
    unsigned char chunk[65536];
    size_t n;
    // Runs only if the first read got everything stat announced. A file of 100 bytes that has
    // since grown to 150 gives 100 above and 50 here; one that has shrunk is kept at the length
    // read.
    while (got == static_cast<size_t>(status.st_size) && (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        out->insert(out->end(), chunk, chunk + n);
    bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    int readError = errno;
    std::fclose(file);
    if (failed)
    {
        out->clear();
        return npk::failSystem(npk::kErrorReadFailed, readError, path);
    }
    return npk::kSuccess;
}

// Gives the bytes exactly as they lie in the package, neither deciphered nor inflated.
int KNpkReader::readStored(const KPackageEntity* entity, std::vector<unsigned char>* out)
{
    out->clear();
    if (!entity)
        return npk::fail(npk::kErrorNoEntity);
    const KNpkPackage* package = entity->package;
    if (!package)
        return npk::fail(npk::kErrorNoPackage);
    FILE* file = package->getFile();
    // An empty entity succeeds even when the package has no open file.
    if (entity->storedSize == 0)
        return npk::kSuccess;
    // The extent is checked before the buffer is sized, so a bad stored size leads to an error and
    // not to a large allocation.
    if (!file || entity->storedSize > package->getFileSize() ||
        entity->offset > package->getFileSize() - entity->storedSize)
        return npk::fail(npk::kErrorReadFailed);
    out->resize(entity->storedSize);
    if (!readAt(file, entity->offset, out->data(), out->size()))
    {
        out->clear();
        return npk::fail(npk::kErrorReadFailed);
    }
    return npk::kSuccess;
}

namespace {

// Must keep the same rule as checkEntity, or an entity accepted on opening would be decoded the
// wrong way.
bool isCompressed(const KPackageEntity* entity)
{
    return (entity->flags & npk::kFlagZlib) && entity->originalSize >= npk::kMinCompressSize;
}

// Everything about a saved entity that can be checked before its bytes are read: 1 when it can be
// decoded into a buffer of its original size, else the error code (not yet recorded).
int checkDecodable(const KPackageEntity* entity)
{
    const KNpkPackage* package = entity->package;
    if (!package)
        return npk::kErrorNoPackage;
    if (entity->flags & npk::kFlagOtherCompression)
        return npk::kErrorDecompress;
    if (entity->storedSize > 0 &&
        (!package->getFile() || entity->storedSize > package->getFileSize() ||
         entity->offset > package->getFileSize() - entity->storedSize))
        return npk::kErrorReadFailed;
    if (isCompressed(entity))
    {
        // Only a plausibility limit that bounds the output buffer; whether the stream really
        // yields that size is found out in decodeInto.
        if (entity->originalSize > uint64_t(entity->storedSize) * kMaxInflateRatio + kInflateSlack)
            return npk::kErrorDecompress;
    }
    else if (entity->storedSize != entity->originalSize)
    {
        return npk::kErrorDecompress;
    }
    return npk::kSuccess;
}

// Decodes a saved entity that passed checkDecodable into dest, which holds its original size.
// Uncompressed data are read straight into dest and deciphered there.
int decodeInto(const KPackageEntity* entity, unsigned char* dest)
{
    const KNpkPackage* package = entity->package;
    FILE* file = package->getFile();
    const KPackageSettings& settings = package->getSettings();
    // True from version 25 on, matching readWholeTable, which passes false for version 24 and true
    // for later ones.
    const bool tail = package->getVersion() > 24;
    const uint32_t flags = entity->flags;
    // Undoes the ciphers that lie over the stored form, so it has to run before inflating. With
    // both ciphers flagged, TEA comes off first and XXTEA second.
    auto decipherStored = [&](unsigned char* data, size_t size) {
        if ((flags & npk::kFlagTea) && (flags & npk::kFlagTeaAfterCompression))
            KNpkCipher::teaDecipher(data, size, settings, tail);
        if (flags & npk::kFlagXxtea)
            KNpkCipher::xxteaDecipher(data, size, settings, tail);
    };

    if (isCompressed(entity))
    {
        // At least one byte is allocated, so the pointer is valid even for a stored size of 0.
        std::unique_ptr<unsigned char[]> stored(new unsigned char[entity->storedSize ? entity->storedSize : 1]);
        if (!readAt(file, entity->offset, stored.get(), entity->storedSize))
            return npk::kErrorReadFailed;
        decipherStored(stored.get(), entity->storedSize);
        // Goes in as the capacity of dest and comes back as the number of bytes produced. A stream
        // that ends early can return Z_OK with fewer bytes, hence the comparison below.
        uLongf length = entity->originalSize;
        int status = uncompress(dest, &length, stored.get(), entity->storedSize);
        if (status != Z_OK || length != entity->originalSize)
            return npk::kErrorDecompress;
    }
    else
    {
        if (!readAt(file, entity->offset, dest, entity->storedSize))
            return npk::kErrorReadFailed;
        decipherStored(dest, entity->storedSize);
    }

    // Here TEA was applied to the original data before compression, so it comes off last, over the
    // original size. kFlagTeaAfterCompression decides between this step and the one in
    // decipherStored; the two never both run.
    if ((flags & npk::kFlagTea) && !(flags & npk::kFlagTeaAfterCompression))
        KNpkCipher::teaDecipher(dest, entity->originalSize, settings, false);
    return npk::kSuccess;
}

} // namespace

// On any failure out is left empty, so partly decoded data never reach the caller.
int KNpkReader::readEntity(const KPackageEntity* entity, std::vector<unsigned char>* out)
{
    out->clear();
    if (!entity)
        return npk::fail(npk::kErrorNoEntity);
    if (entity->isFromSource())
        return readSourceFile(entity->sourcePath.c_str(), out);
    int result = checkDecodable(entity);
    if (result != npk::kSuccess)
        return npk::fail(result);
    out->resize(entity->originalSize);
    result = decodeInto(entity, out->data());
    if (result != npk::kSuccess)
    {
        out->clear();
        return npk::fail(result);
    }
    return npk::kSuccess;
}

// Same result as the vector form, but a stored entity is decoded into a block that is not
// zero-filled first, as resizing a vector would do. On failure out is null and size is 0; on
// success out is non-null even when size is 0.
int KNpkReader::readEntity(const KPackageEntity* entity, std::unique_ptr<unsigned char[]>* out, size_t* size)
{
    out->reset();
    *size = 0;
    if (!entity)
        return npk::fail(npk::kErrorNoEntity);
    if (entity->isFromSource())
    {
        std::vector<unsigned char> bytes;
        int result = readSourceFile(entity->sourcePath.c_str(), &bytes);
        // Returned without calling fail, which would clear the errno and path that readSourceFile
        // recorded.
        if (result != npk::kSuccess)
            return result;
        out->reset(new unsigned char[bytes.empty() ? 1 : bytes.size()]);
        std::memcpy(out->get(), bytes.data(), bytes.size());
        *size = bytes.size();
        return npk::kSuccess;
    }
    int result = checkDecodable(entity);
    if (result != npk::kSuccess)
        return npk::fail(result);
    // Left uninitialised: decodeInto writes every byte or fails.
    std::unique_ptr<unsigned char[]> block(new unsigned char[entity->originalSize ? entity->originalSize : 1]);
    result = decodeInto(entity, block.get());
    // The block is handed over only after decoding succeeds; on this return it is freed and out
    // stays null.
    if (result != npk::kSuccess)
        return npk::fail(result);
    *out = std::move(block);
    *size = entity->originalSize;
    return npk::kSuccess;
}
