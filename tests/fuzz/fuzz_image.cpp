// Fuzzes the image loader chain (JPEG, PNG, TGA): any bytes as an image file must load or fail cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "KImage.h"
#include "KImageLoader.h"
#include "KLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_image_" + std::to_string(getpid()) + ".tga";
    static bool initialised = false;
    if (!initialised)
    {
        KLog::setPrintLevel(0);
        K_setMaxImageBytes(64u << 20);
        initialised = true;
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    KImage image;
    if (K_loadImage(path.c_str(), &image) && image.getData())
    {
        volatile unsigned char sink = static_cast<const unsigned char*>(image.getData())[image.getByteSize() - 1];
        (void)sink;
    }
    remove(path.c_str());
    return 0;
}
