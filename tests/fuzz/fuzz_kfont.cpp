// Fuzzes the KFONT loader (no rendering context, so no upload): any bytes must load or fail
// cleanly, and a failure must leave the font empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "KBinFontLoader.h"
#include "KFont.h"
#include "KImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_kfont_" + std::to_string(getpid()) + ".kfont";
    static bool initialised = false;
    if (!initialised)
    {
        K_setMaxImageBytes(64u << 20);
        initialised = true;
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    KFont font;
    if (!K_loadBinFont(path.c_str(), &font) && (font.getCharactersNumber() != 0 || font.getFontSize() != 0))
        abort();
    remove(path.c_str());
    return 0;
}
