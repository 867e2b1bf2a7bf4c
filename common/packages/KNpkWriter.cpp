/*
 * Builds the new package back to front: entity data first, then the entity table that locates
 * them, then the header. save creates the temporary stream and hands it to writePackage, which
 * asks copySource or storedBytes for the data of one entity after another and collects their
 * WrittenHead values. storedBytes in turn uses encode when bytes must be transformed. The entities
 * and the old package stream stay as they were until the rename has succeeded, because unsaved
 * changes and old data are still read through them while the new file grows.
 */
#include "KNpkWriter.h"

#include "KNpkCipher.h"
#include "KNpkFormat.h"
#include "KNpkPackage.h"
#include "KNpkReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// What writePackage learns about an entity while writing it, kept apart from the KPackageEntity so
// that a failed save leaves the entity's own head valid for the old file. The zeros are also the
// final offset and sizes of an empty entity.
struct WrittenHead
{
    uint32_t offset = 0;
    uint32_t storedSize = 0;
    uint32_t originalSize = 0;
    uint32_t flags = 0;
};

// Records the system's reason for a failed write of the file at path.
int writeError(const std::string& path)
{
    // errno is taken first, before another call can change it.
    int error = errno;
    return npk::failSystem(error == ENOSPC ? npk::kErrorDiskFull : npk::kErrorWriteFailed, error, path.c_str());
}

// Creates a fresh temporary file beside path: path + "_", or, when that name is taken by
// something else, path + "_" + a number. Returns the open stream or null with *error set.
FILE* createTemporary(const std::string& path, std::string* tempPath, int* error)
{
    for (int attempt = 0; attempt < 100; attempt++)
    {
        std::string candidate = path + "_";
        // With path "a.npk" and process 4242 the names tried are "a.npk_", "a.npk_4242.1",
        // "a.npk_4242.2" and so on. They stay in the target's directory, so the later rename does
        // not cross file systems.
        if (attempt > 0)
            candidate += std::to_string(getpid()) + "." + std::to_string(attempt);
        // O_EXCL makes the check for a free name and the creation one step, so an existing file or
        // link is never opened or truncated.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            *error = (errno == EACCES || errno == EPERM || errno == EROFS) ? npk::kErrorCannotCreate
                                                                            : npk::kErrorCannotOpen;
            npk::failSystem(*error, errno, candidate.c_str());
            return nullptr;
        }
        FILE* file = fdopen(fd, "wb");
        if (!file)
        {
            ::close(fd);
            ::unlink(candidate.c_str());
            *error = npk::kErrorCannotOpen;
            return nullptr;
        }
        *tempPath = candidate;
        return file;
    }
    *error = npk::kErrorCannotCreate;
    return nullptr;
}

// Data written so far are handed to the disk every few megabytes, so that the closing fsync
// waits for the last chunk only instead of the whole package.
constexpr uint64_t kWritebackChunk = 4u << 20;

