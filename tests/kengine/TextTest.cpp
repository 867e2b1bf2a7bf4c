// Texts: per-line offsets for the three alignments and the box of the glyph quads, laid out
// with a font built here; tabs, missing glyphs, trailing line feeds, and texts without a font.
#include <gtest/gtest.h>

#include <vector>

#include "KEngine.h"
#include "KFont.h"
#include "KFontRef.h"
#include "KOText.h"
#include "RecordingRenderingContext.h"

namespace {

// A 256 × 128 texture at font size 32, so one texture unit across is 8 font sizes and one
// down is 4. At text size 10:
// 'a': advance 5, quad 5 wide and 7.5 high at (0.5, -6) from the pen;
// 'b': advance 7.5, quad 6.25 wide and 8.75 high at (0, -7) from the pen.
// 'z' has no glyph.
KFont* makeFont()
{
    KFont* font = new KFont();
    font->setFontSize(32);
    font->setTextureWidth(256);
    font->setTextureHeight(128);
    font->setCharacter('a', KCharacter(0.5f, KVector2(0.05f, -0.6f), KVector2(0.0f, 0.0f),
                                       KVector2(16.0f / 256.0f, 24.0f / 128.0f)));
    font->setCharacter('b', KCharacter(0.75f, KVector2(0.0f, -0.7f), KVector2(0.5f, 0.0f),
                                       KVector2(20.0f / 256.0f, 28.0f / 128.0f)));
    return font;
}

class TextTest : public ::testing::Test
{
protected:
    void SetUp() override { m_fontRef = KFontRef::getNew(makeFont(), "test.font"); }
    void TearDown() override { m_fontRef->destroy(); }

