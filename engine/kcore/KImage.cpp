/*
 * Keeps the pixels in one zero-filled byte buffer and addresses them by row, column and pixel
 * size. create computes and allocates in locals and commits the members last, which is how a
 * failure leaves the old image alone.
 */
#include "KImage.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

bool multiplyChecked(size_t a, size_t b, size_t* result)
{
    // Dividing first detects the overflow without causing it: with a 32-bit size_t, 65536 * 65536
    // is refused because 65536 > 4294967295 / 65536 = 65535.
    if (a != 0 && b > SIZE_MAX / a)
        return false;
    *result = a * b;
    return true;
}

} // namespace

bool KImage::create(K_TYPES type, unsigned int width, unsigned int height, unsigned int components)
{
    size_t typeSize = K_getTypeSize(type);
    if (typeSize == 0 || components < 1 || components > 4)
        return false;

    size_t pixels, values, bytes;
    if (!multiplyChecked(width, height, &pixels) || !multiplyChecked(pixels, components, &values) ||
        !multiplyChecked(values, typeSize, &bytes))
        return false;

    std::vector<unsigned char> data;
    try
    {
        data.assign(bytes, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    catch (const std::length_error&)
    {
        return false;
    }

    m_data.swap(data);
    m_type = type;
    m_width = width;
    m_height = height;
    m_components = components;
    m_size = values;
    return true;
}

void KImage::destroy()
{
    // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
    std::vector<unsigned char>().swap(m_data);
    m_width = m_height = m_components = 0;
    m_size = 0;
}

bool KImage::writePixel(unsigned int x, unsigned int y, const void* color)
{
    if (!color || x >= m_width || y >= m_height)
        return false;
    size_t pixelBytes = (size_t)m_components * K_getTypeSize(m_type);
    // In an image 4 pixels wide with 3 one-byte components, pixel (1, 2) starts at byte (2 * 4 +
    // 1) * 3 = 27.
    memcpy(m_data.data() + ((size_t)y * m_width + x) * pixelBytes, color, pixelBytes);
    return true;
}

bool KImage::readPixel(unsigned int x, unsigned int y, void* color) const
{
    if (!color || x >= m_width || y >= m_height)
        return false;
    size_t pixelBytes = (size_t)m_components * K_getTypeSize(m_type);
    memcpy(color, m_data.data() + ((size_t)y * m_width + x) * pixelBytes, pixelBytes);
    return true;
}

void KImage::clear(const void* color)
{
    // A non-empty buffer implies a pixel size above 0, so the loop below advances and ends.
    if (m_data.empty())
        return;
    if (!color)
    {
        memset(m_data.data(), 0, m_data.size());
        return;
    }
    size_t pixelBytes = (size_t)m_components * K_getTypeSize(m_type);
    for (size_t offset = 0; offset < m_data.size(); offset += pixelBytes)
        memcpy(m_data.data() + offset, color, pixelBytes);
}
