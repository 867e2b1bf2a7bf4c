// The JPEG decoder of the image loader (libjpeg-turbo): colour JPEGs decoded to RGB. Greyscale and
// CMYK files are refused with a logged error. The file is read whole through the engine's file
// layer and decoded from memory. The image belongs to the caller and is only replaced on success.
#pragma once

class KImage;

// False for null arguments, a file that cannot be opened, or data this decoder does not accept.
bool K_loadJpegImage(const char* filename, KImage* image);
