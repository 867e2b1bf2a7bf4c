/*
 * Fills a KFont from a glyph atlas file. K_loadBinFont reads the header, the alpha bytes and the
 * character records into local buffers, and touches the font after the last read has succeeded, so
 * a failed load leaves the font as it was. Numbers are put together byte by byte, which gives the
 * same result on either byte order.
 */
#include "KBinFontLoader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "KCharacter.h"
#include "KFileTools.h"
#include "KFont.h"
#include "KFontTexture.h"
#include "KImage.h"
#include "KImageLoader.h"

namespace {

const size_t HEADER_SIZE = 24;
const size_t RECORD_SIZE = 32;
const char MAGIC[6] = {'K', 'F', 'O', 'N', 'T', '\0'};

// The casts come before the shifts: a byte of 128 or more shifted by 24 as a signed int would
// overflow. Bytes 2C 01 00 00 give 300.
uint32_t readUint(const unsigned char* bytes)
{
    return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
}

float readFloat(const unsigned char* bytes)
{
    uint32_t bits = readUint(bytes);
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}


} // namespace

bool K_loadBinFont(const char* filename, void* data)
{
    KFont* font = static_cast<KFont*>(data);
    if (!filename || !font)
        return false;

    KFile* file = K_fopen(filename, "rb");
    if (!file)
    {
        fprintf(stderr, "Error : can't read file %s\n", filename);
        return false;
    }

    unsigned char header[HEADER_SIZE];
    if (K_fread(header, 1, HEADER_SIZE, file) != HEADER_SIZE || memcmp(header, MAGIC, sizeof(MAGIC)) != 0)
    {
        K_fclose(file);
        return false;
    }

    // The sizes the header claims must fit in the file before anything is allocated.
    uint32_t fontSize = readUint(header + 12);
    uint32_t width = readUint(header + 16);
    uint32_t height = readUint(header + 20);
    long fileSize = -1;
    if (K_fseek(file, 0, SEEK_END) == 0)
        fileSize = K_ftell(file);
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass the size check
    // below.
    uint64_t alphaBytes = (uint64_t)width * height;
    if (fileSize < 0 || !K_isImageSizeAllowed(width, height, 4) ||
        alphaBytes + HEADER_SIZE + 4 > (uint64_t)fileSize ||
        K_fseek(file, (long)HEADER_SIZE, SEEK_SET) != 0)
    {
        K_fclose(file);
        return false;
    }

    KImage image;
    std::vector<unsigned char> alpha;
    try
    {
        alpha.resize((size_t)alphaBytes);
    }
    catch (...)
    {
        K_fclose(file);
        return false;
    }
    unsigned char countBytes[4];
    if (!image.create(K_UBYTE, width, height, 4) || K_fread(alpha.data(), 1, alpha.size(), file) != alpha.size() ||
        K_fread(countBytes, 1, 4, file) != 4)
    {
        K_fclose(file);
        return false;
    }

    uint64_t count = readUint(countBytes);
    uint64_t recordsStart = HEADER_SIZE + alphaBytes + 4;
    // The subtraction cannot wrap, as the check above has shown that the file reaches at least to
    // recordsStart. count is 64 bits wide, so the product cannot wrap either.
    if (count * RECORD_SIZE > (uint64_t)fileSize - recordsStart)
    {
        K_fclose(file);
        return false;
    }
    std::vector<unsigned char> records((size_t)(count * RECORD_SIZE));
    if (K_fread(records.data(), 1, records.size(), file) != records.size())
    {
        K_fclose(file);
        return false;
    }
    K_fclose(file);

    unsigned char* pixels = static_cast<unsigned char*>(image.getData());
    // The alpha plane is widened to four bytes per pixel, with white as the colour so that the
    // glyph shape lies in alpha alone.
    for (size_t i = 0; i < alpha.size(); i++)
    {
        pixels[i * 4] = 255;
        pixels[i * 4 + 1] = 255;
        pixels[i * 4 + 2] = 255;
        pixels[i * 4 + 3] = alpha[i];
    }

    font->setFontSize(fontSize);
    font->setTextureWidth(width);
    font->setTextureHeight(height);
    K_uploadFontTexture(font, &image);

    for (size_t i = 0; i < (size_t)count; i++)
    {
        const unsigned char* record = records.data() + i * RECORD_SIZE;
        // The record holds position, offset, scale and advance, while the constructor takes
        // advance, offset, position and scale.
        KVector2 pos(readFloat(record + 4), readFloat(record + 8));
        KVector2 offset(readFloat(record + 12), readFloat(record + 16));
        KVector2 scale(readFloat(record + 20), readFloat(record + 24));
        font->setCharacter(readUint(record), KCharacter(readFloat(record + 28), offset, pos, scale));
    }
    return true;
}
