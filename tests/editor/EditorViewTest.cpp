// Editor view drawing, checked on the pixels of real frames: each frame is drawn by
// Editor::drawFrame into an off-screen framebuffer of the editor's GL context and read back.
#include "EditorSceneFixture.h"

#include "LineBatch.h"

#include "KOLight.h"
#include "KGLContext.h"
#include "KVector4.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>

namespace
{

// Draws real editor frames into an off-screen framebuffer and judges them by their pixels. SetUp
// builds the framebuffer once the scene fixture has made the editor; frame() then sets the view
// size, draws, and reads the pixels back. count() and differences() reduce those bytes to numbers,
// which the tests hold against loose lower bounds where something must be visible and against zero
// where nothing may be. Frames depend on shared state, namely the scene, the selection, the camera
// and the EditorWindowState singleton, so the order of changes and frames within a test matters.
class EditorViewTest : public EditorSceneTest
{
protected:
    static constexpr int W = 320;
    static constexpr int H = 240;

    void SetUp() override
    {
        EditorSceneTest::SetUp();
        // A skip or fatal assertion in the base SetUp merely returns from that function, so it has
        // to be asked about here before ed is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        KRenderingContext* render = ed->getRenderingContext();
        render->createTexture(&m_color);
        render->bindTexture(m_color, 0);
        render->setTextureFilters(K_TEX_FILTER_NEAREST, K_TEX_FILTER_NEAREST);
        render->setTextureImage(0, W, H, K_UBYTE, K_TEX_FORMAT_RGBA, nullptr);
        render->bindTexture(0, 0);
        render->createRenderbuffer(&m_depth);
        render->bindRenderbuffer(m_depth);
        // One packed buffer holds both depth and stencil, which is why m_depth is attached twice
        // below.
        render->setRenderbufferStorage(K_RENDERBUFFER_DEPTH_STENCIL, W, H);
        render->createFramebuffer(&m_framebuffer);
        render->bindFramebuffer(m_framebuffer);
        render->attachFramebufferTexture(K_ATTACH_COLOR0, m_color);
        render->attachFramebufferRenderbuffer(K_ATTACH_DEPTH, m_depth);
        render->attachFramebufferRenderbuffer(K_ATTACH_STENCIL, m_depth);
        // If this fails, the function returns with the framebuffer still bound; TearDown unbinds
        // and deletes it, as m_framebuffer is already set.
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
        render->bindFramebuffer(0);
        // As bytes this is 46, 82, 115. The fine grid lines share its red value of 46, but their
        // green of 69 is far outside the tolerance of count(), so the two are told apart.
        render->setClearColor(KVector4(0.18f, 0.32f, 0.45f, 1.0f));
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when ed may be null or the
        // framebuffer not yet made.
        if (ed && m_framebuffer)
        {
            KRenderingContext* render = ed->getRenderingContext();
            render->bindFramebuffer(0);
            render->deleteFramebuffer(m_framebuffer);
            render->deleteRenderbuffer(m_depth);
            render->deleteTexture(m_color);
        }
        // Comes last, because the deletions above still go through the rendering context of ed.
        EditorSceneTest::TearDown();
    }

    // One editor frame of W x H pixels, read back as RGBA bytes.
    std::vector<unsigned char> frame()
    {
        EditorWindowState* state = EditorWindowState::getInstance();
        // drawFrame() takes no size, so the view size is set before each frame and must agree with
        // the attachments and the buffer read below.
        state->viewportWidth = W;
        state->viewportHeight = H;
        KRenderingContext* render = ed->getRenderingContext();
        render->bindFramebuffer(m_framebuffer);
        ed->drawFrame();
        std::vector<unsigned char> pixels(W * H * 4);
        // Rows are packed without padding, so pixel (x, y) starts at byte (y * W + x) * 4. OpenGL
        // returns the bottom row first.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        render->bindFramebuffer(0);
        return pixels;
    }

    // Pixels within 3 of the colour (0..1 components) on every channel.
    static int count(const std::vector<unsigned char>& pixels, const KVector3& color)
    {
        // Adding 0.5 rounds to the nearest byte: 0.45 gives 114.75, then 115.25, which is cut to
        // 115.
        const int target[3] = {(int)(color.x * 255.0f + 0.5f), (int)(color.y * 255.0f + 0.5f),
                               (int)(color.z * 255.0f + 0.5f)};
        int n = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            if (std::abs(pixels[i] - target[0]) <= 3 && std::abs(pixels[i + 1] - target[1]) <= 3 &&
                std::abs(pixels[i + 2] - target[2]) <= 3)
                ++n;
        return n;
    }

    // Pixels whose red, green or blue differ at all; alpha is ignored and there is no tolerance.
    // Both frames must have the same size, since b is read at the indexes of a.
    static int differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        int n = 0;
        for (size_t i = 0; i + 3 < a.size(); i += 4)
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])
                ++n;
        return n;
    }

    // Zero means not made yet; TearDown relies on this for the framebuffer.
    unsigned int m_framebuffer = 0;
    unsigned int m_depth = 0;
    unsigned int m_color = 0;
};

