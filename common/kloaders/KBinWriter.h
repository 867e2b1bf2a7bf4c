// KBinWriter: the writing side of the binary mesh and animation files. Fields are gathered in
// memory as little-endian bytes and saved in one write through KSafeFile, so a failed save leaves
// any previous file as it was. Names longer than the readers accept make the save fail instead of
// producing a file that cannot be read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KBinWriter
{
public:
    // Longest name (without its terminating zero) the readers accept.
    static constexpr size_t MAX_NAME_LENGTH = 255;

    // The text followed by zero bytes up to 8 bytes.
    void writeSignature(const char* text);
    void writeInt(int32_t value);
    void writeFloat(float value);
    void writeFlag(bool value);
    void writeFloats(const float* values, size_t count);
    void writeUInt16s(const uint16_t* values, size_t count);
    void writeUInt32s(const uint32_t* values, size_t count);
    void writeBytes(const void* bytes, size_t count);

    // Length + 1, then the name and its zero byte when it is not empty.
    void writeName(const std::string& name);
    // Flag 0 for an empty name; else flag 1 and the name as writeName does.
    void writeReference(const std::string& name);

    // Writes the gathered bytes over path through a temporary file, synced to the disk first unless
    // durable is false. False after printing "Error : can't create file <path>" (or the name that
    // was too long) to standard error.
    bool save(const char* path, bool durable = true) const;

    const std::vector<unsigned char>& getBytes() const { return m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
    std::string m_longName;
};
