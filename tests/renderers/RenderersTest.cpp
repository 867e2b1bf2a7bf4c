// Both renderers draw the same small scenes on Mesa; the pixels read back show lighting, light
// colour, blending, fog and text.
#include "RendererTestScene.h"

#include "KRenderers.h"

#include <string>

namespace {

// The name serves twice: as the suffix of the generated test name and as the text getName() must
// return.
struct RendererCase
{
    const char* name;
    KRenderer* (*create)();
};

// Runs every scene test once per renderer, adding only the renderer's lifetime to the base
// fixture: created after the context exists, destroyed before it goes away.
class RendererDrawTest : public RendererSceneTest, public ::testing::WithParamInterface<RendererCase>
{
protected:
    void SetUp() override
    {
        RendererSceneTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be noticed here,
        // or the renderer would be created without a GL context.
        if (!m_context)
            return;
        m_renderer = GetParam().create();
    }
    void TearDown() override
    {
        // Null when SetUp was skipped. The renderer is destroyed first because the base TearDown
        // frees the context and hides the window.
        if (m_renderer)
            m_renderer->destroy();
        RendererSceneTest::TearDown();
    }
    KRenderer* m_renderer = nullptr;
};

TEST_P(RendererDrawTest, LitTexturedBoxIsDrawnWhereItIs)
{
    addBox(KVector3(0, 0, 0), KVector3(2, 2, 2), m_whiteTexture);
    // The light stands between camera and box, 3 units in front of the near face at z = 2, so the
    // face the camera sees is lit.
    addLight(KVector3(0, 0, 5), KVector3(1, 1, 1));
    render(m_renderer);
    Pixel c = center();
    EXPECT_GT(c.r, 150);
    EXPECT_GT(c.g, 150);
    EXPECT_GT(c.b, 150);
    // The box does not reach the corner, which must keep the black background.
    Pixel corner = pixel(2, 2);
    EXPECT_EQ(corner.r + corner.g + corner.b, 0);
    EXPECT_STREQ(m_renderer->getName(), GetParam().name);
}

TEST_P(RendererDrawTest, BoxWithoutLightStaysDark)
{
    addBox(KVector3(0, 0, 0), KVector3(2, 2, 2), m_whiteTexture);
    // The blue background tells a black box from a missing one: with no box the centre would sum
    // to about 255, far over the limit of 30.
    render(m_renderer, KVector3(0, 0, 1));
    Pixel c = center();
    EXPECT_LT(c.r + c.g + c.b, 30) << "no light, no emission: the box is black over the blue background";
}

TEST_P(RendererDrawTest, RedLightTintsTheBox)
{
    addBox(KVector3(0, 0, 0), KVector3(2, 2, 2), m_whiteTexture);
    addLight(KVector3(0, 0, 5), KVector3(1, 0, 0));
    render(m_renderer);
    Pixel c = center();
    EXPECT_GT(c.r, 150);
    EXPECT_LT(c.g, 20);
    EXPECT_LT(c.b, 20);
}

TEST_P(RendererDrawTest, TextureColourModulatesTheLight)
{
    // The white light multiplied by a green texel leaves only green; a texture that was ignored
    // would give white.
    addBox(KVector3(0, 0, 0), KVector3(2, 2, 2), makeTexture(0, 255, 0, 3));
    addLight(KVector3(0, 0, 5), KVector3(1, 1, 1));
    render(m_renderer);
    Pixel c = center();
    EXPECT_LT(c.r, 20);
    EXPECT_GT(c.g, 150);
    EXPECT_LT(c.b, 20);
}

TEST_P(RendererDrawTest, TransparentMaterialBlendsOverWhatIsBehind)
{
    KMaterial* back = nullptr;
    KMaterial* front = nullptr;
    // The back box spans z -1 to 1 and the front one 2 to 4, so they never touch and the order
    // from the camera is clear.
    addBox(KVector3(0, 0, 0), KVector3(3, 3, 1), nullptr, &back);
    back->setDiffuse(KVector3(0, 1, 0));
    addBox(KVector3(0, 0, 3), KVector3(1, 1, 1), nullptr, &front);
    front->setDiffuse(KVector3(1, 0, 0));
    front->setBlendMode(K_BLEND_ALPHA);
    // At half opacity the centre mixes about half of the lit red with half of the green behind it,
    // so the limits below are lower than for an opaque box.
    front->setOpacity(0.5f);
    addLight(KVector3(0, 0, 6), KVector3(1, 1, 1));
    render(m_renderer);
    Pixel c = center();
    EXPECT_GT(c.r, 60) << "the red front box is drawn";
    EXPECT_GT(c.g, 40) << "the green box shows through";
    // 15 rows below the centre, outside the small front box but still on the larger back one.
    Pixel side = pixel(32, 17);
    EXPECT_LT(side.r, 20) << "beside the front box only the green one";
    EXPECT_GT(side.g, 60);
}

TEST_P(RendererDrawTest, OpacityZeroDrawsNothing)
{
    KMaterial* material = nullptr;
    addBox(KVector3(0, 0, 0), KVector3(2, 2, 2), m_whiteTexture, &material);
    // The blend mode is left at its default, so opacity alone has to suppress the box. Drawn, it
    // would be lit white and raise red above 0.
    material->setOpacity(0.0f);
    addLight(KVector3(0, 0, 5), KVector3(1, 1, 1));
    render(m_renderer, KVector3(0, 0, 1));
    Pixel c = center();
    EXPECT_EQ(c.r, 0);
    EXPECT_GT(c.b, 250);
}

// Fog: the box top lies 9 units away, fog runs from 6.05 to the far plane at 11.05, so the box
// keeps about 40% of its own colour. Blend modes fog with black (additive, screen) or white
// (multiply) instead of the camera's colour, which is restored after the display.
struct FogCase
{
    K_BLEND_MODES blend;
    // The colour render() clears to. Black under an additive material and white under a
    // multiplying one leave the material's own fogged colour unchanged, so the pixel shows the fog
    // directly.
    KVector3 framebuffer;
};

TEST_P(RendererDrawTest, FogTakesTheClearColourOrTheBlendModesColour)
{
    const FogCase cases[] = {
        {K_BLEND_NONE, KVector3(0, 0, 0)},
        {K_BLEND_ADD, KVector3(0, 0, 0)},
        {K_BLEND_MULTIPLY, KVector3(1, 1, 1)},
    };
    for (const FogCase& fogCase : cases)
    {
        SCOPED_TRACE(fogCase.blend);
        // Each case gets a fresh scene, so boxes of earlier cases are not drawn. The old camera
        // goes with the old scene, so m_camera must be set again before use.
        m_scene = std::make_unique<KScene>();
        m_camera = m_scene->addNewCamera();
        m_camera->setPosition(KVector3(0, 0, 10));
        m_camera->setClippingFar(11.05f);
        m_camera->enableFog(true);
        // Fog starts at 11.05 - 5 = 6.05. The near face at z = 1 is 9 units away and keeps (11.05
        // - 9) / 5 = 0.41 of its colour.
        m_camera->setFogDistance(5.0f);
        m_camera->setClearColor(KVector3(0, 0, 1));
        KMaterial* material = nullptr;
        addBox(KVector3(0, 0, 0), KVector3(2, 2, 1), nullptr, &material);
        // White emission replaces lighting, so the colour before fog is exactly 1 in each channel.
        material->setEmit(KVector3(1, 1, 1));
        material->setBlendMode(fogCase.blend);
        render(m_renderer, fogCase.framebuffer);
        Pixel c = center();
        switch (fogCase.blend)
        {
        case K_BLEND_NONE:
            // Blue fog fills up what the white loses: blue is 0.41 + 0.59 = 1, about 255, while
            // red keeps only 0.41, about 105.
            EXPECT_GT(c.b, 230);
            EXPECT_GT(c.r, 40);
            EXPECT_LT(c.r, 170);
            break;
        case K_BLEND_ADD:
            // Black fog dims all channels alike to about 105, so red and blue must match; the
            // camera's blue would push them apart.
            EXPECT_NEAR(c.r, c.b, 12) << "black fog adds no blue";
            EXPECT_GT(c.r, 40);
            EXPECT_LT(c.r, 170);
            break;
        default:
            EXPECT_GT(c.r, 230) << "white fog leaves a multiply material white";
            EXPECT_GT(c.g, 230);
            break;
        }
        KVector3 fogColor;
        m_context->getFogColor(&fogColor);
        EXPECT_EQ(fogColor, KVector3(0, 0, 1));
    }
}

TEST_P(RendererDrawTest, TextGlyphAppearsWhereTheTextIs)
{
    // A glyph of size 2 starting at -1 runs to 1 on both axes, so it covers the centre.
    addText(KVector3(-1, -1, 3), KVector4(1, 0, 0, 1));
    render(m_renderer);
    Pixel c = center();
    EXPECT_GT(c.r, 200);
    EXPECT_LT(c.g, 30);
    Pixel corner = pixel(2, 2);
    EXPECT_EQ(corner.r, 0);
}

// Glyphs outside the camera's view are skipped, and so is the rest of a line past the view's
// right edge; the glyphs in view on both lines of a 2,000-glyph text still show, edge to edge.
TEST_P(RendererDrawTest, LongTextShowsEveryGlyphInViewOnEachLine)
{
    // 1000 glyphs of width 2 run from -1001 to 999, so both ends of each line lie far outside the
    // view and its middle crosses the whole image.
    KOText* text = addText(KVector3(-1001, -1, 3), KVector4(1, 0, 0, 1));
    text->setText((std::string(1000, 'A') + "\n" + std::string(1000, 'A')).c_str());
    render(m_renderer);
    // Columns at both edges of the view and in the middle: a glyph skipped too eagerly at an edge,
    // or a gap between neighbours, would leave one of them black.
    for (int x : {0, 1, 31, 32, 62, 63})
    {
        SCOPED_TRACE(x);
        EXPECT_GT(pixel(x, 32).r, 200) << "first line";
        // Rows count from the bottom, so the second line is expected above the first, and row 2,
        // below both, stays empty.
        EXPECT_GT(pixel(x, 50).r, 200) << "second line";
        EXPECT_EQ(pixel(x, 2).r, 0);
    }
}

TEST_P(RendererDrawTest, TextInTheTransparentPassLeavesLaterBlendsIntact)
{
    // The text is farther than the transparent box, so it is drawn first in the transparent
    // pass; the box after it must still blend without writing depth, and lit.
    KMaterial* back = nullptr;
    KMaterial* front = nullptr;
    addBox(KVector3(0, 0, -2), KVector3(3, 3, 1), nullptr, &back);
    back->setDiffuse(KVector3(0, 1, 0));
    // Depth order from the camera is front box at z = 3, text at 0, back box at -2. The blue text
    // covers the green box at the centre, so the blend there is red over blue.
    addText(KVector3(-1, -1, 0), KVector4(0, 0, 1, 1));
    addBox(KVector3(0, 0, 3), KVector3(1, 1, 1), nullptr, &front);
    front->setDiffuse(KVector3(1, 0, 0));
    front->setBlendMode(K_BLEND_ALPHA);
    front->setOpacity(0.5f);
    addLight(KVector3(0, 0, 6), KVector3(1, 1, 1));
    render(m_renderer);
    Pixel c = center();
    EXPECT_GT(c.r, 60) << "front box lit after the text";
    EXPECT_GT(c.b, 60) << "blue text shows through";
}

TEST_P(RendererDrawTest, FiveLightsUseOnlyFourGlLights)
{
    addBox(KVector3(0, 0, 0), KVector3(2, 2, 2), m_whiteTexture);
    // Five weak lights from x = -2 to 2. Four of them add up to at most 0.8 per channel, hence the
    // lower limit for the centre.
    for (int i = 0; i < 5; ++i)
        addLight(KVector3((float)i - 2.0f, 0, 5), KVector3(0.2f, 0.2f, 0.2f));
    render(m_renderer);
    for (unsigned int j = 0; j < 4; ++j)
    {
        KVector4 diffuse;
        m_context->getLightDiffuse(j, &diffuse);
        EXPECT_GT(diffuse.w, 0.0f) << "light slot " << j;
    }
    // GL counts lights from 0, so GL_LIGHT4 is the fifth and must stay off.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT4));
    EXPECT_GT(center().r, 60);
}

TEST_P(RendererDrawTest, RgbaTexturePassLeavesAlphaTestOffAfterTheDisplay)
{
    // The fourth component makes this a texture with alpha; its value of 255 reads as 1.0.
    addBox(KVector3(0, 0, 0), KVector3(2, 2, 2), makeTexture(255, 255, 255, 4));
    addLight(KVector3(0, 0, 5), KVector3(1, 1, 1));
    render(m_renderer);
    EXPECT_GT(center().r, 150) << "opaque texels pass the 0.5 alpha test";
    // State left enabled here would carry over into whatever is drawn next in the same context.
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

// The last argument names each instance after its renderer instead of by index. GoogleTest accepts
// only letters, digits and underscores there, so a new case needs such a name.
INSTANTIATE_TEST_SUITE_P(Renderers, RendererDrawTest,
                         ::testing::Values(RendererCase{"FixedRenderer", createFixedRenderer},
                                           RendererCase{"StandardRenderer", createStandardRenderer}),
                         [](const ::testing::TestParamInfo<RendererCase>& info) { return std::string(info.param.name); });

} // namespace
