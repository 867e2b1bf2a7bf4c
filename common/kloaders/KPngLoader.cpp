/*
 * Checks the PNG signature, then has libpng decode the file into a temporary KImage that is moved
 * to the caller only after success. K_loadPngImage owns the file, the libpng structures and the
 * PngDecode state, and cleans up on its own single path; decode may be left by a longjmp, so it
 * frees nothing. libpng pulls its bytes through readFromFile, which reads by way of the engine's
 * file layer.
 */
#include "KPngLoader.h"

#include <csetjmp>
#include <cstdio>
#include <utility>
#include <vector>

#include <png.h>

#include "KFileTools.h"
#include "KImage.h"
#include "KImageLoader.h"

namespace {

const size_t SIGNATURE_SIZE = 8;

// What decoding fills in; reached through a pointer so it survives libpng's longjmp intact.
struct PngDecode
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool unsupportedColor = false;
    KImage image;
    // Row pointers into the pixels of image. Held here rather than in decode, where a longjmp
    // would skip the vector's destructor.
    std::vector<png_bytep> rows;
};

void readFromFile(png_structp png, png_bytep dest, png_size_t length)
{
    KFile* file = static_cast<KFile*>(png_get_io_ptr(png));
    // A short read must not return normally, or libpng would go on with bytes that were not
    // filled. png_error jumps to the setjmp in decode.
    if (K_fread(dest, 1, length, file) != length)
        png_error(png, "read past the end of the file");
}

// Decodes the open file into state->image; false on any libpng error or refusal. The structures
// are destroyed by the caller.
bool decode(KFile* file, PngDecode* state)
{
    if (setjmp(png_jmpbuf(state->png)))
        return false;

    png_set_read_fn(state->png, file, readFromFile);
    png_read_info(state->png, state->info);

    png_set_strip_16(state->png);
    png_set_packing(state->png);
    png_set_expand(state->png);
    png_set_interlace_handling(state->png);
    // Applies the settings above to info, so the colour type and row size read below describe the
    // output, not the file: a palette image without transparency now reports RGB.
    png_read_update_info(state->png, state->info);

    int colorType = png_get_color_type(state->png, state->info);
    unsigned int components;
    if (colorType == PNG_COLOR_TYPE_RGB)
        components = 3;
    else if (colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        components = 4;
    else
    {
        state->unsupportedColor = true;
        return false;
    }

    unsigned int width = png_get_image_width(state->png, state->info);
    unsigned int height = png_get_image_height(state->png, state->info);
    if (!K_isImageSizeAllowed(width, height, components))
        return false;
    size_t rowBytes = png_get_rowbytes(state->png, state->info);
    // libpng writes a full row through each pointer, so its row size must match the image's: 5 RGB
    // pixels give 15 bytes, and row 2 starts at byte 30.
    if (rowBytes != (size_t)width * components)
        return false;
    if (!state->image.create(K_UBYTE, width, height, components))
        return false;

    unsigned char* pixels = static_cast<unsigned char*>(state->image.getData());
    state->rows.resize(height);
    for (unsigned int row = 0; row < height; row++)
        state->rows[row] = pixels + (size_t)row * rowBytes;
    png_read_image(state->png, state->rows.data());
    png_read_end(state->png, nullptr);
    return true;
}

} // namespace

bool K_loadPngImage(const char* filename, KImage* image)
{
    if (!filename || !image)
        return false;

    KFile* file = K_fopen(filename, "rb");
    if (!file)
        return false;

    unsigned char signature[SIGNATURE_SIZE];
    if (K_fread(signature, 1, SIGNATURE_SIZE, file) != SIGNATURE_SIZE ||
        png_sig_cmp(signature, 0, SIGNATURE_SIZE) != 0)
    {
        K_fclose(file);
        return false;
    }
    // libpng checks the signature again itself, so it has to start at byte 0.
    K_rewind(file);

    PngDecode state;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (state.png)
        state.info = png_create_info_struct(state.png);
    bool ok = false;
    if (state.png && state.info)
        ok = decode(file, &state);
    png_destroy_read_struct(state.png ? &state.png : nullptr, state.info ? &state.info : nullptr, nullptr);
    K_fclose(file);

    if (state.unsupportedColor)
        fprintf(stderr, "ERROR Load PNG : unsupported color space in %s\n", filename);
    if (!ok)
        return false;
    *image = std::move(state.image);
    return true;
}
