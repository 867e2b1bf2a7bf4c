/*
 * Turns a file or a copied byte block into checked little-endian values. Scalar and name reads go
 * through take, which returns a pointer into the buffer once refill has topped it up; bulk reads
 * go through takeInto, which drains the buffer and then fetches a large remainder directly.
 * m_consumed counts the bytes handed out and, with m_size, bounds each request. m_failed is
 * sticky: once set, reads stop advancing until open or setBytes starts afresh.
 */
#include "KBinReader.h"

#include <cstdio>
#include <cstring>

#include "KFileTools.h"

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const bool HOST_LITTLE_ENDIAN = true;
#else
// Also the choice when the compiler lacks these macros: the conversion loops work by shifts, so
// they give the same values on either kind of host.
const bool HOST_LITTLE_ENDIAN = false;
#endif

uint32_t getUInt32(const unsigned char* bytes)
{
    // Casting before the shift keeps a top byte of 128 or more out of int's sign bit. Bytes 1, 2,
    // 0, 0 give 1 + 2 * 256 = 513.
    return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
}

} // namespace

KBinReader::~KBinReader()
{
    if (m_file)
        K_fclose(m_file);
}

bool KBinReader::open(const char* filename)
{
    if (m_file)
        K_fclose(m_file);
    m_file = filename ? K_fopen(filename, "rb") : nullptr;
    m_size = m_consumed = 0;
    m_bufferPosition = m_bufferEnd = 0;
    // Failed until the size is known, so each early return below leaves a reader that refuses
    // reads.
    m_failed = true;
    if (!m_file)
        return false;
    // The size bounds every count before anything is allocated for it.
    if (K_fseek(m_file, 0, SEEK_END) != 0)
        return false;
    long size = K_ftell(m_file);
    if (size < 0 || K_fseek(m_file, 0, SEEK_SET) != 0)
        return false;
    m_size = (uint64_t)size;
    m_buffer.resize(m_size < BUFFER_SIZE ? (size_t)m_size : BUFFER_SIZE);
    m_failed = false;
    return true;
}

void KBinReader::setBytes(const void* bytes, size_t size)
{
    if (m_file)
        K_fclose(m_file);
    m_file = nullptr;
    const unsigned char* begin = static_cast<const unsigned char*>(bytes);
    m_buffer.assign(begin, begin + size);
    m_size = size;
    m_consumed = 0;
    m_bufferPosition = 0;
    m_bufferEnd = size;
    m_failed = false;
}

bool KBinReader::refill(size_t wanted)
{
    size_t left = m_bufferEnd - m_bufferPosition;
    // Bytes given through setBytes cannot be topped up, so the answer rests on what is left.
    if (!m_file || left >= wanted)
        return left >= wanted;
    if (m_bufferPosition > 0)
    {
        // The two ranges may overlap, hence memmove. Pointers that take returned earlier no longer
        // point at their bytes after this.
        memmove(m_buffer.data(), m_buffer.data() + m_bufferPosition, left);
        m_bufferPosition = 0;
        m_bufferEnd = left;
    }
    // Bytes not yet fetched from the file: with m_size 100000, m_consumed 65530 and 6 still
    // buffered, 34464 remain.
    uint64_t unread = m_size - m_consumed - left;
    size_t room = m_buffer.size() - m_bufferEnd;
    size_t want = unread < room ? (size_t)unread : room;
    if (want > 0)
        m_bufferEnd += K_fread(m_buffer.data() + m_bufferEnd, 1, want, m_file);
    return m_bufferEnd - m_bufferPosition >= wanted;
}

const unsigned char* KBinReader::take(size_t size)
{
    // m_consumed never passes m_size, so the subtraction cannot wrap, whereas adding size to
    // m_consumed could.
    if (m_failed || size > m_size - m_consumed || size > m_buffer.size() || !refill(size))
    {
        m_failed = true;
        return nullptr;
    }
    const unsigned char* bytes = m_buffer.data() + m_bufferPosition;
    m_bufferPosition += size;
    m_consumed += size;
    return bytes;
}

