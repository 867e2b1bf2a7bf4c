// The PNG decoder of the image loader (libpng 1.6): 16-bit channels are reduced to 8, sub-byte
// samples unpacked, palettes and transparency chunks expanded, so the result is RGB or RGBA.
// Greyscale images are refused with a message on standard error. The image belongs to the
// caller and is only replaced on success.
#pragma once

class KImage;

// False for null arguments, a file that cannot be opened, or data this decoder does not accept.
bool K_loadPngImage(const char* filename, KImage* image);
