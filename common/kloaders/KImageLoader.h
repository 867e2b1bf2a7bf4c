// The image data loader: K_loadImage tries the JPEG, PNG and TGA decoders in turn and fills a
// KImage with 8-bit RGB or RGBA pixels, top row first. Files are read through the engine's file
// layer (K_fopen), so packaged images load like loose ones. The image belongs to the caller;
// a failed load leaves it as it was.
//
// Every decoder refuses an image whose width x height x components overflows or exceeds the
// decoded-size limit below, before allocating anything for it.
#pragma once

#include <cstddef>

class KImage;

// Engine data-loader signature: data is a KImage*. Logs "Could not load" when every decoder fails.
bool K_loadImage(const char* filename, void* data);

// Largest decoded image, in bytes, the decoders accept; the default is the largest int, so byte
// counts always fit the 32-bit sizes GL and the image libraries take. 0 restores the default.
void K_setMaxImageBytes(size_t bytes);
size_t K_getMaxImageBytes();
// True when width x height x components is not 0, does not overflow and is within the limit.
bool K_isImageSizeAllowed(unsigned int width, unsigned int height, unsigned int components);
