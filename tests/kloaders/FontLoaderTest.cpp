// The font loaders on a real GL context: a TrueType font rasterised by FreeType, a tiny 1-bit
// bitmap font (BDF, written by the test) for the exact atlas layout, and KFONT files written by
// the test; the atlas is read back from the GL texture.
#include "GlTestWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "KBinFontLoader.h"
#include "KCharacter.h"
#include "KEngine.h"
#include "KFont.h"
#include "KFontLoader.h"
#include "KGLContext.h"
#include "KImage.h"
#include "TestSupport.h"

namespace {

// Loads fonts through K_loadFont and K_loadBinFont and compares the resulting KFont, and the atlas
// held in its GL texture, with known numbers. One window and one GL context serve the whole suite;
// SetUp hands the context to the engine before a test and TearDown takes it back. tinyBdf and
// kfont build font files in memory, the tests write them to the scratch directory, and readAtlas
// fetches the texture so that alphaAt can sample it. Failing loads are checked by their exact
// stderr text and by a font left empty.
const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontLoaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // If the window does not open, s_context stays null, and that null is what SetUp reads as
        // the signal to skip.
        s_window = new GlTestWindow(32);
        if (s_window->open())
            s_context = new KGLContext();
    }

    static void TearDownTestSuite()
    {
        // The context goes before the window it was made on. Deleting null does nothing, so this
        // also holds when the window never opened.
        delete s_context;
        s_context = nullptr;
        // Unlike delete, the call to hide needs a real object.
        if (s_window)
            s_window->hide();
        delete s_window;
        s_window = nullptr;
    }

    void SetUp() override
    {
        // A skip here keeps the test body from running, but googletest still calls TearDown, which
        // therefore checks the context again.
        if (!s_context)
            GTEST_SKIP() << "no GL window: run under xvfb-run";
        s_window->make_current();
        KEngine::getInstance()->setRenderingContext(s_context);
    }

    void TearDown() override
    {
        if (s_context)
        {
            // Only textures registered by readAtlas are in this list, so a test that loads a font
            // must pass it through readAtlas to have its texture deleted.
            for (unsigned int id : m_textures)
                s_context->deleteTexture(id);
        }
        // The engine must not keep a pointer to the context, which TearDownTestSuite deletes.
        KEngine::getInstance()->setRenderingContext(nullptr);
    }

    // The font's atlas as GL holds it.
    KImage readAtlas(KFont& font)
    {
        // Registered before the read, so TearDown deletes the texture even when a later assertion
        // ends the test.
        m_textures.push_back(font.getTextureId());
        KImage atlas;
        // The read call takes no texture id, so the font's texture has to be bound first.
        s_context->bindTexture(font.getTextureId(), 0);
        s_context->readTextureImage(0, &atlas);
        return atlas;
    }

    static unsigned char alphaAt(const KImage& atlas, unsigned int x, unsigned int y)
    {
        // Starts at zero because the result of readPixel is ignored: a read that writes nothing
        // shows up as alpha 0.
        unsigned char pixel[4] = {};
        atlas.readPixel(x, y, pixel);
        return pixel[3];
    }

    ktest::ScratchDir m_dir;
    std::vector<unsigned int> m_textures;
    static GlTestWindow* s_window;
    static KGLContext* s_context;
};

GlTestWindow* FontLoaderTest::s_window = nullptr;
KGLContext* FontLoaderTest::s_context = nullptr;