// Starts writing the range to disk without waiting; the fsync at the end still makes it durable
// and reports any failure, so an error here is left to it.
void startWriteback(FILE* file, uint64_t offset, uint64_t size)
{
#if defined(__linux__)
    sync_file_range(fileno(file), static_cast<off64_t>(offset), static_cast<off64_t>(size), SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
    (void)offset;
    (void)size;
#endif
}

// Seeks from the start of the file, so the table and header can be put in front of data already
// written. A package without entities has a table of 0 bytes, for which the seek alone counts as
// success.
bool writeAt(FILE* file, uint64_t offset, const void* data, size_t size)
{
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

// The flags that change an entity's bytes on the way in.
constexpr uint32_t kTransformFlags = npk::kFlagXxtea | npk::kFlagTea | npk::kFlagZlib | npk::kFlagOtherCompression;

// Copies a source file stored unchanged straight into the package at position, in the kernel
// (copy_file_range: no trip of the bytes through this process), as cp does. *copied receives its
// size. Returns kSuccess, an error code, or kErrorCopyFromNothing when the file system cannot copy
// that way (nothing was written then: the caller reads the file instead).
int copySource(const std::string& source, FILE* file, const std::string& filePath, uint64_t position,
               uint64_t* copied)
{
    *copied = 0;
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
    {
        int error = errno;
        return npk::failSystem(error == ENOENT || error == ENOTDIR ? npk::kErrorFileNotFound : npk::kErrorCannotOpen,
                               error, source.c_str());
    }
    struct stat status;
    if (fstat(in, &status) != 0 || !S_ISREG(status.st_mode))
    {
        int error = errno;
        ::close(in);
        return npk::failSystem(npk::kErrorCannotOpen, S_ISREG(status.st_mode) ? error : 0, source.c_str());
    }
    // Bytes of earlier entities may still sit in stdio's buffer. They must reach the descriptor
    // before the kernel writes to it directly.
    if (std::fflush(file) != 0)
    {
        ::close(in);
        return writeError(filePath);
    }
    loff_t at = static_cast<loff_t>(position);
    for (;;)
    {
        // The null offset makes the call advance the source descriptor's own position, while the
        // target offset is kept in at and the descriptor's position is left alone. One call may
        // copy less than the 1 GiB asked for, so the loop runs until it returns 0, the end of the
        // source.
        ssize_t n = copy_file_range(in, nullptr, fileno(file), &at, size_t(1) << 30, 0);
        if (n > 0)
        {
            *copied += static_cast<uint64_t>(n);
            // Offsets and sizes are 32-bit in the file, so the end of the data must fit too. The
            // excess bytes already copied do no harm, since save deletes the temporary file on an
            // error.
            if (position + *copied > UINT32_MAX)
            {
                ::close(in);
                return npk::fail(npk::kErrorWriteFailed);
            }
            continue;
        }
        if (n == 0)
            break;
        int error = errno;
        if (error == EINTR)
            continue;
        ::close(in);
        // Falling back is possible only while nothing has been copied: the stream then still
        // stands at position, and the caller can write the whole entity there with fwrite.
        if (*copied == 0 && (error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP))
            return npk::kErrorCopyFromNothing;
        // close may have changed errno, and writeError reads it.
        errno = error;
        return writeError(filePath);
    }
    ::close(in);
    // The kernel copy did not move the stream, so it is set behind the copied bytes. Without this
    // the next fwrite would overwrite them.
    if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0)
        return writeError(filePath);
    return npk::kSuccess;
}

// The bytes an entity contributes to the new file, in stored form, with its head.
int storedBytes(const KNpkPackage* package, const KPackageEntity* entity, std::vector<unsigned char>* bytes,
                WrittenHead* head)
{
    const KPackageSettings& settings = package->getSettings();
    head->flags = entity->newFlags;
    if (entity->isFromSource())
    {
        int result = KNpkReader::readSourceFile(entity->sourcePath.c_str(), bytes);
        if (result != npk::kSuccess)
            return result;
        // An empty source is recorded but does not stop the save: the head keeps its zero sizes
        // and encode is not run.
        if (bytes->empty())
        {
            npk::fail(npk::kErrorSourceEmpty);
            return npk::kSuccess;
        }
    }
    else if (package->getVersion() == 27 && entity->newFlags == entity->flags)
    {
        // Same format version and same flags: the stored bytes are taken over without decoding.
        // Their count is the stored size, so the original size has to come from the entity.
        head->originalSize = entity->originalSize;
        return KNpkReader::readStored(entity, bytes);
    }
    else
    {
        // An older format version or changed flags need the original bytes back before they can be
        // encoded anew. An entity whose compression was dropped at the last save also comes here,
        // because its flags then lack a bit that newFlags still has.
        int result = KNpkReader::readEntity(entity, bytes);
        if (result != npk::kSuccess)
            return result;
    }
    if (bytes->size() > UINT32_MAX)
        return npk::kErrorWriteFailed;
    head->originalSize = static_cast<uint32_t>(bytes->size());
    // The flags returned, not those requested, go into the record, since a reader must undo only
    // what was really applied.
    head->flags = KNpkWriter::encode(bytes, entity->newFlags, settings);
    return npk::kSuccess;
}

// Computes the table's size from the names, leaves room for header and table, writes the data
// behind them and fills the gap at the end, when offsets and stored sizes are known. Names of 5
// and 7 bytes give a table of 28 + 5 + 28 + 7 = 68 bytes, so data start 68 bytes after the header.
// The entity list and names must not change during the call, as the table is sized and filled in
// separate passes.
int writePackage(KNpkPackage* package, FILE* file, const std::string& filePath, std::vector<WrittenHead>* heads,
                 uint32_t stamp, const KNpkWriter::Progress& progress)
{
    const size_t count = package->getEntityCount();
    uint64_t tableSize = 0;
    for (size_t i = 0; i < count; i++)
        tableSize += npk::kRecordHeadSize + package->getEntity(i)->name.size();
    uint64_t position = npk::kHeaderWithStampSize + tableSize;
    if (position > UINT32_MAX || count > UINT32_MAX)
        return npk::kErrorWriteFailed;
    const uint32_t dataOffset = static_cast<uint32_t>(position);

    heads->assign(count, WrittenHead());
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
        return writeError(filePath);
    std::vector<unsigned char> bytes;
    // Start of the data not yet passed to startWriteback; everything from here to position is
    // still waiting.
    uint64_t queued = position;
    uint64_t sourceBytes = 0;
    for (size_t i = 0; i < count; i++)
    {
        WrittenHead& head = (*heads)[i];
        const KPackageEntity* entity = package->getEntity(i);
        // With no transforming flag the stored bytes equal the source, so they need not pass
        // through memory.
        if (entity->isFromSource() && (entity->newFlags & kTransformFlags) == 0)
        {
            uint64_t copied = 0;
            int result = copySource(entity->sourcePath, file, filePath, position, &copied);
            if (result == npk::kSuccess)
            {
                head.flags = entity->newFlags;
                if (copied > 0)
                {
                    head.offset = static_cast<uint32_t>(position);
                    head.storedSize = head.originalSize = static_cast<uint32_t>(copied);
                }
                position += copied;
                sourceBytes += copied;
                // No flush is needed here: copySource flushed the stream before copying, and the
                // kernel already holds the copied bytes.
                if (position - queued >= kWritebackChunk)
                {
                    startWriteback(file, queued, position - queued);
                    queued = position;
                }
                if (progress)
                    progress(i, sourceBytes);
                continue;
            }
            // kErrorCopyFromNothing falls through to storedBytes, which reads the source into
            // memory; other errors end the save.
            if (result != npk::kErrorCopyFromNothing)
                return result;
        }
        int result = storedBytes(package, entity, &bytes, &head);
        if (result != npk::kSuccess)
            return result;
        sourceBytes += head.originalSize;
        if (bytes.empty())
        {
            // An empty entity keeps offset and sizes 0.
            if (progress)
                progress(i, sourceBytes);
            continue;
        }
        if (position + bytes.size() > UINT32_MAX)
            return npk::kErrorWriteFailed;
        // Data blocks go back to back; seeking only once keeps stdio's buffer across small ones.
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            return writeError(filePath);
        head.offset = static_cast<uint32_t>(position);
        head.storedSize = static_cast<uint32_t>(bytes.size());
        position += bytes.size();
        if (position - queued >= kWritebackChunk)
        {
            // sync_file_range sees only what the kernel has, so stdio's buffer must be emptied
            // before the range is started.
            if (std::fflush(file) != 0)
                return writeError(filePath);
            startWriteback(file, queued, position - queued);
            queued = position;
        }
        if (progress)
            progress(i, sourceBytes);
    }

    std::vector<unsigned char> table(static_cast<size_t>(tableSize));
    size_t at = 0;
    for (size_t i = 0; i < count; i++)
    {
        const KPackageEntity* entity = package->getEntity(i);
        const WrittenHead& head = (*heads)[i];
        // Records follow one another without padding, and a name has no terminator; its length at
        // byte 24 tells where the next record starts.
        unsigned char* record = table.data() + at;
        npk::writeU32(record, head.offset);
        npk::writeU32(record + 4, head.storedSize);
        npk::writeU32(record + 8, head.originalSize);
        npk::writeU32(record + 12, head.flags);
        npk::writeU32(record + 16, entity->modified);
        npk::writeU32(record + 20, 0);
        npk::writeU32(record + 24, static_cast<uint32_t>(entity->name.size()));
        std::memcpy(record + npk::kRecordHeadSize, entity->name.data(), entity->name.size());
        at += npk::kRecordHeadSize + entity->name.size();
    }
    // The table is enciphered as one block, names included, so it must be complete by now. The
    // header is written plain.
    KNpkCipher::xxteaEncipher(table.data(), table.size(), package->getSettings(), true);
    if (!writeAt(file, npk::kHeaderWithStampSize, table.data(), table.size()))
        return writeError(filePath);

    unsigned char header[npk::kHeaderWithStampSize];
    std::memcpy(header, npk::kSignature, 4);
    npk::writeU32(header + 4, npk::kVersion);
    npk::writeU32(header + 8, static_cast<uint32_t>(count));
    npk::writeU32(header + 12, npk::kHeaderWithStampSize);
    npk::writeU32(header + 16, dataOffset);
    npk::writeU32(header + 20, stamp);
    if (!writeAt(file, 0, header, sizeof(header)))
        return writeError(filePath);
    // fflush moves the bytes to the kernel and fsync to the disk. Both come before save's rename,
    // so the target name is not given to a file whose contents could still be lost.
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0)
        return writeError(filePath);
    return npk::kSuccess;
}

} // namespace

