// KNpkFormat: the constants of the NPK package file: signatures, versions, sizes, entity flags,
// hash buckets and the library's error codes (the last-error values; success is 1).
// Every integer in a package is 32-bit little-endian; offsets count from the start of the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace npk {

constexpr char kSignature[4] = {'N', 'P', 'K', '!'};
constexpr char kOldSignature[4] = {'N', 'P', 'A', 'K'};
constexpr uint32_t kVersion = 27;
constexpr uint32_t kOldestVersion = 21;

// Signature, version, entity count, table offset, data offset.
constexpr size_t kHeaderSize = 20;
// The header and the time stamp that follows it from version 23 on.
constexpr size_t kHeaderWithStampSize = 24;
// Data offset, stored size, original size, flags, modification time, reserved, name length.
constexpr size_t kRecordHeadSize = 28;
constexpr size_t kMaxNameLength = 511;

constexpr uint32_t kFlagXxtea = 0x10;
constexpr uint32_t kFlagTea = 0x100;
constexpr uint32_t kFlagZlib = 0x1000;
constexpr uint32_t kFlagOtherCompression = 0x10000;
constexpr uint32_t kFlagTeaAfterCompression = 0x100000;
// The flags given to entities created by this system: data stored unchanged.
constexpr uint32_t kDefaultFlags = kFlagTeaAfterCompression;
// Data shorter than this stay uncompressed even with kFlagZlib.
constexpr uint32_t kMinCompressSize = 256;

constexpr size_t kBucketCount = 257;
// Lookups use the buckets once a package holds more entities than this.
constexpr size_t kBucketThreshold = 256;

// Seconds between 1601-01-01 and 1970-01-01 in 100-nanosecond units (version 21 file times).
constexpr uint64_t kFileTimeEpoch = 0x19DB1DED53E8000ull;

enum Error
{
    kSuccess = 1,
    kErrorFileNotFound = -1,
    kErrorCannotOpen = -2,
    kErrorWriteFailed = -3,
    kErrorReadFailed = -4,
    kErrorAccessDenied = -5,
    kErrorCannotCreate = -6,
    kErrorFileStatus = -7,
    kErrorNotPackage = -9,
    kErrorEntityNotFound = -10,
    kErrorNoPath = -12,
    kErrorSourceEmpty = -14,
    kErrorDuplicateName = -15,
    kErrorNameTooLong = -20,
    kErrorDecompress = -30,
    kErrorNoKey = -33,
    kErrorNoEntity = -40,
    kErrorNoPackage = -41,
    kErrorCopyFromNothing = -44,
    kErrorCopyOntoItself = -45,
    kErrorFileExists = -46,
    kErrorDataOffsetInTable = -50,
    kErrorFileTooShort = -52,
    kErrorOutOfMemory = -100,
    kErrorDiskFull = -101,
    kErrorStopped = -200,
    kErrorUnsupportedVersion = -255,
};

// The code of the most recent failure of any package operation (1 when none has failed yet).
int getLastError();
// Records code as the last error and returns it, so failures read `return npk::fail(code);`.
// The system reason and the file of the last failure are cleared.
int fail(int code);
// Records a failure the system explains: code, its errno value and the file it happened on.
int failSystem(int code, int systemError, const char* path);
// The errno value of the last failure when the system gave one, else 0.
int getLastSystemError();
// The file the last failure happened on when known, else "".
const char* getLastFailedPath();
// The last failure in words: the system's reason ("No space left on device") when it gave one,
// else what the code means ("not a package file").
const char* describeLastError();

inline uint32_t readU32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void writeU32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

} // namespace npk
