// KPngWriter: writes an 8-bit image of 1 to 4 components (grey, grey and alpha, RGB, RGBA) as a
// PNG file with libpng. The file is written through a temporary file beside the target and
// renamed over it, so a failed write leaves an existing file as it was.
#pragma once

class KImage;

class KPngWriter
{
public:
    // False for an empty image, another data type than K_UBYTE, or a file that cannot be written.
    static bool save(const char* path, const KImage& image);
};
