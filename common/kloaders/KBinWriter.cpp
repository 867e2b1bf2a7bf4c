/*
 * Builds a file image in memory and writes it out in one go. The write methods append to m_bytes
 * in call order, and that order is the file layout, so it must match the order in which the reader
 * asks for fields. Nothing touches the disk before save, and the only error remembered on the way
 * is an overlong name in m_longName, which makes save refuse.
 */
#include "KBinWriter.h"

#include <cstdio>
#include <cstring>

#include "KFileTools.h"
#include "KSafeFile.h"

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const bool HOST_LITTLE_ENDIAN = true;
#else
// Without the byte-order macros the arrays are written value by value, which yields the same
// bytes.
const bool HOST_LITTLE_ENDIAN = false;
#endif

void putUInt32(std::vector<unsigned char>& bytes, uint32_t value)
{
    unsigned char b[4] = {(unsigned char)value, (unsigned char)(value >> 8), (unsigned char)(value >> 16),
                          (unsigned char)(value >> 24)};
    bytes.insert(bytes.end(), b, b + 4);
}

} // namespace

void KBinWriter::writeSignature(const char* text)
{
    unsigned char field[8] = {};
    // Stopping at 7 characters leaves at least one zero byte in the field, which readSignature
    // needs to match the text.
    size_t length = strnlen(text, 7);
    memcpy(field, text, length);
    m_bytes.insert(m_bytes.end(), field, field + 8);
}

void KBinWriter::writeInt(int32_t value)
{
    putUInt32(m_bytes, (uint32_t)value);
}

void KBinWriter::writeFloat(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    putUInt32(m_bytes, bits);
}

void KBinWriter::writeFlag(bool value)
{
    m_bytes.push_back(value ? 1 : 0);
}

void KBinWriter::writeFloats(const float* values, size_t count)
{
    // An empty array may come with a null pointer, which must not reach the pointer arithmetic in
    // writeBytes.
    if (count == 0)
        return;
    if (HOST_LITTLE_ENDIAN)
    {
        writeBytes(values, count * 4);
        return;
    }
    for (size_t i = 0; i < count; i++)
        writeFloat(values[i]);
}

void KBinWriter::writeUInt16s(const uint16_t* values, size_t count)
{
    if (count == 0)
        return;
    if (HOST_LITTLE_ENDIAN)
    {
        writeBytes(values, count * 2);
        return;
    }
    for (size_t i = 0; i < count; i++)
    {
        m_bytes.push_back((unsigned char)values[i]);
        m_bytes.push_back((unsigned char)(values[i] >> 8));
    }
}

void KBinWriter::writeUInt32s(const uint32_t* values, size_t count)
{
    if (count == 0)
        return;
    if (HOST_LITTLE_ENDIAN)
    {
        writeBytes(values, count * 4);
        return;
    }
    for (size_t i = 0; i < count; i++)
        putUInt32(m_bytes, values[i]);
}

void KBinWriter::writeBytes(const void* bytes, size_t count)
{
    const unsigned char* begin = static_cast<const unsigned char*>(bytes);
    m_bytes.insert(m_bytes.end(), begin, begin + count);
}

void KBinWriter::writeName(const std::string& name)
{
    // A name cut at an inner zero byte is what a reader would see anyway.
    std::string text(name.c_str());
    // Only the first overlong name is kept for the message. Its bytes are still appended, but save
    // will not write them.
    if (text.size() > MAX_NAME_LENGTH && m_longName.empty())
        m_longName = text;
    // "abc" is stored as 4 followed by 4 bytes; an empty name is stored as 1 with nothing after
    // it.
    writeInt((int32_t)(text.size() + 1));
    if (!text.empty())
        writeBytes(text.c_str(), text.size() + 1);
}

void KBinWriter::writeReference(const std::string& name)
{
    writeFlag(!name.empty());
    if (!name.empty())
        writeName(name);
}

bool KBinWriter::save(const char* path, bool durable) const
{
    if (!path || !path[0])
    {
        fprintf(stderr, "Error : can't create file %s\n", path ? path : "NULL");
        return false;
    }
    if (!m_longName.empty())
    {
        fprintf(stderr, "Error : name longer than %u characters, can't create file %s : %s\n",
                (unsigned int)MAX_NAME_LENGTH, path, m_longName.c_str());
        return false;
    }
    KSafeFile file;
    file.setDurable(durable);
    bool written = file.open(path, "wb");
    if (written && !m_bytes.empty())
        written = K_fwrite(m_bytes.data(), 1, m_bytes.size(), file.getFile()) == m_bytes.size();
    // A short write must not be committed, as commit is what replaces the previous file; its own
    // result still decides success.
    if (!written)
        file.abort();
    else
        written = file.commit();
    if (!written)
    {
        fprintf(stderr, "Error : can't create file %s\n", path);
        return false;
    }
    return true;
}