TEST_F(FontLoaderTest, TrueTypeFontIsRasterisedIntoTheAtlas)
{
    // An empty result means there is no usable font on this machine, which is a reason to skip and
    // not a failure of the loader.
    if (!ktest::readFile(DEJAVU).size())
        GTEST_SKIP() << DEJAVU << " missing (fonts-dejavu-core)";
    KFont font;
    ASSERT_TRUE(K_loadFont(DEJAVU, &font));
    EXPECT_EQ(font.getFontSize(), 32u);
    EXPECT_EQ(font.getTextureWidth(), 512u);
    EXPECT_EQ(font.getTextureHeight(), 256u);
    // 191 equals the printable Latin-1 codes: 95 from 32 to 126 plus 96 from 160 to 255. Control
    // codes such as 10 and 127 get no character.
    EXPECT_EQ(font.getCharactersNumber(), 191u);
    EXPECT_EQ(font.getCharacter(10), nullptr);
    EXPECT_EQ(font.getCharacter(127), nullptr);
    ASSERT_NE(font.getTextureId(), 0u);

    const KCharacter* a = font.getCharacter('A');
    ASSERT_NE(a, nullptr);
    // Advances are fractions of the font size, so at 32 pixels these bounds mean more than 9.6 and
    // less than 32 pixels.
    EXPECT_GT(a->getAdvance(), 0.3f);
    EXPECT_LT(a->getAdvance(), 1.0f);
    // Offsets grow downwards from the baseline; a letter standing on it has its top at a negative
    // y.
    EXPECT_LT(a->getOffset().y, 0.0f);

    KImage atlas = readAtlas(font);
    ASSERT_EQ(atlas.getWidth(), 512u);
    ASSERT_EQ(atlas.getHeight(), 256u);
    ASSERT_EQ(atlas.getComponents(), 4u);
    // The glyph box (one pixel of margin around the bitmap) holds coverage; its border does not.
    unsigned int left = (unsigned int)(a->getPos().x * 512.0f + 0.5f);
    // Positions and scales are fractions of the atlas size. Adding 0.5 before the cast rounds to
    // the nearest pixel: 1/256 gives 1.5 and so row 1, even if the float product lands slightly
    // under 1.
    unsigned int top = (unsigned int)(a->getPos().y * 256.0f + 0.5f);
    unsigned int width = (unsigned int)(a->getScale().x * 512.0f + 0.5f);
    unsigned int height = (unsigned int)(a->getScale().y * 256.0f + 0.5f);
    // Counts the pixels of the box that are more than half covered; each comparison adds 0 or 1.
    unsigned int covered = 0;
    for (unsigned int y = top; y < top + height; y++)
        for (unsigned int x = left; x < left + width; x++)
            covered += alphaAt(atlas, x, y) > 128;
    EXPECT_GT(covered, 40u);
    // Walks the top margin row over the full box width; a box placed one row too low, or a
    // neighbour reaching into it, would show here.
    for (unsigned int x = left; x < left + width; x++)
        EXPECT_EQ(alphaAt(atlas, x, top), 0) << x;
    // Coverage lives in alpha alone, so red is expected to be full at the centre even if that
    // pixel falls in a gap of the letter.
    unsigned char pixel[4];
    atlas.readPixel(left + width / 2, top + height / 2, pixel);
    EXPECT_EQ(pixel[0], 255);
}

// A BDF font at 32 pixels with three 1-bit glyphs: 'A' (10 x 12, all set), 'B' (8 x 4, left
// column set), 'a' (3 x 2, checkerboard).
std::string tinyBdf()
{
    std::string glyphA;
    // BDF rows are hex digits padded to whole bytes: FFC0 is ten set bits followed by six padding
    // bits.
    for (int i = 0; i < 12; i++)
        glyphA += "FFC0\n";
    // BBX lists width, height, left offset and bottom offset, and DWIDTH starts with the advance.
    // For 'A', "10 12 1 0" and 16 lead to the offset (1/32, -12/32) and the advance 16/32 checked
    // below. The rows A0 and 40 of 'a' begin with the bits 101 and 010.
    return "STARTFONT 2.1\n"
           "FONT -test-tiny-medium-r-normal--32-320-75-75-c-160-iso8859-1\n"
           "SIZE 32 75 75\n"
           "FONTBOUNDINGBOX 16 32 0 -8\n"
           "STARTPROPERTIES 5\n"
           "PIXEL_SIZE 32\n"
           "FONT_ASCENT 24\n"
           "FONT_DESCENT 8\n"
           "CHARSET_REGISTRY \"ISO8859\"\n"
           "CHARSET_ENCODING \"1\"\n"
           "ENDPROPERTIES\n"
           "CHARS 3\n"
           "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 16 0\nBBX 10 12 1 0\nBITMAP\n" + glyphA + "ENDCHAR\n"
           "STARTCHAR B\nENCODING 66\nSWIDTH 500 0\nDWIDTH 12 0\nBBX 8 4 2 3\nBITMAP\n80\n80\n80\n80\nENDCHAR\n"
           "STARTCHAR a\nENCODING 97\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 3 2 0 0\nBITMAP\nA0\n40\nENDCHAR\n"
           "ENDFONT\n";
}