// The order is TEA before compression or TEA after it, depending on kFlagTeaAfterCompression, and
// XXTEA last. Decoding has to go the opposite way, so a changed order here would make packages
// unreadable.
uint32_t KNpkWriter::encode(std::vector<unsigned char>* data, uint32_t flags, const KPackageSettings& settings)
{
    if ((flags & npk::kFlagTea) && !(flags & npk::kFlagTeaAfterCompression))
        KNpkCipher::teaEncipher(data->data(), data->size(), settings, false);
    if ((flags & npk::kFlagZlib) && data->size() >= npk::kMinCompressSize)
    {
        // The buffer takes the larger of two estimates, so it is never below zlib's own bound. For
        // 1000 bytes the first gives 1112 and compressBound 1013.
        uLongf bound = static_cast<uLongf>(data->size() * 1.1 + 12);
        if (bound < compressBound(data->size()))
            bound = compressBound(data->size());
        std::vector<unsigned char> packed(bound);
        uLongf length = bound;
        // The packed form is kept only when strictly smaller. Otherwise data stay as they are and
        // the zlib flag is cleared below, so that the record does not announce compression.
        if (compress(packed.data(), &length, data->data(), data->size()) == Z_OK && length < data->size())
        {
            packed.resize(length);
            data->swap(packed);
        }
        else
        {
            flags &= ~npk::kFlagZlib;
        }
    }
    if ((flags & npk::kFlagTea) && (flags & npk::kFlagTeaAfterCompression))
        KNpkCipher::teaEncipher(data->data(), data->size(), settings, true);
    if (flags & npk::kFlagXxtea)
        KNpkCipher::xxteaEncipher(data->data(), data->size(), settings, true);
    return flags;
}

