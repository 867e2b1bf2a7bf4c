/*
 * Turns pixels, sound samples, text or another file's bytes into files on disk. WAV data is
 * assembled in a string first and goes through writeBytes, as do the text and the copies; a PNG is
 * streamed by libpng straight into its own temporary file. Both routes collect the results of
 * writing, flushing and closing in one flag, and finish acts on that flag.
 */
#include "SampleFiles.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace
{
// Renames temporary over path when written is true; removes it otherwise.
bool finish(const std::string& temporary, const std::string& path, bool written)
{
    // A failed rename falls through to the removal, so the temporary file is cleaned up in that
    // case too.
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

bool writeBytes(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The calls stand to the left of && so that they run even after a short write; otherwise the
    // stream would stay open.
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    return finish(temporary, path, written);
}

void putLE(std::string& out, uint32_t value, int bytes)
{
    // Lowest byte first: 11025 is 0x2B11, so four bytes come out as 11 2B 00 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back((char)((value >> (8 * i)) & 0xFF));
}
}

bool writePng(const std::string& path, unsigned int width, unsigned int height, const std::vector<uint8_t>& pixels)
{
    if (width == 0 || height == 0 || pixels.size() != (size_t)width * height * 3)
        return false;
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // volatile: it is read after a longjmp from libpng's error handler.
    volatile bool written = false;
    // An error inside libpng jumps back here with a non-zero value; the block is then skipped,
    // written stays false, and the clean-up below still runs.
    if (png && info && !setjmp(png_jmpbuf(png)))
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        for (unsigned int y = 0; y < height; ++y)
            png_write_row(png, pixels.data() + (size_t)y * width * 3);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    return finish(temporary, path, written);
}

bool writeWav(const std::string& path, unsigned int rate, const std::vector<uint8_t>& samples)
{
    const uint32_t dataSize = (uint32_t)samples.size();
    std::string out = "RIFF";
    // 36 is the 4 bytes of WAVE, the 24-byte format chunk and the 8-byte data header; 4410 samples
    // give 4446. The pad byte of an odd length counts here but not in the data size.
    putLE(out, 36 + dataSize + (dataSize & 1), 4);
    out += "WAVEfmt ";
    putLE(out, 16, 4);
    putLE(out, 1, 2);    // PCM
    putLE(out, 1, 2);    // mono
    putLE(out, rate, 4);
    putLE(out, rate, 4); // bytes per second
    putLE(out, 1, 2);    // block align
    putLE(out, 8, 2);    // bits per sample
    out += "data";
    putLE(out, dataSize, 4);
    out.append(samples.begin(), samples.end());
    if (dataSize & 1)
        out.push_back('\0');
    return writeBytes(path, out);
}

bool writeTextFile(const std::string& path, const std::string& text)
{
    return writeBytes(path, text);
}

bool copyBinaryFile(const std::string& source, const std::string& path)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    return writeBytes(path, bytes);
}