TEST_F(FontLoaderTest, FewGlyphsGiveA64PixelAtlasWithExactBoxes)
{
    std::string path = m_dir.file("tiny.bdf");
    ASSERT_TRUE(ktest::writeFile(path, tinyBdf()));
    KFont font;
    ASSERT_TRUE(K_loadFont(path.c_str(), &font));
    // The three glyphs fit side by side in one row, so the atlas is 64 pixels high, against 256
    // for the 191 characters of the TrueType font.
    EXPECT_EQ(font.getTextureHeight(), 64u);
    EXPECT_EQ(font.getCharactersNumber(), 3u);
    EXPECT_EQ(font.getCharacter('C'), nullptr);

    // 'A' at (2, 2), 'B' at 2 + 10 + 2 = 14, 'a' at 14 + 8 + 2 = 24; boxes start one pixel up-left.
    const KCharacter* a = font.getCharacter('A');
    const KCharacter* b = font.getCharacter('B');
    const KCharacter* small = font.getCharacter('a');
    ASSERT_TRUE(a && b && small);
    EXPECT_FLOAT_EQ(a->getPos().x, 1.0f / 512.0f);
    EXPECT_FLOAT_EQ(a->getPos().y, 1.0f / 64.0f);
    // The box adds one margin pixel on each side of the bitmap: 10 + 2 wide and 12 + 2 high.
    EXPECT_FLOAT_EQ(a->getScale().x, 12.0f / 512.0f);
    EXPECT_FLOAT_EQ(a->getScale().y, 14.0f / 64.0f);
    EXPECT_FLOAT_EQ(a->getAdvance(), 0.5f);
    // The offset is that of the bitmap itself; the margin pixel is not subtracted from it.
    EXPECT_FLOAT_EQ(a->getOffset().x, 1.0f / 32.0f);
    EXPECT_FLOAT_EQ(a->getOffset().y, -12.0f / 32.0f);
    EXPECT_FLOAT_EQ(b->getPos().x, 13.0f / 512.0f);
    EXPECT_FLOAT_EQ(b->getAdvance(), 12.0f / 32.0f);
    EXPECT_FLOAT_EQ(small->getPos().x, 23.0f / 512.0f);

    // 1-bit rows are expanded bit by bit (a byte per pixel copy would smear them).
    KImage atlas = readAtlas(font);
    ASSERT_EQ(atlas.getHeight(), 64u);
    // 'A' covers columns 2 to 11 and rows 2 to 13, so these are its first and last pixels, and
    // column 12 is already the gap before 'B'.
    EXPECT_EQ(alphaAt(atlas, 2, 2), 255);
    EXPECT_EQ(alphaAt(atlas, 11, 13), 255);
    EXPECT_EQ(alphaAt(atlas, 12, 2), 0);
    // 'B' has only its left column set, on rows 2 to 5; row 6 lies just under it.
    EXPECT_EQ(alphaAt(atlas, 14, 2), 255);
    EXPECT_EQ(alphaAt(atlas, 15, 2), 0);
    EXPECT_EQ(alphaAt(atlas, 14, 6), 0);
    // Row 2 of 'a' reads on, off, on, and row 3 starts off, on.
    EXPECT_EQ(alphaAt(atlas, 24, 2), 255);
    EXPECT_EQ(alphaAt(atlas, 25, 2), 0);
    EXPECT_EQ(alphaAt(atlas, 26, 2), 255);
    EXPECT_EQ(alphaAt(atlas, 25, 3), 255);
    EXPECT_EQ(alphaAt(atlas, 24, 3), 0);
}