// Runs in two phases: up to the rename only the temporary file changes, after it the package is
// switched to the new file. A failure in the first phase leaves the entities unchanged, so the
// save can be tried again.
int KNpkWriter::save(KNpkPackage* package, const char* path, bool overwrite, const Progress& progress)
{
    if (!package)
        return npk::fail(npk::kErrorNoPackage);
    if (!path || !*path)
        return npk::fail(npk::kErrorNoPath);
    struct stat status;
    // lstat looks at the link itself, so a symbolic link counts as existing even when its target
    // is missing, and the rename replaces the link rather than what it points to.
    if (lstat(path, &status) == 0)
    {
        if (!overwrite)
            return npk::fail(npk::kErrorFileExists);
        if (S_ISDIR(status.st_mode))
            return npk::fail(npk::kErrorCannotCreate);
    }

    std::string tempPath;
    int error = npk::kSuccess;
    FILE* file = createTemporary(path, &tempPath, &error);
    if (!file)
        return error;

    std::vector<WrittenHead> heads;
    const uint32_t stamp = static_cast<uint32_t>(std::time(nullptr));
    int result = writePackage(package, file, tempPath, &heads, stamp, progress);
    // fclose is called whatever the result, but its failure counts only when no earlier error
    // would be hidden by it.
    if (std::fclose(file) != 0 && result == npk::kSuccess)
        result = writeError(tempPath);
    if (result == npk::kSuccess && std::rename(tempPath.c_str(), path) != 0)
        result = npk::failSystem(npk::kErrorWriteFailed, errno, path);
    if (result != npk::kSuccess)
    {
        ::unlink(tempPath.c_str());
        // The step that failed has recorded its reason and file; keep them.
        if (npk::getLastError() != result)
            npk::fail(result);
        return result;
    }

    // The new file is in place: read from it from now on.
    for (size_t i = 0; i < package->getEntityCount(); i++)
    {
        KPackageEntity* entity = package->getEntity(i);
        // heads has the same order as the entity list. newFlags is left alone, so the next save
        // asks for the same encoding again.
        entity->offset = heads[i].offset;
        entity->storedSize = heads[i].storedSize;
        entity->originalSize = heads[i].originalSize;
        entity->flags = heads[i].flags;
        entity->reserved = 0;
        // From here isFromSource is false and reads go to the package file instead of the source.
        entity->sourcePath.clear();
    }
    package->setVersion(npk::kVersion);
    package->setTimeStamp(stamp);
    FILE* reopened = std::fopen(path, "rb");
    uint64_t size = 0;
    if (reopened && fseeko(reopened, 0, SEEK_END) == 0)
        size = static_cast<uint64_t>(ftello(reopened));
    package->setFile(reopened, size);
    npk::fail(npk::kSuccess);
    return npk::kSuccess;
}
