// KImage: a picture in memory, width x height pixels of 1 to 4 components of one K_TYPES data
// type, stored row after row from the top row, components of a pixel side by side. The image owns
// its pixel buffer; a failed create leaves the image as it was.
#pragma once

#include "KTypes.h"

#include <cstddef>
#include <vector>

class KImage
{
public:
    KImage() = default;

    // False (image unchanged) for an unknown type, components outside 1..4, a byte size that
    // overflows, or memory that cannot be had. A 0 width or height gives an empty image.
    // New pixels are zero.
    bool create(K_TYPES type, unsigned int width, unsigned int height, unsigned int components);
    // Frees the pixels; the image becomes 0 x 0.
    void destroy();

    // Null when the image is empty.
    void* getData() { return m_data.empty() ? nullptr : m_data.data(); }
    const void* getData() const { return m_data.empty() ? nullptr : m_data.data(); }
    // Number of component values (width x height x components), not bytes.
    size_t getSize() const { return m_size; }
    size_t getByteSize() const { return m_data.size(); }
    K_TYPES getDataType() const { return m_type; }
    unsigned int getWidth() const { return m_width; }
    unsigned int getHeight() const { return m_height; }
    unsigned int getComponents() const { return m_components; }

    // color points to getComponents() values of the image's type. False, nothing written, for a
    // pixel outside the image or a null color.
    bool writePixel(unsigned int x, unsigned int y, const void* color);
    bool readPixel(unsigned int x, unsigned int y, void* color) const;
    // Sets every pixel to color; a null color sets every byte to 0.
    void clear(const void* color);

private:
    K_TYPES m_type = K_UBYTE;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    unsigned int m_components = 0;
    size_t m_size = 0;
    std::vector<unsigned char> m_data;
};