    KFontRef* m_fontRef = nullptr;
};

void expectOffsets(const KOText& text, const std::vector<float>& expected)
{
    ASSERT_EQ(text.getLinesOffsets().size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_NEAR(text.getLinesOffsets()[i], expected[i], 1e-4f) << "line " << i;
}

} // namespace

TEST_F(TextTest, AlignmentsGiveLineOffsetsAndBox)
{
    // "ab" is 12.5 wide, "b" 7.5.
    struct Case
    {
        int align;
        std::vector<float> offsets;
        float minX;
        float maxX;
    };
    const Case cases[] = {
        {K_ALIGN_LEFT, {0.0f, 0.0f}, 0.0f, 11.25f},
        {K_ALIGN_RIGHT, {-12.5f, -7.5f}, -12.0f, -1.25f},
        {K_ALIGN_CENTER, {-6.25f, -3.75f}, -5.75f, 5.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.align);
        KOText text(m_fontRef);
        text.setSize(10.0f);
        text.setAlign(c.align);
        text.setText("ab\nb");
        expectOffsets(text, c.offsets);
        EXPECT_EQ(text.getLinesNumber(), 2u);
        EXPECT_NEAR(text.getLineOffset(1), c.offsets[1], 1e-4f);
        EXPECT_FLOAT_EQ(text.getLineOffset(2), 0.0f);

        const KBox3d* box = text.getBoundingBox();
        EXPECT_NEAR(box->min.x, c.minX, 1e-4f);
        EXPECT_NEAR(box->max.x, c.maxX, 1e-4f);
        // From the tallest glyph of line 1 (b, 7 above the pen) to the b of line 2 (pen at 10).
        EXPECT_NEAR(box->min.y, -7.0f, 1e-4f);
        EXPECT_NEAR(box->max.y, 11.75f, 1e-4f);
        EXPECT_FLOAT_EQ(box->min.z, 0.0f);
        EXPECT_FLOAT_EQ(box->max.z, 0.0f);
    }
}

TEST_F(TextTest, LayoutFollowsSizeAlignAndTextChanges)
{
    KOText text(m_fontRef);
    text.setText("a");
    // Size 16 by default: the a advances 8.
    text.setAlign(K_ALIGN_RIGHT);
    expectOffsets(text, {-8.0f});
    text.setSize(10.0f);
    expectOffsets(text, {-5.0f});
    text.setText("aa");
    expectOffsets(text, {-10.0f});
    // Unknown alignments lay out as left.
    text.setAlign(7);
    expectOffsets(text, {0.0f});
}

TEST_F(TextTest, TabsMissingGlyphsAndLineFeeds)
{
    struct Case
    {
        const char* text;
        std::vector<float> rightOffsets;
    };
    const Case cases[] = {
        // The a ends at 5; the tab moves to 20 (2 × size); the b adds 7.5.
        {"a\tb", {-27.5f}},
        // A tab right on a tab stop moves to the next one.
        {"aaaa\tb", {-47.5f}},
        {"zaz", {-5.0f}},
        // A final line feed starts no line; an inner empty line has width 0.
        {"ab\n", {-12.5f}},
        {"a\n\nb", {-5.0f, 0.0f, -7.5f}},
        {"z", {0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        KOText text(m_fontRef);
        text.setSize(10.0f);
        text.setAlign(K_ALIGN_RIGHT);
        text.setText(c.text);
        expectOffsets(text, c.rightOffsets);
    }

    // No glyph drawn: an empty box.
    KOText text(m_fontRef);
    text.setText("zz");
    EXPECT_EQ(text.getBoundingBox()->min, KVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(text.getBoundingBox()->max, KVector3(0.0f, 0.0f, 0.0f));
}

TEST_F(TextTest, EmptyTextOrMissingFontHasNoLayout)
{
    KOText empty(m_fontRef);
    empty.setText("");
    EXPECT_TRUE(empty.getLinesOffsets().empty());
    EXPECT_EQ(empty.getBoundingBox()->max, KVector3(0.0f, 0.0f, 0.0f));

    KOText noFont(nullptr);
    noFont.setText("ab");
    EXPECT_EQ(noFont.getFont(), nullptr);
    EXPECT_TRUE(noFont.getLinesOffsets().empty());
    EXPECT_EQ(noFont.getBoundingBox()->min, KVector3(0.0f, 0.0f, 0.0f));
    noFont.updateVisibility(nullptr);

    // A font whose file failed to load: no characters, font size 0.
    KFontRef* failed = KFontRef::getNew(new KFont(), "missing.ttf");
    KOText text(failed);
    text.setText("ab");
    EXPECT_FALSE(failed->isLoaded());
    EXPECT_TRUE(text.getLinesOffsets().empty());
    failed->destroy();
}

TEST(FontTest, ClearingTheReferenceDeletesTheTexture)
{
    enginetest::RecordingRenderingContext context;
    KRenderingContext* previous = KEngine::getInstance()->getRenderingContext();
    KEngine::getInstance()->setRenderingContext(&context);

    KFont* font = makeFont();
    font->setTextureId(12);
    KFontRef* ref = KFontRef::getNew(font, "test.font");
    EXPECT_TRUE(ref->isLoaded());
    ref->clear();
    EXPECT_FALSE(ref->isLoaded());
    EXPECT_EQ(ref->getFont(), font);
    EXPECT_EQ(font->getTextureId(), 0u);
    EXPECT_EQ(font->getCharactersNumber(), 0u);
    EXPECT_TRUE(context.wasDeleted(12));
    ref->destroy();
    EXPECT_EQ(context.count("deleteTexture"), 1);

    KEngine::getInstance()->setRenderingContext(previous);
}

namespace {

// A font loader driven by the test: it accepts or refuses, and like a real loader it makes the
// font's texture (ids 40, 41, ...) before it reads the glyphs.
struct FontLoaderScript
{
    static bool accept;
    static unsigned int nextTexture;
    static bool load(const char* filename, void* data)
    {
        KFont* font = static_cast<KFont*>(data);
        if (font->getTextureId() == 0)
            font->setTextureId(nextTexture++);
        if (!accept)
            return false;
        font->setFontSize(32);
        font->setTextureWidth(64);
        font->setTextureHeight(64);
        font->setCharacter('a', KCharacter(0.5f, KVector2(), KVector2(), KVector2(0.25f, 0.25f)));
        return true;
    }
};
bool FontLoaderScript::accept = true;
unsigned int FontLoaderScript::nextTexture = 40;

} // namespace

TEST(FontTest, ReloadKeepsTheFontWhenTheFileFails)
{
    enginetest::RecordingRenderingContext context;
    KEngine* engine = KEngine::getInstance();
    KRenderingContext* previous = engine->getRenderingContext();
    engine->setRenderingContext(&context);
    engine->getFontLoader()->addLoader(FontLoaderScript::load);

    KFontRef* ref = KFontRef::getNew(new KFont(), "title.ttf");
    KFont* font = ref->getFont();
    EXPECT_FALSE(ref->isLoaded());
    FontLoaderScript::accept = true;
    FontLoaderScript::nextTexture = 40;
    ref->update();
    EXPECT_TRUE(ref->isLoaded());
    EXPECT_EQ(ref->getFont(), font);
    EXPECT_EQ(font->getTextureId(), 40u);
    EXPECT_NE(font->getCharacter('a'), nullptr);

    // A failed reload keeps what was shown and frees what it made.
    FontLoaderScript::accept = false;
    ref->update();
    EXPECT_FALSE(ref->isLoaded());
    EXPECT_EQ(font->getTextureId(), 40u);
    EXPECT_NE(font->getCharacter('a'), nullptr);
    EXPECT_EQ(font->getFontSize(), 32u);
    EXPECT_TRUE(context.wasDeleted(41));

    // A good reload replaces the content and frees the old texture.
    FontLoaderScript::accept = true;
    ref->update();
    EXPECT_TRUE(ref->isLoaded());
    EXPECT_EQ(ref->getFont(), font);
    EXPECT_EQ(font->getTextureId(), 42u);
    EXPECT_TRUE(context.wasDeleted(40));
    EXPECT_FALSE(context.wasDeleted(42));

    ref->destroy();
    EXPECT_TRUE(context.wasDeleted(42));
    engine->getFontLoader()->clear();
    engine->setRenderingContext(previous);
}

// The layout is made when the text or the font changes, not at every frame's visibility update
// (a 1 MB line once cost 250 ms a frame): a font changed behind the reference's back is not
// seen, a reload or a clear through the reference is, at the next update.
TEST_F(TextTest, LayoutIsRedoneWhenTheFontReloadsNotEveryFrame)
{
    KEngine* engine = KEngine::getInstance();
    engine->getFontLoader()->addLoader(FontLoaderScript::load);
    FontLoaderScript::accept = true;
    KOText text(m_fontRef);
    text.setSize(10.0f);
    text.setAlign(K_ALIGN_RIGHT);
    text.setText("a");
    expectOffsets(text, {-5.0f});

    m_fontRef->getFont()->setCharacter('a', KCharacter(2.0f, KVector2(), KVector2(), KVector2(0.1f, 0.1f)));
    text.updateVisibility(nullptr);
    expectOffsets(text, {-5.0f});
    text.setText("aa");
    expectOffsets(text, {-40.0f}); // a text change lays out again

    m_fontRef->clear();
    text.updateVisibility(nullptr);
    EXPECT_EQ(text.getLinesNumber(), 0u) << "cleared font";
    m_fontRef->update();
    text.updateVisibility(nullptr);
    expectOffsets(text, {-10.0f}); // reloaded: the loader's a advances 0.5 of size 10

    // Copies keep the layout and the font.
    KOText copy(text);
    EXPECT_EQ(copy.getFontRef(), m_fontRef);
    EXPECT_STREQ(copy.getText(), "aa");
    expectOffsets(copy, {-10.0f});
    engine->getFontLoader()->clear();
}

TEST(FontTest, CharactersByCode)
{
    KFont font;
    EXPECT_EQ(font.getCharacter('x'), nullptr);
    font.setCharacter('x', KCharacter(0.5f, KVector2(1.0f, 2.0f), KVector2(0.25f, 0.5f), KVector2(0.1f, 0.2f)));
    font.setCharacter(200, KCharacter());
    ASSERT_NE(font.getCharacter('x'), nullptr);
    EXPECT_FLOAT_EQ(font.getCharacter('x')->getAdvance(), 0.5f);
    EXPECT_EQ(font.getCharacter('x')->getOffset(), KVector2(1.0f, 2.0f));
    EXPECT_EQ(font.getCharacter('x')->getPos(), KVector2(0.25f, 0.5f));
    EXPECT_EQ(font.getCharacter('x')->getScale(), KVector2(0.1f, 0.2f));
    EXPECT_EQ(font.getCharactersNumber(), 2u);

    // Setting a code again replaces its character.
    font.setCharacter('x', KCharacter(0.75f, KVector2(), KVector2(), KVector2()));
    EXPECT_FLOAT_EQ(font.getCharacter('x')->getAdvance(), 0.75f);
    EXPECT_EQ(font.getCharactersNumber(), 2u);

    font.setTextureId(9);
    font.clearCharacters();
    EXPECT_EQ(font.getCharactersNumber(), 0u);
    EXPECT_EQ(font.getTextureId(), 9u);
}
