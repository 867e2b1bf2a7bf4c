// KBinReader: the reading side of the binary mesh and animation files. It reads a file opened
// through the engine's file layer (so packaged files read like loose ones) through a small buffer,
// and large arrays straight into their destination, taking little-endian fields from it. Every
// read checks the bytes left in the file: a read past the end marks the reader failed and gives
// zeros, and every later read fails too, so a caller can read a run of fields and test ok() once
// before it uses them. Counts are checked against the bytes their records need before anyone
// allocates for them. The reader owns the file it opened and closes it with itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KFile;

class KBinReader
{
public:
    KBinReader() = default;
    ~KBinReader();
    KBinReader(const KBinReader&) = delete;
    KBinReader& operator=(const KBinReader&) = delete;

    // Opens filename with K_fopen "rb"; false when it cannot be opened or its size read.
    bool open(const char* filename);
    // Reads from a copy of bytes instead of a file.
    void setBytes(const void* bytes, size_t size);

    bool ok() const { return !m_failed; }
    void fail() { m_failed = true; }
    uint64_t getRemaining() const { return m_failed ? 0 : m_size - m_consumed; }

    // True when the next 8 bytes are text followed by zero bytes (text at most 7 characters).
    bool readSignature(const char* text);

    int32_t readInt();
    float readFloat();
    // A flag byte; any value other than 0 or 1 fails the reader.
    bool readFlag();
    // A count that cannot be negative and whose records, each at least recordSize bytes, fit in
    // the bytes left; 0 (and a failed reader) otherwise.
    unsigned int readCount(size_t recordSize);

    // Bulk arrays of little-endian values.
    void readFloats(float* dest, size_t count);
    void readUInt16s(uint16_t* dest, size_t count);
    void readUInt32s(uint32_t* dest, size_t count);
    void readBytes(void* dest, size_t count);

    // A name stored as its length + 1 (L) followed, when L > 1, by L bytes ending in a zero
    // byte. Names longer than maxLength, a missing terminator or a short file fail the reader;
    // L of 0 or 1 is the empty name.
    std::string readName(size_t maxLength);
    // A reference: a flag, then when it is 1 a name as above. Empty for none.
    std::string readReference(size_t maxLength);

private:
    static constexpr size_t BUFFER_SIZE = 1 << 16;

    // The next size bytes (size at most BUFFER_SIZE); null, and the reader failed, when the file
    // has fewer left.
    const unsigned char* take(size_t size);
    // Copies size bytes to dest, through the buffer or straight from the file.
    void takeInto(void* dest, size_t size);
    // Moves what is left of the buffer to its start and tops it up from the file.
    bool refill(size_t wanted);

    KFile* m_file = nullptr;
    uint64_t m_size = 0;
    uint64_t m_consumed = 0;
    std::vector<unsigned char> m_buffer;
    size_t m_bufferPosition = 0;
    size_t m_bufferEnd = 0;
    bool m_failed = false;
};
