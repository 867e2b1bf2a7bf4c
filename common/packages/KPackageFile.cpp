/*
 * Serves reads and seeks from the block in memory, moving m_position as a disk file would. After
 * close the size is 0, so read returns nothing.
 */
#include "KPackageFile.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

int KPackageFile::close()
{
    // Swapping with a temporary frees the capacity, which clear() would keep.
    std::vector<unsigned char>().swap(m_data);
    m_block.reset();
    m_bytes = nullptr;
    m_size = 0;
    m_position = 0;
    return 0;
}

size_t KPackageFile::read(void* dest, size_t size, size_t count)
{
    if (size == 0 || count == 0 || !dest)
        return 0;
    size_t position = static_cast<size_t>(m_position);
    if (position >= m_size)
        return 0;
    size_t left = m_size - position;
    // Clamps a product that would overflow. With 6 bytes left, three items of 4 copy 6 bytes and
    // return 1.
    size_t wanted = count > SIZE_MAX / size ? SIZE_MAX : size * count;
    size_t copied = wanted < left ? wanted : left;
    // Only whole items are reported; the bytes of a last partial item are still consumed,
    // as fread does.
    std::memcpy(dest, m_bytes + position, copied);
    m_position += static_cast<long>(copied);
    return copied / size;
}

int KPackageFile::seek(long offset, int whence)
{
    long base;
    switch (whence)
    {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = m_position;
        break;
    case SEEK_END:
        base = static_cast<long>(m_size);
        break;
    default:
        return 1;
    }
    // Positions past the end are allowed; read then returns 0.
    if ((offset > 0 && base > LONG_MAX - offset) || base + offset < 0)
        return 1;
    m_position = base + offset;
    return 0;
}
