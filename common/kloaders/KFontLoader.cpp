#include "KFontLoader.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "KCharacter.h"
#include "KFileTools.h"
#include "KFont.h"
#include "KFontTexture.h"
#include "KImage.h"
#include "KMaths.h"

namespace {

const unsigned int FONT_SIZE = 32;
const unsigned int TEXTURE_WIDTH = 512;
const unsigned int ROW_HEIGHT = 34;
const unsigned int MARGIN = 2;

// Owns the FreeType library and face, and the file bytes the face reads from.
class FreeTypeSession
{
public:
    FreeTypeSession() = default;
    ~FreeTypeSession()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    FreeTypeSession(const FreeTypeSession&) = delete;
    FreeTypeSession& operator=(const FreeTypeSession&) = delete;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<unsigned char> bytes;
};

// Loads and renders the glyph of a code; null when the font has none or it does not render.
FT_GlyphSlot renderGlyph(FT_Face face, unsigned int code)
{
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0)
        return nullptr;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0)
        return nullptr;
    return face->glyph;
}

// Copies a glyph bitmap into the atlas as alpha with its top-left pixel at (x, y), following the
// bitmap's pitch (negative for bottom-up storage). 1-bit bitmaps are expanded to 0 or 255; other
// pixel modes are not copied. Pixels outside the image are skipped.
void copyBitmap(const FT_Bitmap& bitmap, unsigned int x, unsigned int y, KImage* image)
{
    if (!bitmap.buffer || bitmap.width == 0 || bitmap.rows == 0)
        return;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return;

    ptrdiff_t pitch = bitmap.pitch;
    const unsigned char* top = bitmap.buffer;
    if (pitch < 0)
        top += (ptrdiff_t)(bitmap.rows - 1) * -pitch;
    for (unsigned int row = 0; row < bitmap.rows; row++)
    {
        const unsigned char* line = top + (ptrdiff_t)row * pitch;
        for (unsigned int column = 0; column < bitmap.width; column++)
        {
            unsigned char alpha;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                alpha = line[column];
            else
                alpha = (line[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
            unsigned char pixel[4] = {255, 255, 255, alpha};
            image->writePixel(x + column, y + row, pixel);
        }
    }
}

} // namespace

bool K_loadFont(const char* filename, void* data)
{
    KFont* font = static_cast<KFont*>(data);
    if (!filename || !font)
        return false;

    FreeTypeSession session;
    if (FT_Init_FreeType(&session.library) != 0)
    {
        session.library = nullptr;
        fprintf(stderr, "ERROR Load Font : unable to init FreeType\n");
        return false;
    }

    // The first loader of the font chain: a file it cannot open, or a binary KFONT file, is left
    // to the next loader (K_loadBinFont, which reports what it cannot read) without a word.
    bool opened = false;
    bool read = K_readWholeFile(filename, &session.bytes, &opened);
    // A short read fails silently too.
    if (!opened || !read)
        return false;
    if (session.bytes.size() >= 6 && memcmp(session.bytes.data(), "KFONT", 6) == 0)
        return false;
    if (session.bytes.empty() ||
        FT_New_Memory_Face(session.library, session.bytes.data(), (FT_Long)session.bytes.size(), 0, &session.face) != 0)
    {
        session.face = nullptr;
        fprintf(stderr, "ERROR Load Font : unable to read data %s\n", filename);
        return false;
    }
    if (FT_Set_Pixel_Sizes(session.face, 0, FONT_SIZE) != 0)
    {
        fprintf(stderr, "ERROR Load Font : unable to size font\n");
        return false;
    }

    // Measure: rows of TEXTURE_WIDTH pixels, glyphs MARGIN pixels apart.
    unsigned int x = MARGIN;
    unsigned int rows = 1;
    bool anyGlyph = false;
    for (unsigned int code = 0; code < 256; code++)
    {
        FT_GlyphSlot glyph = renderGlyph(session.face, code);
        if (!glyph)
            continue;
        anyGlyph = true;
        unsigned int width = glyph->bitmap.width;
        if (x + width > TEXTURE_WIDTH)
        {
            x = 0;
            rows++;
        }
        x += width + MARGIN;
    }
    if (!anyGlyph)
    {
        fprintf(stderr, "ERROR Load Font : unable to create font texture\n");
        return false;
    }

    unsigned int textureHeight = getNextPowerOfTwo(ROW_HEIGHT * rows);
    KImage image;
    if (!image.create(K_UBYTE, TEXTURE_WIDTH, textureHeight, 4))
    {
        fprintf(stderr, "ERROR Load Font : unable to create font texture\n");
        return false;
    }
    const unsigned char clearPixel[4] = {255, 255, 255, 0};
    image.clear(clearPixel);

    font->setFontSize(FONT_SIZE);
    font->setTextureWidth(TEXTURE_WIDTH);
    font->setTextureHeight(textureHeight);

    const float size = (float)FONT_SIZE;
    const float textureWidth = (float)TEXTURE_WIDTH;
    const float height = (float)textureHeight;
    x = MARGIN;
    unsigned int y = MARGIN;
    for (unsigned int code = 0; code < 256; code++)
    {
        FT_GlyphSlot glyph = renderGlyph(session.face, code);
        if (!glyph)
            continue;
        unsigned int width = glyph->bitmap.width;
        unsigned int rowsOfGlyph = glyph->bitmap.rows;
        if (x + width > TEXTURE_WIDTH)
        {
            x = 0;
            y += ROW_HEIGHT;
        }

        float advance = (float)(glyph->advance.x >> 6);
        KCharacter character(advance / size,
                             KVector2((float)glyph->bitmap_left / size, -(float)glyph->bitmap_top / size),
                             KVector2(((float)x - 1.0f) / textureWidth, ((float)y - 1.0f) / height),
                             KVector2((float)(width + 2) / textureWidth, (float)(rowsOfGlyph + 2) / height));
        font->setCharacter(code, character);
        copyBitmap(glyph->bitmap, x, y, &image);
        x += width + MARGIN;
    }

    K_uploadFontTexture(font, &image);
    return true;
}
