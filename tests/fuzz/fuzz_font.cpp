// Fuzzes the FreeType font path: any bytes under a .ttf name must load into a font or fail
// cleanly, and a failure must leave the font empty. There is no rendering context, so the glyph
// atlas is built but not uploaded.
#include "FuzzTempFile.h"

#include "KFont.h"
#include "KFontLoader.h"

#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = false;
    if (!quiet)
    {
        // The loader reports its failures on stderr; thousands of runs a second would drown the log.
        quiet = freopen("/dev/null", "w", stderr) != nullptr;
    }
    FuzzTempFile input("in.ttf", data, size);
    KFont font;
    if (!K_loadFont(input.path(), &font) && (font.getCharactersNumber() != 0 || font.getFontSize() != 0))
        abort();
    return 0;
}
