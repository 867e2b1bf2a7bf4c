// Fuzzes the TGA decoder: any bytes as a .tga file must load or fail cleanly.
#include "FuzzLoaders.h"

#include "KTgaLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzImageLoad(data, size, K_loadTgaImage);
    return 0;
}