// On failure dest is left as it was or only partly filled, so callers must test ok() before using
// it.
void KBinReader::takeInto(void* dest, size_t size)
{
    if (m_failed || size > m_size - m_consumed)
    {
        m_failed = true;
        return;
    }
    unsigned char* out = static_cast<unsigned char*>(dest);
    size_t buffered = m_bufferEnd - m_bufferPosition;
    size_t first = buffered < size ? buffered : size;
    if (first > 0)
    {
        memcpy(out, m_buffer.data() + m_bufferPosition, first);
        m_bufferPosition += first;
        m_consumed += first;
    }
    size_t rest = size - first;
    if (rest == 0)
        return;
    if (!m_file)
    {
        m_failed = true;
        return;
    }
    // The buffer is empty now; a large rest goes straight into place.
    if (rest >= m_buffer.size() / 2)
    {
        // With the buffer drained, the file position equals m_consumed, so this read continues
        // exactly where the copied part ended.
        if (K_fread(out + first, 1, rest, m_file) != rest)
        {
            m_failed = true;
            return;
        }
        m_consumed += rest;
        return;
    }
    // For a small rest, take fills the whole buffer again, so the short reads that follow are
    // served from memory.
    const unsigned char* bytes = take(rest);
    if (bytes)
        memcpy(out + first, bytes, rest);
}

bool KBinReader::readSignature(const char* text)
{
    const unsigned char* bytes = take(8);
    if (!bytes)
        return false;
    size_t length = strlen(text);
    if (length > 7 || memcmp(bytes, text, length) != 0)
        return false;
    for (size_t i = length; i < 8; i++)
    {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

int32_t KBinReader::readInt()
{
    const unsigned char* bytes = take(4);
    return bytes ? (int32_t)getUInt32(bytes) : 0;
}

float KBinReader::readFloat()
{
    const unsigned char* bytes = take(4);
    if (!bytes)
        return 0.0f;
    uint32_t bits = getUInt32(bytes);
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

bool KBinReader::readFlag()
{
    const unsigned char* bytes = take(1);
    if (!bytes)
        return false;
    if (bytes[0] > 1)
    {
        m_failed = true;
        return false;
    }
    return bytes[0] == 1;
}

unsigned int KBinReader::readCount(size_t recordSize)
{
    int32_t count = readInt();
    if (m_failed)
        return 0;
    // The product is taken in 64 bits so that it does not wrap on a 32-bit size_t. Three records
    // of 12 bytes need 36, so a count of 3 fails with 30 bytes left.
    if (count < 0 || (uint64_t)count * recordSize > getRemaining())
    {
        m_failed = true;
        return 0;
    }
    return (unsigned int)count;
}

void KBinReader::readFloats(float* dest, size_t count)
{
    if (count > getRemaining() / 4)
    {
        m_failed = true;
        return;
    }
    takeInto(dest, count * 4);
    if (HOST_LITTLE_ENDIAN || m_failed)
        return;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(dest);
    for (size_t i = 0; i < count; i++)
    {
        uint32_t bits = getUInt32(bytes + i * 4);
        memcpy(bytes + i * 4, &bits, 4);
    }
}

void KBinReader::readUInt16s(uint16_t* dest, size_t count)
{
    if (count > getRemaining() / 2)
    {
        m_failed = true;
        return;
    }
    takeInto(dest, count * 2);
    if (HOST_LITTLE_ENDIAN || m_failed)
        return;
    // Converting in place works because each value is read from its own bytes before they are
    // overwritten.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(dest);
    for (size_t i = 0; i < count; i++)
        dest[i] = (uint16_t)(bytes[i * 2] | (bytes[i * 2 + 1] << 8));
}

void KBinReader::readUInt32s(uint32_t* dest, size_t count)
{
    if (count > getRemaining() / 4)
    {
        m_failed = true;
        return;
    }
    takeInto(dest, count * 4);
    if (HOST_LITTLE_ENDIAN || m_failed)
        return;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(dest);
    for (size_t i = 0; i < count; i++)
        dest[i] = getUInt32(bytes + i * 4);
}

void KBinReader::readBytes(void* dest, size_t count)
{
    takeInto(dest, count);
}

std::string KBinReader::readName(size_t maxLength)
{
    int32_t length = readInt();
    if (m_failed)
        return std::string();
    if (length <= 1)
    {
        if (length < 0)
            m_failed = true;
        return std::string();
    }
    // The stored length includes the terminator: with maxLength 255, a stored 256 passes and 257
    // fails.
    if ((size_t)length - 1 > maxLength)
    {
        m_failed = true;
        return std::string();
    }
    const unsigned char* bytes = take((size_t)length);
    if (!bytes || bytes[length - 1] != 0)
    {
        m_failed = true;
        return std::string();
    }
    // The string ends at the first zero byte, so a name with an inner zero comes back shortened.
    return std::string(reinterpret_cast<const char*>(bytes));
}

std::string KBinReader::readReference(size_t maxLength)
{
    if (!readFlag())
        return std::string();
    return readName(maxLength);
}