const KVector3 GRID_BASE(0.2f, 0.3f, 0.4f);
const KVector3 YELLOW(1.0f, 1.0f, 0.0f);
const KVector3 GREY(0.5f, 0.5f, 0.5f);
const KVector3 WHITE(1.0f, 1.0f, 1.0f);
// The pure axis colours of the gizmo. The grid's own axes are blends such as 112, 54, 71, so they
// are not counted as these.
const KVector3 RED(1.0f, 0.0f, 0.0f);
const KVector3 GREEN(0.0f, 1.0f, 0.0f);
const KVector3 BLUE(0.0f, 0.0f, 1.0f);

TEST_F(EditorViewTest, AnEmptySceneShowsTheGridAndItsAxes)
{
    std::vector<unsigned char> pixels = frame();
    // A quarter of the 76800 pixels, that is 19200.
    EXPECT_GT(count(pixels, KVector3(0.18f, 0.32f, 0.45f)), W * H / 4); // the clear colour
    EXPECT_GT(count(pixels, GRID_BASE * 0.9f), 200);                     // fine lines
    EXPECT_GT(count(pixels, GRID_BASE * 0.8f), 50);                      // major lines
    // Red is 0.2 * 0.7 + 0.3 = 0.44, or byte 112; green 0.21 gives 54 and blue 0.28 gives 71.
    EXPECT_GT(count(pixels, GRID_BASE * 0.7f + KVector3(0.3f, 0.0f, 0.0f)), W / 2); // X axis
    EXPECT_GT(count(pixels, GRID_BASE * 0.7f + KVector3(0.0f, 0.3f, 0.0f)), 40);    // Y axis
    // The X axis is one horizontal line across the view (the camera has no roll).
    int top = H, bottom = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const unsigned char* p = &pixels[(y * W + x) * 4];
            // The X axis colour worked out above, with the same tolerance as count().
            if (std::abs(p[0] - 112) <= 3 && std::abs(p[1] - 54) <= 3 && std::abs(p[2] - 71) <= 3)
            {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    // Without a matching pixel this would be -1 - 240 and still pass; the X axis count above is
    // what proves the line is there.
    EXPECT_LE(bottom - top, 2);
}

TEST_F(EditorViewTest, InactiveEntitiesAreGreyWireframesAndYellowWhenSelected)
{
    KOEntity* entity = addEntity(makeSquare(100.0f), KVector3(0.0f, 0.0f, 10.0f));
    entity->setActive(false);

    std::vector<unsigned char> plain = frame();
    EXPECT_GT(count(plain, GREY), 50);
    EXPECT_EQ(count(plain, YELLOW), 0);

    ed->setSelection({entity});
    std::vector<unsigned char> selected = frame();
    EXPECT_GT(count(selected, YELLOW), 50);
    // Yellow replaces the grey instead of being drawn over part of it.
    EXPECT_EQ(count(selected, GREY), 0);

    // Active but invisible: a white wireframe.
    ed->clearSelection();
    entity->setActive(true);
    entity->setInvisible(true);
    std::vector<unsigned char> invisible = frame();
    EXPECT_GT(count(invisible, WHITE), 50);
    EXPECT_EQ(count(invisible, GREY), 0);
}

TEST_F(EditorViewTest, ASpotOfThirtyDegreesDrawsItsConeAndNinetyDegreesNone)
{
    KOLight* light = scene->addNewLight();
    light->setPosition(KVector3(0.0f, 0.0f, 40.0f));
    light->setRadius(400.0f);
    light->updateMatrix();

    light->setSpotAngle(180.0f);
    std::vector<unsigned char> point = frame();
    light->setSpotAngle(90.0f);
    std::vector<unsigned char> ninety = frame();
    light->setSpotAngle(30.0f);
    std::vector<unsigned char> thirty = frame();

    // Nothing but the angle changes between the frames, so an exact comparison is possible: 90
    // degrees must look the same as 180.
    EXPECT_EQ(differences(point, ninety), 0);
    EXPECT_GT(differences(point, thirty), 60);
    // The light icon itself is drawn in every case.
    EXPECT_GT(count(point, WHITE), 10);
}

TEST_F(EditorViewTest, ASceneWithoutLightsIsLitFromTheCameraUntilThePreviewLightIsOff)
{
    KOEntity* entity = addEntity(makeSquare(200.0f), KVector3(0.0f, 0.0f, 0.0f));
    KSubMesh* sub = entity->getMesh()->getSubMesh(0);
    // The normals all point along +Z, towards the side where the red light is placed later at z =
    // 100.
    KVector3* normals = sub->allocNormals(sub->getVerticesSize());
    for (unsigned int i = 0; i < sub->getVerticesSize(); ++i)
        normals[i] = KVector3(0.0f, 0.0f, 1.0f);
    // Taken before the first frame, so a preview light left behind in the scene by drawing would
    // raise the count.
    unsigned int objects = scene->getObjectsNumber();
    // Sum of red, green and blue at pixel (160, 120), from 0 to 765; the square at the origin is
    // expected there.
    auto centre = [&](const std::vector<unsigned char>& pixels) {
        const unsigned char* p = &pixels[((H / 2) * W + W / 2) * 4];
        return p[0] + p[1] + p[2];
    };
    ASSERT_TRUE(ed->isPreviewLightOn()) << "on by default";
    std::vector<unsigned char> lit = frame();
    EXPECT_EQ(scene->getObjectsNumber(), objects) << "the preview light is never part of the level";
    EXPECT_EQ(scene->getLightsNumber(), 0u);
    ed->setPreviewLight(false);
    std::vector<unsigned char> dark = frame();
    // Switched on again so that the last part shows the scene's light displacing it, not the
    // switch.
    ed->setPreviewLight(true);
    EXPECT_GT(centre(lit), centre(dark) + 100) << "lit " << centre(lit) << " dark " << centre(dark);

    // A scene light of its own replaces the preview light.
    KOLight* light = scene->addNewLight();
    light->setPosition(KVector3(0.0f, 0.0f, 100.0f));
    light->setColor(KVector3(1.0f, 0.0f, 0.0f));
    light->setRadius(1000.0f);
    light->updateMatrix();
    std::vector<unsigned char> red = frame();
    const unsigned char* p = &red[((H / 2) * W + W / 2) * 4];
    EXPECT_GT(p[0], 50);
    // A white light would raise green along with red, so a low green shows that the red light
    // works alone.
    EXPECT_LT(p[1], 10) << "no white preview light on top of the scene's red one";
    (void)entity;
}

struct GizmoCase
{
    TransformMode mode;
    bool selected;
};

TEST_F(EditorViewTest, TheGizmoIsDrawnOnlyForASelection)
{
    KOEntity* entity = addEntity(makeSquare(40.0f), KVector3(0.0f, 0.0f, 0.0f));
    // Each mode runs unselected, then selected. The later unselected rows follow a selected one,
    // so they also show that clearing the selection removes the gizmo.
    const GizmoCase cases[] = {
        {TRANSFORM_TRANSLATE, false}, {TRANSFORM_TRANSLATE, true}, {TRANSFORM_ROTATE, false},
        {TRANSFORM_ROTATE, true},     {TRANSFORM_SCALE, false},    {TRANSFORM_SCALE, true},
    };
    for (const GizmoCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " selected " << c.selected);
        ed->setTransformMode(c.mode);
        if (c.selected)
            ed->setSelection({entity});
        else
            ed->clearSelection();
        std::vector<unsigned char> pixels = frame();
        int red = count(pixels, RED), green = count(pixels, GREEN), blue = count(pixels, BLUE);
        if (c.selected)
        {
            EXPECT_GT(red, 5);
            EXPECT_GT(green, 5);
            EXPECT_GT(blue, 5);
        }
        else
            EXPECT_EQ(red + green + blue, 0);
    }
    // Looking straight down Z hides the Z arrow, and it cannot be grabbed.
    ed->setTransformMode(TRANSFORM_TRANSLATE);
    ed->setSelection({entity});
    KOCamera* camera = ed->getCamera();
    // From here the Z arrow points straight at the camera, while the X arrow is seen from the
    // side.
    camera->setPosition(KVector3(0.0f, 0.0f, 300.0f));
    camera->setEulerRotation(KVector3(0.0f, 0.0f, 0.0f));
    camera->updateMatrix();
    std::vector<unsigned char> down = frame();
    EXPECT_EQ(count(down, BLUE), 0);
    EXPECT_GT(count(down, RED), 5);
    EXPECT_FALSE(ed->getGuiEntity(GUI_Z)->isVisible());
    EXPECT_TRUE(ed->getGuiEntity(GUI_X)->isVisible());
}

TEST_F(EditorViewTest, TheLineBatchDropsVerticesPastItsCapacity)
{
    LineBatch* batch = LineBatch::getInstance();
    batch->begin(K_PRIMITIVE_LINES);
    // Each x holds its index, so the last kept vertex shows whether the ten extra ones were
    // dropped or had overwritten it.
    for (unsigned int i = 0; i < LineBatch::CAPACITY + 10; ++i)
        batch->addVertex(KVector3((float)i, 0.0f, 0.0f));
    EXPECT_EQ(batch->getVerticesNumber(), LineBatch::CAPACITY);
    EXPECT_EQ(batch->getVertices()[LineBatch::CAPACITY - 1].x, (float)(LineBatch::CAPACITY - 1));
    // begin() alone must empty the batch and take the new primitive, since the batch is a shared
    // instance.
    batch->begin(K_PRIMITIVE_LINE_LOOP);
    EXPECT_EQ(batch->getVerticesNumber(), 0u);
    EXPECT_EQ(batch->getPrimitive(), K_PRIMITIVE_LINE_LOOP);
}

}
