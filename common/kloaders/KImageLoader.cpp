/*
 * Finds a decoder for an image file by trial, and keeps the process-wide size limit that
 * K_isImageSizeAllowed applies for the decoders. The limit is a plain static without locking.
 */
#include "KImageLoader.h"

#include <climits>
#include <cstdint>

#include "KImage.h"
#include "KJpegLoader.h"
#include "KLog.h"
#include "KPngLoader.h"
#include "KTgaLoader.h"

namespace {

const size_t DEFAULT_MAX_IMAGE_BYTES = (size_t)INT_MAX;
size_t s_maxImageBytes = DEFAULT_MAX_IMAGE_BYTES;

} // namespace

void K_setMaxImageBytes(size_t bytes)
{
    s_maxImageBytes = bytes == 0 ? DEFAULT_MAX_IMAGE_BYTES : bytes;
}

size_t K_getMaxImageBytes()
{
    return s_maxImageBytes;
}

bool K_isImageSizeAllowed(unsigned int width, unsigned int height, unsigned int components)
{
    if (width == 0 || height == 0 || components == 0)
        return false;
    uint64_t bytes = (uint64_t)width * (uint64_t)height;
    // Two 32-bit factors always fit in 64 bits, but the third may not, so it is checked by
    // division before multiplying.
    if (bytes > UINT64_MAX / components)
        return false;
    bytes *= components;
    return bytes <= (uint64_t)s_maxImageBytes;
}

bool K_loadImage(const char* filename, void* data)
{
    KImage* image = static_cast<KImage*>(data);
    if (!filename || !image)
        return false;

    if (K_loadJpegImage(filename, image))
        return true;
    if (K_loadPngImage(filename, image))
        return true;
    // TGA has no leading signature to recognise it by, so it is tried after the formats that do.
    if (K_loadTgaImage(filename, image))
        return true;

    KLOG(K_LOG_ERROR, "K_loadImage", "common/kloaders/kimageloader", "Could not load \"%s\"", filename);
    return false;
}