// The first loader of the font chain gives way silently to files it cannot open and to binary
// KFONT files (the next loader's, which reports what it cannot open); an empty file or one
// FreeType cannot read is an error of that file.
TEST_F(FontLoaderTest, OutlineLoaderFailuresPrintTheirMessages)
{
    std::string notFont = m_dir.file("not_a_font.ttf");
    std::string empty = m_dir.file("empty.ttf");
    std::string binary = m_dir.file("game.font");
    ASSERT_TRUE(ktest::writeFile(notFont, "This is not a font file.\n"));
    ASSERT_TRUE(ktest::writeFile(empty, ""));
    // The explicit length keeps the zero byte after KFONT, which a plain C string conversion would
    // drop.
    ASSERT_TRUE(ktest::writeFile(binary, std::string("KFONT\0", 6) + std::string(30, '\0')));
    // Each path is paired with the whole stderr text expected for it; an empty text means the
    // loader must stay silent.
    const std::pair<std::string, std::string> cases[] = {
        {m_dir.file("missing.ttf"), ""},
        {binary, ""},
        {empty, "ERROR Load Font : unable to read data " + empty + "\n"},
        {notFont, "ERROR Load Font : unable to read data " + notFont + "\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        // A fresh font per case, so the zero checks below show what this load alone did.
        KFont font;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(K_loadFont(c.first.c_str(), &font));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.second);
        EXPECT_EQ(font.getTextureId(), 0u);
        EXPECT_EQ(font.getCharactersNumber(), 0u);
    }
}

// KFONT writer for the tests: header, alpha bytes, count and records as given.
struct Glyph
{
    // With the seven floats this makes a record of 4 + 7 * 4 = 32 bytes in the file.
    uint32_t code;
    float values[7]; // pos u, pos v, offset x, offset y, scale u, scale v, advance
};

// The count and the alpha bytes are taken as given and not derived from glyphs, width or height,
// so a test can write a file whose header contradicts its contents. The header is 8 signature
// bytes and four words, 24 bytes in all.
std::string kfont(uint32_t size, uint32_t width, uint32_t height, const std::string& alpha,
                  const std::vector<Glyph>& glyphs, uint32_t count)
{
    // Lowest byte first: 300 (0x12c) becomes 2c 01 00 00.
    auto word = [](uint32_t v) {
        return std::string{(char)(v & 0xff), (char)((v >> 8) & 0xff), (char)((v >> 16) & 0xff), (char)(v >> 24)};
    };
    std::string bytes = std::string("KFONT\0xy", 8) + word(0) + word(size) + word(width) + word(height) + alpha +
                        word(count);
    for (const Glyph& glyph : glyphs)
    {
        bytes += word(glyph.code);
        for (float value : glyph.values)
        {
            uint32_t bits;
            // Copies the bit pattern of the float; a cast would convert the value and lose the
            // fraction.
            memcpy(&bits, &value, 4);
            bytes += word(bits);
        }
    }
    return bytes;
}

