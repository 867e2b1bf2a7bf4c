/*
 * Decodes an RGB JPEG held in memory into a KImage, one scanline at a time. K_loadJpegImage reads
 * the file and owns a JpegDecode; decode runs libjpeg on it and reports failure by returning
 * false, whether the library jumped out or a check refused the image. Each way out of decode
 * destroys the decompressor if it was created.
 */
#include "KJpegLoader.h"

#include <csetjmp>
#include <cstdio>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "KFileTools.h"
#include "KImage.h"
#include "KImageLoader.h"
#include "KLog.h"

namespace {

// libjpeg's fatal errors return here through longjmp instead of ending the process.
struct ErrorManager
{
    // Must stay the first member: onFatalError casts libjpeg's pointer to base back to the whole
    // ErrorManager.
    jpeg_error_mgr base;
    jmp_buf jump;
};

void onFatalError(j_common_ptr info)
{
    ErrorManager* manager = reinterpret_cast<ErrorManager*>(info->err);
    longjmp(manager->jump, 1);
}

// What decoding fills in; reached through a pointer so it survives a longjmp intact.
struct JpegDecode
{
    jpeg_decompress_struct info;
    ErrorManager error;
    // True while info needs destroying, so the jump handler skips a decompressor whose creation
    // itself failed.
    bool created = false;
    bool wrongColorSpace = false;
    KImage image;
};

// Decodes into state->image; false on any libjpeg error or refusal. Locals that change after
// setjmp live in *state so their values are defined after a longjmp.
bool decode(const std::vector<unsigned char>& bytes, JpegDecode* state)
{
    state->info.err = jpeg_std_error(&state->error.base);
    state->error.base.error_exit = onFatalError;
    // Has to run before the first libjpeg call that can fail, since onFatalError jumps to this
    // point.
    if (setjmp(state->error.jump))
    {
        if (state->created)
            jpeg_destroy_decompress(&state->info);
        state->created = false;
        return false;
    }

    jpeg_create_decompress(&state->info);
    state->created = true;
    jpeg_mem_src(&state->info, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&state->info, TRUE);
    // libjpeg picks RGB output for ordinary colour files; greyscale and CMYK ones keep their own
    // space and are refused here.
    if (state->info.out_color_space != JCS_RGB)
    {
        state->wrongColorSpace = true;
        jpeg_destroy_decompress(&state->info);
        state->created = false;
        return false;
    }
    jpeg_calc_output_dimensions(&state->info);
    unsigned int width = state->info.output_width;
    unsigned int height = state->info.output_height;
    unsigned int components = (unsigned int)state->info.output_components;
    if (!K_isImageSizeAllowed(width, height, components) ||
        !state->image.create(K_UBYTE, width, height, components))
    {
        jpeg_destroy_decompress(&state->info);
        state->created = false;
        return false;
    }

    jpeg_start_decompress(&state->info);
    unsigned char* pixels = static_cast<unsigned char*>(state->image.getData());
    size_t rowBytes = (size_t)width * components;
    while (state->info.output_scanline < state->info.output_height)
    {
        // output_scanline advances with each row read. At width 100 with 3 components, row 2
        // starts at byte 600.
        JSAMPROW row = pixels + (size_t)state->info.output_scanline * rowBytes;
        if (jpeg_read_scanlines(&state->info, &row, 1) != 1)
        {
            jpeg_destroy_decompress(&state->info);
            state->created = false;
            return false;
        }
    }
    jpeg_finish_decompress(&state->info);
    jpeg_destroy_decompress(&state->info);
    state->created = false;
    return true;
}

} // namespace

bool K_loadJpegImage(const char* filename, KImage* image)
{
    if (!filename || !image)
        return false;

    // jpeg_mem_src keeps a pointer to these bytes without copying them, so they must outlive
    // decode.
    std::vector<unsigned char> bytes;
    if (!K_readWholeFile(filename, &bytes) || bytes.empty())
        return false;

    // Pixels go into this local image first, so a failure halfway never reaches the caller's
    // image.
    JpegDecode state;
    if (!decode(bytes, &state))
    {
        if (state.wrongColorSpace)
            KLOG(K_LOG_ERROR, "K_loadJpegImage", "common/kloaders/kjpegloader",
                 "Load JPEG: Unsupported color space in \"%s\"", filename);
        return false;
    }
    *image = std::move(state.image);
    return true;
}
