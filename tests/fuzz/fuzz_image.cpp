// Fuzzes the image loader chain (JPEG, PNG, TGA): any bytes as an image file must load or fail cleanly.
#include "FuzzLoaders.h"

#include "KImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzImageLoad(data, size, K_loadImage);
    return 0;
}
