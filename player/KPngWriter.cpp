/*
 * Encodes an image as PNG in memory with libpng, then stores the bytes through KSafeFile. save
 * checks the image, encode drives libpng and appendBytes collects its output in a vector. Encoding
 * is finished before the file is opened, so a libpng failure does not touch the target.
 */
#include "KPngWriter.h"

#include "KFile.h"
#include "KFileTools.h"
#include "KImage.h"
#include "KSafeFile.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace
{
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<unsigned char>* bytes = (std::vector<unsigned char>*)png_get_io_ptr(png);
    bytes->insert(bytes->end(), data, data + length);
}

// Given in place of null, for which libpng would use its own flush, one that expects a FILE* as
// the io pointer.
void noFlush(png_structp)
{
}

// Encodes into bytes; false when libpng fails.
bool encode(const KImage& image, std::vector<unsigned char>* bytes)
{
    static const int colorTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                      PNG_COLOR_TYPE_RGB_ALPHA};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Built before setjmp so that the vector is still alive after a jump back and is freed on
    // return. Rows are taken as tightly packed: with 100 pixels of 3 components, row 2 starts at
    // byte 600.
    std::vector<png_bytep> rows(image.getHeight());
    const size_t rowBytes = (size_t)image.getWidth() * image.getComponents();
    const unsigned char* data = (const unsigned char*)image.getData();
    for (unsigned int y = 0; y < image.getHeight(); y++)
        rows[y] = (png_bytep)(data + y * rowBytes);

    // With no error handler given, libpng reports an error by jumping back here.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, bytes, appendBytes, noFlush);
    png_set_IHDR(png, info, image.getWidth(), image.getHeight(), 8, colorTypes[image.getComponents()],
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}

bool KPngWriter::save(const char* path, const KImage& image)
{
    // The component limits keep the colorTypes index within 1 to 4, and K_UBYTE matches the bit
    // depth of 8.
    if (!path || !image.getData() || image.getDataType() != K_UBYTE || image.getComponents() < 1 ||
        image.getComponents() > 4)
        return false;
    std::vector<unsigned char> bytes;
    if (!encode(image, &bytes))
        return false;
    KSafeFile file;
    if (!file.open(path, "wb"))
        return false;
    if (K_fwrite(bytes.data(), 1, bytes.size(), file.getFile()) != bytes.size())
    {
        file.abort();
        return false;
    }
    return file.commit();
}
