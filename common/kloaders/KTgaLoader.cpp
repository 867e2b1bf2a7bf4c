/*
 * Turns a true-colour TGA file into an RGB or RGBA KImage with its top row first. K_loadTgaImage
 * validates the header and the file size before it allocates, then fills one pixel buffer, either
 * straight from the file or through decodeRle. The channel swap and the row flip come afterwards,
 * so both encodings share them.
 */
#include "KTgaLoader.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "KFileTools.h"
#include "KImage.h"
#include "KImageLoader.h"
#include "KLog.h"

namespace {

const size_t HEADER_SIZE = 18;
const unsigned char TYPE_TRUE_COLOR = 2;
const unsigned char TYPE_TRUE_COLOR_RLE = 10;
// A run-length packet carries at most 128 pixels.
const size_t MAX_PACKET_PIXELS = 128;

// Little-endian: the bytes 0x80 0x02 give 0x280, which is 640.
unsigned int readShort(const unsigned char* bytes)
{
    return (unsigned int)bytes[0] | ((unsigned int)bytes[1] << 8);
}

// Closes the file on every exit.
class FileCloser
{
public:
    explicit FileCloser(KFile* file) : m_file(file) {}
    ~FileCloser() { K_fclose(m_file); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;
private:
    KFile* m_file;
};

// Decodes run-length packets until the pixels are full; output stops at the end of the image.
// False when the data runs out first.
bool decodeRle(const std::vector<unsigned char>& data, unsigned int components, std::vector<unsigned char>* pixels)
{
    size_t in = 0;
    size_t out = 0;
    const size_t size = data.size();
    const size_t total = pixels->size();
    unsigned char* dest = pixels->data();
    while (out < total)
    {
        if (in >= size)
            return false;
        unsigned char header = data[in++];
        // The low seven bits hold the count less one, the top bit the kind: 0x82 repeats the next
        // pixel 3 times, 0x02 is followed by 3 literal pixels.
        size_t count = (size_t)(header & 0x7f) + 1;
        if (header & 0x80)
        {
            if (size - in < components)
                return false;
            const unsigned char* pixel = &data[in];
            in += components;
            // The buffer holds a whole number of pixels, so testing out before each copy is enough
            // to keep the full pixel inside it.
            for (size_t i = 0; i < count && out < total; i++, out += components)
                memcpy(dest + out, pixel, components);
        }
        else
        {
            size_t bytes = count * components;
            // The last packet may announce more than the image still needs: with 128 RGB pixels
            // announced and 2 left, bytes is 384 but copied is 6, and only those 6 have to be
            // present in the data.
            size_t copied = bytes < total - out ? bytes : total - out;
            if (size - in < copied)
                return false;
            memcpy(dest + out, &data[in], copied);
            in += bytes < size - in ? bytes : size - in;
            out += copied;
        }
    }
    return true;
}

} // namespace

bool K_loadTgaImage(const char* filename, KImage* image)
{
    if (!filename || !image)
        return false;

    KFile* file = K_fopen(filename, "rb");
    if (!file)
        return false;
    FileCloser closer(file);

    unsigned char header[HEADER_SIZE];
    if (K_fread(header, 1, HEADER_SIZE, file) != HEADER_SIZE)
    {
        KLOG(K_LOG_ERROR, "K_loadTgaImage", "common/kloaders/ktgaloader",
             "Load TGA: Could not read header from \"%s\"", filename);
        return false;
    }

    unsigned int idLength = header[0];
    unsigned char colorMapType = header[1];
    unsigned char imageType = header[2];
    unsigned int colorMapFirst = readShort(header + 3);
    unsigned int colorMapLength = readShort(header + 5);
    unsigned int colorMapEntrySize = header[7];
    unsigned int width = readShort(header + 12);
    unsigned int height = readShort(header + 14);
    unsigned int depth = header[16];
    // Set when the first stored row is the top one; otherwise rows are stored from the bottom up.
    bool topFirst = (header[17] & 0x20) != 0;

    if (colorMapType != 0)
        return false;
    if (imageType != TYPE_TRUE_COLOR && imageType != TYPE_TRUE_COLOR_RLE)
        return false;
    if (colorMapFirst != 0 && colorMapLength != 0 && colorMapEntrySize != 0)
        return false;
    if (depth != 24 && depth != 32)
        return false;
    unsigned int components = depth / 8;
    if (!K_isImageSizeAllowed(width, height, components))
        return false;

    // Everything after the header, ID field and colour map must hold the pixels.
    if (K_fseek(file, 0, SEEK_END) != 0)
        return false;
    long fileSize = K_ftell(file);
    size_t skipped = HEADER_SIZE + idLength + colorMapLength;
    // The sign is tested before the cast, because a negative long would become a huge size_t. The
    // second test keeps the subtraction below from wrapping.
    if (fileSize < 0 || (size_t)fileSize < skipped)
        return false;
    size_t available = (size_t)fileSize - skipped;
    size_t pixelCount = (size_t)width * height;
    size_t imageBytes = pixelCount * components;
    // Run-length data has no fixed size, so this is the least it can take, one packet per 128
    // pixels: 300 RGB pixels need 3 packets of 1 + 3 bytes, 12 in all.
    size_t neededBytes = imageType == TYPE_TRUE_COLOR
                             ? imageBytes
                             : ((pixelCount + MAX_PACKET_PIXELS - 1) / MAX_PACKET_PIXELS) * (1 + components);
    if (available < neededBytes)
        return false;
    if (K_fseek(file, (long)skipped, SEEK_SET) != 0)
        return false;

    std::vector<unsigned char> pixels;
    std::vector<unsigned char> data;
    // A failed allocation ends as a plain false instead of an exception reaching the caller.
    try
    {
        pixels.resize(imageBytes);
        data.resize(imageType == TYPE_TRUE_COLOR ? 0 : available);
    }
    catch (...)
    {
        return false;
    }

    if (imageType == TYPE_TRUE_COLOR)
    {
        if (K_fread(pixels.data(), 1, imageBytes, file) != imageBytes)
            return false;
    }
    else
    {
        if (K_fread(data.data(), 1, available, file) != available)
            return false;
        if (!decodeRle(data, components, &pixels))
            return false;
    }

    // Pixels are stored blue first. Swapping bytes 0 and 2 gives RGB order, and the alpha of a
    // 32-bit pixel stays at byte 3.
    for (size_t offset = 0; offset < imageBytes; offset += components)
    {
        unsigned char blue = pixels[offset];
        pixels[offset] = pixels[offset + 2];
        pixels[offset + 2] = blue;
    }

    KImage decoded;
    if (!decoded.create(K_UBYTE, width, height, components))
        return false;
    unsigned char* dest = static_cast<unsigned char*>(decoded.getData());
    size_t rowBytes = (size_t)width * components;
    for (unsigned int row = 0; row < height; row++)
    {
        // A bottom-first file is read backwards: with 4 rows, output row 0 comes from stored row
        // 3.
        unsigned int sourceRow = topFirst ? row : height - 1 - row;
        memcpy(dest + row * rowBytes, pixels.data() + sourceRow * rowBytes, rowBytes);
    }
    *image = std::move(decoded);
    return true;
}