TEST_F(FontLoaderTest, KfontFileIsReadBack)
{
    // Row by row, four values to a row: pixel (1, 0) is entry 1, which is 10, and pixel (3, 1) is
    // entry 7, which is 255.
    std::string alpha = {0, 10, 20, 30, 40, 50, 60, (char)255};
    std::vector<Glyph> glyphs = {{65, {0.25f, 0.5f, 0.1f, -0.7f, 0.125f, 0.5f, 0.6f}},
                                 {66, {0.5f, 0.0f, 0.0f, -0.5f, 0.25f, 0.5f, 0.4f}}};
    std::string path = m_dir.file("font.kfont");
    ASSERT_TRUE(ktest::writeFile(path, kfont(24, 4, 2, alpha, glyphs, 2)));

    KFont font;
    ASSERT_TRUE(K_loadBinFont(path.c_str(), &font));
    EXPECT_EQ(font.getFontSize(), 24u);
    EXPECT_EQ(font.getTextureWidth(), 4u);
    EXPECT_EQ(font.getTextureHeight(), 2u);
    EXPECT_EQ(font.getCharactersNumber(), 2u);
    const KCharacter* a = font.getCharacter(65);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->getPos().x, 0.25f);
    EXPECT_FLOAT_EQ(a->getPos().y, 0.5f);
    EXPECT_FLOAT_EQ(a->getOffset().x, 0.1f);
    EXPECT_FLOAT_EQ(a->getOffset().y, -0.7f);
    EXPECT_FLOAT_EQ(a->getScale().x, 0.125f);
    EXPECT_FLOAT_EQ(a->getScale().y, 0.5f);
    EXPECT_FLOAT_EQ(a->getAdvance(), 0.6f);

    KImage atlas = readAtlas(font);
    ASSERT_EQ(atlas.getWidth(), 4u);
    EXPECT_EQ(alphaAt(atlas, 1, 0), 10);
    EXPECT_EQ(alphaAt(atlas, 3, 1), 255);
    // The alpha of this pixel is 60, yet its green is 255: the file holds only alpha and the
    // colour channels come out full.
    unsigned char pixel[4];
    atlas.readPixel(2, 1, pixel);
    EXPECT_EQ(pixel[1], 255);

    // The size the format's own example gives: 256 x 128 with 95 characters.
    std::vector<Glyph> many(95, Glyph{32, {0, 0, 0, 0, 0, 0, 0.5f}});
    // Gives the records the distinct codes 32 to 126; with equal codes the count of 95 could not
    // be told from repeated characters.
    for (uint32_t i = 0; i < 95; i++)
        many[i].code = 32 + i;
    std::string large = kfont(32, 256, 128, std::string(256 * 128, '\x7f'), many, 95);
    EXPECT_EQ(large.size(), 24u + 32768u + 4u + 95u * 32u);
    ASSERT_TRUE(ktest::writeFile(path, large));
    KFont second;
    ASSERT_TRUE(K_loadBinFont(path.c_str(), &second));
    EXPECT_EQ(second.getCharactersNumber(), 95u);
    // The image is not needed; the call registers the texture for TearDown.
    readAtlas(second);
}

TEST_F(FontLoaderTest, KfontSizesAreCheckedAgainstTheFile)
{
    std::vector<Glyph> one = {{65, {0, 0, 0, 0, 0, 0, 1}}};
    // The valid file is 24 + 4 + 4 + 32 = 64 bytes, and most cases below are cuts or variations of
    // it.
    std::string good = kfont(24, 2, 2, std::string(4, '\x01'), one, 1);
    struct Case { const char* name; std::string bytes; };
    // The cuts land at 20 of 24 header bytes, after 2 of 4 alpha bytes, and one byte before the
    // end. The large texture claims 3,600,000,000 alpha bytes, which does not fit a signed 32-bit
    // integer. The large count times 32 is 2^33, which wraps to 0 in 32 bits, so a size check done
    // in that width would let it pass.
    const Case cases[] = {
        {"wrong magic", "KFONX" + good.substr(5)},
        {"short header", good.substr(0, 20)},
        {"hostile texture", kfont(24, 60000, 60000, std::string(4, '\x01'), one, 1)},
        {"alpha cut short", good.substr(0, 26)},
        {"hostile count", kfont(24, 2, 2, std::string(4, '\x01'), one, 0x10000000)},
        {"last record cut short", good.substr(0, good.size() - 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = m_dir.file("bad.kfont");
        ASSERT_TRUE(ktest::writeFile(path, c.bytes));
        KFont font;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(K_loadBinFont(path.c_str(), &font));
        // Bad contents are refused in silence; only the file that cannot be opened, tested after
        // the loop, has a message.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(font.getFontSize(), 0u);
        EXPECT_EQ(font.getTextureId(), 0u);
        EXPECT_EQ(font.getCharactersNumber(), 0u);
    }

    KFont font;
    std::string missing = m_dir.file("missing.kfont");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(K_loadBinFont(missing.c_str(), &font));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error : can't read file " + missing + "\n");
}

} // namespace
