// The TGA decoder of the image loader: uncompressed (type 2) and run-length encoded (type 10)
// true-colour images of 24 or 32 bits, either row origin. Sizes in the header are checked against
// the bytes the file holds, so a hostile header fails without a large allocation, and packets never
// write past the image. The image belongs to the caller and is only replaced on success.
#pragma once

class KImage;

// False for null arguments, a file that cannot be opened, or data this decoder does not accept.
bool K_loadTgaImage(const char* filename, KImage* image);
