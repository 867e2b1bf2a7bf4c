// KGLContext on a real GL context (Mesa under Xvfb): each engine code is passed through the
// context and the resulting GL state is read back with glGet*, so the tables below check the
// mappings themselves, not a copy of them.
#include "GlTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "KGLContext.h"
#include "KImage.h"
#include "KMatrix4x4.h"
#include "KVector3.h"
#include "KVector4.h"

namespace {

// One window and one context serve the whole suite, so GL state and the context's cached values
// carry over from test to test. A test therefore sets up what it relies on and puts back what
// others expect, such as back-face culling or the modelview matrix mode. SetUp and TearDown
// bracket each test with a GL error check.
class GLContextTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The drawing test at the end counts on this 64 by 64 pixel size.
        s_window = new GlTestWindow(64);
        if (!s_window->open())
            return;
        // Created after the window has opened, because GL calls need a current GL context. If
        // opening fails, s_context stays null, which is the signal SetUp uses to skip.
        s_context = new KGLContext();
    }

    static void TearDownTestSuite()
    {
        // The context goes before the window it draws to. After a failed open this deletes a null
        // pointer, which does nothing, while the window object still has to be freed.
        delete s_context;
        s_context = nullptr;
        if (s_window)
            s_window->hide();
        delete s_window;
        s_window = nullptr;
        // Gives FLTK up to about 10 ms to process events still pending after the window was
        // hidden.
        Fl::wait(0.01);
    }

    void SetUp() override
    {
        // The skip returns from SetUp, and the test body is then not run.
        if (!s_context)
            GTEST_SKIP() << "no GL window: run under xvfb-run";
        // GL calls act on the current context, so it is selected again before each test.
        s_window->make_current();
        // glGetError returns one recorded error per call, so the loop drains them. An error left
        // from earlier would otherwise be blamed on this test.
        while (glGetError() != GL_NO_ERROR) {}
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped, so the null check keeps glGetError
        // from running without a window. A GL error raised in a test and not read there makes that
        // test fail here.
        if (s_context)
            EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }

    static GLint getInt(GLenum name)
    {
        // If GL rejects the name, the value stays 0 and the error is reported by TearDown.
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    KGLContext& gl() { return *s_context; }

    static GlTestWindow* s_window;
    static KGLContext* s_context;
};

GlTestWindow* GLContextTest::s_window = nullptr;
KGLContext* GLContextTest::s_context = nullptr;

// These values have to be read before other tests change them. FogIsSentAndCached, for example,
// leaves a fog red of 0.25 in the cache, while 0 is expected here, so this test stands first and
// relies on tests running in the order they are defined.
TEST_F(GLContextTest, ConstructionSetsTheInitialState)
{
    // Fatal on null, because the text is compared as a string next.
    ASSERT_NE(gl().getVersionText(), nullptr);
    EXPECT_STREQ(gl().getVersionText(), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(getInt(GL_CULL_FACE_MODE), GL_BACK);
    // GL itself starts with GL_LESS, GL_EXP fog and alignments of 4, so these values show that the
    // constructor really set them.
    EXPECT_EQ(getInt(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(getInt(GL_FOG_MODE), GL_LINEAR);
    EXPECT_EQ(getInt(GL_FOG_HINT), GL_NICEST);
    // With an alignment of 1, rows are taken as tightly packed. At GL's default of 4, a row whose
    // byte length is not a multiple of 4 would be read with padding.
    EXPECT_EQ(getInt(GL_UNPACK_ALIGNMENT), 1);
    EXPECT_EQ(getInt(GL_PACK_ALIGNMENT), 1);
    EXPECT_EQ(getInt(GL_STENCIL_CLEAR_VALUE), 0);
    // Starts at 99, and the fog colour below at 5, so that a getter that writes nothing is
    // noticed.
    unsigned int framebuffer = 99;
    gl().getCurrentFramebuffer(&framebuffer);
    EXPECT_EQ(framebuffer, 0u);
    KVector3 fog(5.0f);
    gl().getFogColor(&fog);
    EXPECT_EQ(fog.x, 0.0f);
}

TEST_F(GLContextTest, ClearActsOnlyOnTheSevenExactCombinations)
{
    // Bit 2 stands for colour, 4 for depth and 8 for stencil. The value must match a combination
    // exactly: 6 clears colour and depth, but 3 clears nothing although it contains the colour
    // bit, and neither does 15.
    struct Case { int flags; bool color, depth, stencil; };
    const Case cases[] = {
        {0, false, false, false}, {1, false, false, false}, {2, true, false, false}, {3, false, false, false},
        {4, false, true, false},  {6, true, true, false},   {8, false, false, true}, {10, true, false, true},
        {12, false, true, true},  {14, true, true, true},   {15, false, false, false}, {16, false, false, false},
    };
    // The scissor test and the write masks also limit glClear, so they are opened first. Otherwise
    // a buffer could stay unchanged for reasons unrelated to the flags.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Each case starts from black, depth 1.0 and stencil 0, written with plain GL calls. The
        // clear values are then changed to red, 0.5 and 7, so a buffer shows the new value exactly
        // when the call under test cleared it.
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

        gl().setClearColor(KVector4(1.0f, 0.0f, 0.0f, 1.0f));
        glClearDepth(0.5);
        glClearStencil(7);
        gl().clear(static_cast<K_BUFFER_FLAGS>(c.flags));

        unsigned char rgb[3] = {};
        float depth = 0.0f;
        unsigned char stencil = 0;
        glReadPixels(10, 10, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        glReadPixels(10, 10, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
        // Comparing two booleans checks both directions: a buffer that should have been cleared,
        // and one that should have been left alone.
        EXPECT_EQ(rgb[0] == 255, c.color);
        // The tolerance covers the rounding of 0.5 in a fixed-point depth buffer.
        EXPECT_EQ(std::fabs(depth - 0.5f) < 0.01f, c.depth);
        EXPECT_EQ(stencil == 7, c.stencil);
    }
    // Puts back GL's own clear values; the construction test also expects a stencil clear value of
    // 0.
    glClearDepth(1.0);
    glClearStencil(0);
}

TEST_F(GLContextTest, BlendModesMapToBlendFunctions)
{
    struct Case { int mode; GLenum source, destination; };
    // A marker factor that no mapped mode produces. Set for source and destination before each
    // case, it is still there afterwards if the call changed nothing, as for modes 3 and 9.
    const GLenum keep = GL_DST_COLOR;
    const Case cases[] = {
        {0, GL_ONE, GL_ZERO}, {1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, {2, GL_ONE, GL_ONE},
        {3, keep, keep}, {4, GL_ONE, GL_ONE_MINUS_SRC_COLOR}, {5, GL_ZERO, GL_SRC_COLOR}, {9, keep, keep},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        glBlendFunc(keep, keep);
        gl().setBlendMode(static_cast<K_BLEND_MODES>(c.mode));
        EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), (GLint)c.source);
        EXPECT_EQ(getInt(GL_BLEND_DST_RGB), (GLint)c.destination);
    }
    gl().enableBlending();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    gl().disableBlending();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GLContextTest, DepthFunctionsKeepTheCurrentOneForNoneAndUnknown)
{
    // The index is the engine code. Code 8 lies past the table and must leave the function set
    // just before the call.
    const GLenum expected[] = {GL_NEVER, GL_ALWAYS, GL_LESS, GL_GREATER, GL_EQUAL, GL_LEQUAL, GL_GEQUAL, GL_NOTEQUAL};
    for (int mode = 0; mode <= 8; mode++)
    {
        SCOPED_TRACE(mode);
        glDepthFunc(GL_NEVER);
        gl().setDepthFunc(static_cast<K_DEPTH_FUNCS>(mode));
        EXPECT_EQ(getInt(GL_DEPTH_FUNC), (GLint)(mode < 8 ? expected[mode] : GL_NEVER));
    }
    // Returns to the function the context sets at construction.
    glDepthFunc(GL_LEQUAL);
}

TEST_F(GLContextTest, StencilFunctionsAndOperations)
{
    // Unlike the depth functions, an unknown code does not keep the current function: 8 falls back
    // to GL_ALWAYS, the same as 0.
    const GLenum functions[] = {GL_ALWAYS, GL_NEVER, GL_EQUAL, GL_NOTEQUAL, GL_LESS, GL_LEQUAL, GL_GREATER, GL_GEQUAL,
                                GL_ALWAYS};
    for (int func = 0; func <= 8; func++)
    {
        SCOPED_TRACE(func);
        // Reference 0 and mask 0 differ from the expected 3 and 0xFF, so both must come from the
        // call.
        glStencilFunc(GL_NEVER, 0, 0);
        gl().setStencilFunc(static_cast<K_STENCIL_FUNCS>(func), 3);
        EXPECT_EQ(getInt(GL_STENCIL_FUNC), (GLint)functions[func]);
        EXPECT_EQ(getInt(GL_STENCIL_REF), 3);
        // Only the low eight bits are compared, since GL may report a mask with more bits set than
        // the stencil buffer has.
        EXPECT_EQ(getInt(GL_STENCIL_VALUE_MASK) & 0xFF, 0xFF);
    }

    // One operation code sets both the depth-fail and the depth-pass action, while the
    // stencil-fail action is GL_KEEP in every case. The unknown code 5 gives GL_KEEP rather than
    // the previous operation.
    const GLenum operations[] = {GL_KEEP, GL_INVERT, GL_DECR, GL_INCR, GL_REPLACE, GL_KEEP};
    for (int op = 0; op <= 5; op++)
    {
        SCOPED_TRACE(op);
        // GL_ZERO is not in the table, so a value left unset would show up.
        glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
        gl().setStencilOp(static_cast<K_STENCIL_OPS>(op));
        EXPECT_EQ(getInt(GL_STENCIL_FAIL), GL_KEEP);
        EXPECT_EQ(getInt(GL_STENCIL_PASS_DEPTH_FAIL), (GLint)operations[op]);
        EXPECT_EQ(getInt(GL_STENCIL_PASS_DEPTH_PASS), (GLint)operations[op]);
    }
}

TEST_F(GLContextTest, CullAndMatrixModesKeepTheCurrentOneForOtherValues)
{
    const GLenum cull[] = {GL_FRONT_AND_BACK, GL_FRONT, GL_BACK, GL_FRONT_AND_BACK, GL_FRONT_AND_BACK};
    for (int mode = 0; mode <= 4; mode++)
    {
        // The starting value is chosen so that a change is visible. Mode 3 must produce
        // GL_FRONT_AND_BACK and so starts from GL_BACK; modes 0 and 4 must change nothing and so
        // keep the GL_FRONT_AND_BACK set here.
        glCullFace(mode == 3 ? GL_BACK : GL_FRONT_AND_BACK);
        gl().setCullMode(static_cast<K_CULL_MODES>(mode));
        EXPECT_EQ(getInt(GL_CULL_FACE_MODE), (GLint)cull[mode]) << mode;
    }
    glCullFace(GL_BACK);

    const GLenum matrix[] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
    for (int mode = 0; mode < 3; mode++)
    {
        gl().setMatrixMode(static_cast<K_MATRIX_MODES>(mode));
        EXPECT_EQ(getInt(GL_MATRIX_MODE), (GLint)matrix[mode]) << mode;
    }
    // The loop ended on GL_TEXTURE, so still reading GL_TEXTURE shows that the unknown value 7 was
    // ignored.
    gl().setMatrixMode(static_cast<K_MATRIX_MODES>(7));
    EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_TEXTURE);
    // Later matrix calls would otherwise act on the texture matrix.
    gl().setMatrixMode(K_MATRIX_MODELVIEW);
}

TEST_F(GLContextTest, TextureFiltersWrapsAndCombineModes)
{
    unsigned int texture = 0;
    gl().createTexture(&texture);
    ASSERT_NE(texture, 0u);
    // Binding to unit 1 must switch both the server-side and the client-side active unit; the
    // latter selects which texture coordinate array is addressed.
    gl().bindTexture(texture, 1);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(getInt(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), (GLint)texture);

    // Minification filters by engine code; the unknown code 6 falls back to GL_NEAREST.
    const GLenum filters[] = {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR,
                              GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST};
    for (int mode = 0; mode <= 6; mode++)
    {
        SCOPED_TRACE(mode);
        // GL accepts just the two filters without mipmaps for magnification, so this argument
        // switches between those while the minification filter runs through all codes.
        K_TEX_FILTER_MODES mag = mode == 3 ? K_TEX_FILTER_LINEAR : K_TEX_FILTER_NEAREST;
        gl().setTextureFilters(static_cast<K_TEX_FILTER_MODES>(mode), mag);
        GLint minFilter = 0, magFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(minFilter, (GLint)filters[mode]);
        EXPECT_EQ(magFilter, mode == 3 ? GL_LINEAR : GL_NEAREST);
    }

    // The unknown code 2 falls back to GL_REPEAT.
    const GLint wraps[] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_REPEAT};
    for (int wrap = 0; wrap <= 2; wrap++)
    {
        gl().setTextureWrapS(static_cast<K_WRAP_MODES>(wrap));
        gl().setTextureWrapT(static_cast<K_WRAP_MODES>(wrap));
        GLint s = 0, t = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        EXPECT_EQ(s, wraps[wrap]) << wrap;
        EXPECT_EQ(t, wraps[wrap]) << wrap;
    }

    struct Combine { int mode; GLint function; };
    // The unknown mode 5 keeps the combine function set before the call, here GL_INTERPOLATE, yet
    // the environment mode still becomes GL_COMBINE.
    const Combine combines[] = {{0, GL_REPLACE}, {1, GL_MODULATE}, {2, GL_INTERPOLATE}, {3, GL_ADD},
                                {4, GL_SUBTRACT}, {5, GL_INTERPOLATE}};
    for (const Combine& c : combines)
    {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
        gl().setTextureCombineMode(static_cast<K_TEX_COMBINE_MODES>(c.mode));
        GLint envMode = 0, function = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &function);
        EXPECT_EQ(envMode, GL_COMBINE) << c.mode;
        EXPECT_EQ(function, c.function) << c.mode;
    }
    // The texture environment belongs to the active unit, which is still unit 1. It has to be
    // restored before the next call selects unit 0.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl().bindTexture(0, 0);
    gl().deleteTexture(texture);
}

TEST_F(GLContextTest, LightCacheIgnoresIndexEightAndScalesTheSpotExponent)
{
    // GL transforms light positions and spot directions by the modelview matrix current when they
    // are set. The identity keeps them as given.
    gl().setMatrixMode(K_MATRIX_MODELVIEW);
    gl().loadIdentity();
    // The engine's exponent is scaled by 128, the largest value GL accepts: 0.5 becomes 64. The
    // getter returns the scaled 64 as well, not the 0.5 passed in.
    gl().setLightSpotExponent(2, 0.5f);
    float exponent = 0.0f;
    gl().getLightSpotExponent(2, &exponent);
    EXPECT_FLOAT_EQ(exponent, 64.0f);
    GLfloat sent = 0.0f;
    glGetLightfv(GL_LIGHT2, GL_SPOT_EXPONENT, &sent);
    EXPECT_FLOAT_EQ(sent, 64.0f);

    gl().setLightDiffuse(3, KVector4(0.1f, 0.2f, 0.3f, 0.4f));
    gl().setLightSpecular(3, KVector4(0.5f, 0.6f, 0.7f, 0.8f));
    gl().setLightAmbient(3, KVector4(0.9f, 0.8f, 0.7f, 1.0f));
    gl().setLightPosition(3, KVector4(1.0f, 2.0f, 3.0f, 1.0f));
    gl().setLightAttenuation(3, 1.0f, 0.25f, 0.125f);
    gl().setLightSpotDirection(3, KVector3(0.0f, 0.0f, -1.0f));
    gl().setLightSpotAngle(3, 45.0f);
    KVector4 diffuse, specular, ambient, position;
    KVector3 direction;
    float constant = 0, linear = 0, quadratic = 0, angle = 0;
    gl().getLightDiffuse(3, &diffuse);
    gl().getLightSpecular(3, &specular);
    gl().getLightAmbient(3, &ambient);
    gl().getLightPosition(3, &position);
    gl().getLightAttenuation(3, &constant, &linear, &quadratic);
    gl().getLightSpotDirection(3, &direction);
    gl().getLightSpotAngle(3, &angle);
    // The getters are checked first, then some of the same values are read from GL, so that both
    // the cache and the state sent are covered.
    EXPECT_FLOAT_EQ(diffuse.y, 0.2f);
    EXPECT_FLOAT_EQ(specular.w, 0.8f);
    EXPECT_FLOAT_EQ(ambient.x, 0.9f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    EXPECT_FLOAT_EQ(linear, 0.25f);
    EXPECT_FLOAT_EQ(quadratic, 0.125f);
    EXPECT_FLOAT_EQ(direction.z, -1.0f);
    EXPECT_FLOAT_EQ(angle, 45.0f);
    GLfloat glValues[4] = {};
    glGetLightfv(GL_LIGHT3, GL_DIFFUSE, glValues);
    EXPECT_FLOAT_EQ(glValues[2], 0.3f);
    // A scalar parameter fills just the first element of the array; the others keep the diffuse
    // values read before.
    glGetLightfv(GL_LIGHT3, GL_SPOT_CUTOFF, glValues);
    EXPECT_FLOAT_EQ(glValues[0], 45.0f);
    glGetLightfv(GL_LIGHT3, GL_QUADRATIC_ATTENUATION, glValues);
    EXPECT_FLOAT_EQ(glValues[0], 0.125f);

    // Index 8 is outside the cache: nothing changes and out arguments stay as they were.
    GLfloat before[4] = {};
    // Light 7 is the last valid index, so it is compared before and after to show that index 8
    // does not alter its neighbour.
    glGetLightfv(GL_LIGHT7, GL_DIFFUSE, before);
    gl().setLightDiffuse(8, KVector4(1.0f, 1.0f, 1.0f, 1.0f));
    gl().setLightSpotExponent(8, 1.0f);
    GLfloat after[4] = {};
    glGetLightfv(GL_LIGHT7, GL_DIFFUSE, after);
    EXPECT_EQ(after[0], before[0]);
    // The value -7 marks out arguments that must not be written.
    KVector4 untouched(-7.0f);
    float untouchedExponent = -7.0f, c8 = -7.0f;
    gl().getLightDiffuse(8, &untouched);
    gl().getLightSpotExponent(8, &untouchedExponent);
    // The null pointers are harmless here because an index outside the cache returns before any
    // out argument is written.
    gl().getLightAttenuation(8, &c8, nullptr, nullptr);
    EXPECT_EQ(untouched.x, -7.0f);
    EXPECT_EQ(untouchedExponent, -7.0f);
    EXPECT_EQ(c8, -7.0f);

    gl().enableLight(5);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT5));
    gl().disableLight(5);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT5));
}

TEST_F(GLContextTest, FogIsSentAndCached)
{
    // The context's fog colour has three components, and the alpha sent to GL is 1. The colour and
    // distances are left set when this test ends.
    gl().setFogColor(KVector3(0.25f, 0.5f, 0.75f));
    gl().setFogDistance(10.0f, 200.0f);
    GLfloat color[4] = {};
    glGetFloatv(GL_FOG_COLOR, color);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[3], 1.0f);
    GLfloat start = 0, end = 0;
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    EXPECT_FLOAT_EQ(start, 10.0f);
    EXPECT_FLOAT_EQ(end, 200.0f);

    KVector3 cached;
    float min = 0, max = 0;
    gl().getFogColor(&cached);
    gl().getFogDistance(&min, &max);
    EXPECT_FLOAT_EQ(cached.z, 0.75f);
    EXPECT_FLOAT_EQ(min, 10.0f);
    EXPECT_FLOAT_EQ(max, 200.0f);
}

TEST_F(GLContextTest, PerspectiveMultipliesTheFrustumOntoTheCurrentMatrix)
{
    gl().setMatrixMode(K_MATRIX_PROJECTION);
    gl().loadIdentity();
    gl().setPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    KMatrix4x4 projection;
    gl().getProjectionMatrix(&projection);
    // Entries are in GL's column order. With a 90 degree angle the cotangent of 45 degrees gives 1
    // for entries 0 and 5. For near 1 and far 100, entry 10 is -(100 + 1) / (100 - 1) and entry 14
    // is -2 * 100 * 1 / (100 - 1).
    const float* m = projection.entries;
    EXPECT_NEAR(m[0], 1.0f, 1e-5f);
    EXPECT_NEAR(m[5], 1.0f, 1e-5f);
    EXPECT_NEAR(m[10], -101.0f / 99.0f, 1e-5f);
    EXPECT_NEAR(m[14], -200.0f / 99.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m[11], -1.0f);
    EXPECT_FLOAT_EQ(m[15], 0.0f);
    EXPECT_FLOAT_EQ(m[8], 0.0f);

    // Multiplied, not loaded: a scale on the stack stays in the product.
    gl().loadIdentity();
    gl().scale(KVector3(2.0f, 2.0f, 2.0f));
    // An aspect of 2 gives x and y factors of 0.5 and 1; the scale of 2 doubles them to 1 and 2.
    // Had the matrix been loaded instead, 0.5 and 1 would be read.
    gl().setPerspective(90.0f, 2.0f, 1.0f, 100.0f);
    gl().getProjectionMatrix(&projection);
    EXPECT_NEAR(projection.entries[0], 1.0f, 1e-5f);
    EXPECT_NEAR(projection.entries[5], 2.0f, 1e-5f);
    gl().loadIdentity();
    gl().setMatrixMode(K_MATRIX_MODELVIEW);
}

TEST_F(GLContextTest, FramebufferAttachmentsDrawBuffersAndCompleteness)
{
    unsigned int framebuffer = 0, colors[2] = {}, renderbuffer = 0;
    gl().createFramebuffer(&framebuffer);
    gl().bindFramebuffer(framebuffer);
    unsigned int current = 0;
    gl().getCurrentFramebuffer(&current);
    EXPECT_EQ(current, framebuffer);

    for (unsigned int& color : colors)
    {
        gl().createTexture(&color);
        gl().bindTexture(color, 0);
        // The null pixel pointer reserves 16 by 16 storage without filling it. A texture without
        // storage could not complete the framebuffer.
        gl().setTextureImage(0, 16, 16, K_UBYTE, K_TEX_FORMAT_RGBA, nullptr);
    }
    gl().bindTexture(0, 0);
    gl().attachFramebufferTexture(K_ATTACH_COLOR0, colors[0]);
    gl().attachFramebufferTexture(K_ATTACH_COLOR1, colors[1]);
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    EXPECT_EQ(name, (GLint)colors[1]);

    // A renderbuffer without storage leaves the framebuffer incomplete.
    gl().createRenderbuffer(&renderbuffer);
    gl().bindRenderbuffer(renderbuffer);
    // Format 5 is unknown and allocates nothing. Attaching the renderbuffer then triggers the
    // completeness check, which writes exactly "error" to stderr, without a newline.
    gl().setRenderbufferStorage(static_cast<K_RENDERBUFFER_FORMATS>(5), 16, 16);
    testing::internal::CaptureStderr();
    gl().attachFramebufferRenderbuffer(K_ATTACH_DEPTH, renderbuffer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error");

    // The depth format must provide stencil bits too, because the same renderbuffer is attached
    // below at both the depth and the stencil point.
    gl().setRenderbufferStorage(K_RENDERBUFFER_DEPTH, 16, 16);
    EXPECT_GT([] { GLint v = 0; glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &v); return v; }(), 0);
    EXPECT_GT([] { GLint v = 0; glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_STENCIL_SIZE, &v); return v; }(), 0);
    testing::internal::CaptureStderr();
    gl().attachFramebufferRenderbuffer(K_ATTACH_DEPTH, renderbuffer);
    gl().attachFramebufferRenderbuffer(K_ATTACH_STENCIL, renderbuffer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    EXPECT_EQ(name, (GLint)renderbuffer);

    // Twelve attachments given: only the first eight reach GL (more would be refused whole).
    ASSERT_GE(getInt(GL_MAX_DRAW_BUFFERS), 8);
    // Filled in descending order, from colour 7 at index 0 to colour 0 at index 7, then from
    // colour 7 again to colour 4 at index 11. The reversed order shows that positions are kept. GL
    // also rejects repeated attachments, so passing on the last four would raise an error.
    K_ATTACHMENTS list[12];
    for (int i = 0; i < 12; i++)
        list[i] = static_cast<K_ATTACHMENTS>(K_ATTACH_COLOR7 - (i % 8));
    gl().setDrawBuffers(list, 12);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(getInt(GL_DRAW_BUFFER0 + i), (GLint)(GL_COLOR_ATTACHMENT7 - i)) << i;

    // An empty list turns off both drawing to and reading from colour buffers, as needed for a
    // depth-only target. This state belongs to the bound framebuffer, so the window's own is
    // unaffected.
    gl().setDrawBuffers(nullptr, 0);
    EXPECT_EQ(getInt(GL_DRAW_BUFFER), GL_NONE);
    EXPECT_EQ(getInt(GL_READ_BUFFER), GL_NONE);

    gl().bindFramebuffer(0);
    gl().getCurrentFramebuffer(&current);
    EXPECT_EQ(current, 0u);
    gl().deleteRenderbuffer(renderbuffer);
    gl().deleteTexture(colors[0]);
    gl().deleteTexture(colors[1]);
    gl().deleteFramebuffer(framebuffer);
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
}

TEST_F(GLContextTest, ImageUploadAndReadBack)
{
    KImage image;
    // 4 by 2 pixels with 4 components make 32 bytes. The largest fill value is 31 * 7 = 217, so no
    // byte wraps and all of them differ, which exposes swapped channels or rows.
    ASSERT_TRUE(image.create(K_UBYTE, 4, 2, 4));
    unsigned char* pixels = static_cast<unsigned char*>(image.getData());
    for (size_t i = 0; i < image.getByteSize(); i++)
        pixels[i] = (unsigned char)(i * 7);

    unsigned int texture = 0;
    gl().createTexture(&texture);
    gl().bindTexture(texture, 0);
    // The three flags select mipmaps, linear filtering and compression, in that order.
    gl().uploadImageTexture(&image, false, true, false);
    GLint format = 0, minFilter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR);
    KImage back;
    gl().readTextureImage(0, &back);
    ASSERT_EQ(back.getComponents(), 4u);
    ASSERT_EQ(back.getWidth(), 4u);
    EXPECT_EQ(memcmp(back.getData(), image.getData(), image.getByteSize()), 0);

    // With mipmaps and no filter: nearest sampling and a generated chain.
    gl().uploadImageTexture(&image, true, false, false);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_NEAREST_MIPMAP_NEAREST);
    GLint level1Width = 0;
    // Level 1 of a 4 by 2 image is 2 by 1; without a generated chain its width would be 0.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1Width);
    EXPECT_EQ(level1Width, 2);

    // Compressed RGBA internal format, pixels still given as RGBA.
    gl().uploadImageTexture(&image, false, true, true);
    // An alpha size above 0 shows that the compressed format kept the alpha channel of the
    // four-component image.
    GLint alphaSize = 0;
    GLint compressed = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaSize);
    EXPECT_EQ(compressed, GL_TRUE);
    EXPECT_GT(alphaSize, 0);

    // A one-component image would make GL read past its pixels: nothing is uploaded.
    KImage grey;
    // 64 by 64 with one component is 4096 bytes, while reading it as RGB would take 12288. Its
    // width differs from the 4 already in the texture, so a width of 4 afterwards proves that the
    // upload was refused.
    ASSERT_TRUE(grey.create(K_UBYTE, 64, 64, 1));
    gl().uploadImageTexture(&grey, false, true, false);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 4);

    gl().bindTexture(0, 0);
    gl().deleteTexture(texture);
}

TEST_F(GLContextTest, ShaderErrorsUniformsAndAttributes)
{
    unsigned int broken = 0;
    gl().createFragmentShader(&broken);
    testing::internal::CaptureStderr();
    gl().compileShader(broken, "void main() { this is not glsl; }");
    std::string errors = testing::internal::GetCapturedStderr();
    // rfind with position 0 matches only at the start, so this tests for a prefix. The longer size
    // checked next means that the compiler's own log follows the heading.
    EXPECT_EQ(errors.rfind("ERROR OpenGL : unable to compile shader\n", 0), 0u) << errors;
    EXPECT_GT(errors.size(), strlen("ERROR OpenGL : unable to compile shader\n"));
    gl().deleteShader(broken);

    unsigned int vertex = 0, fragment = 0, program = 0;
    gl().createVertexShader(&vertex);
    gl().createFragmentShader(&fragment);
    testing::internal::CaptureStderr();
    gl().compileShader(vertex, "attribute vec4 Vertex; void main() { gl_Position = Vertex; }");
    gl().compileShader(fragment, "uniform float Level; void main() { gl_FragColor = vec4(Level); }");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    gl().createProgram(&program, vertex, fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);

    // Uniforms are written to the program in use, so it is bound before they are sent.
    gl().bindProgram(program);
    EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), (GLint)program);
    float level = 0.75f;
    gl().sendUniformFloat(program, "Level", &level, 1);
    // A name the program does not have must be passed over without a GL error.
    gl().sendUniformFloat(program, "Missing", &level, 1);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    GLfloat readBack = 0.0f;
    glGetUniformfv(program, glGetUniformLocation(program, "Level"), &readBack);
    EXPECT_FLOAT_EQ(readBack, 0.75f);

    // Starts at 5 so that both results, 0 for the sole attribute and -1 for a missing one, must
    // have been written.
    int location = 5;
    gl().getAttribLocation(program, "Vertex", &location);
    EXPECT_EQ(location, 0);
    gl().getAttribLocation(program, "Missing", &location);
    EXPECT_EQ(location, -1);
    // GL postpones deleting a program while it is in use, so it is unbound first.
    gl().bindProgram(0);
    gl().deleteProgram(program);
    gl().deleteShader(vertex);
    gl().deleteShader(fragment);
}

// Locations are remembered per program; a relink may add, drop or move them, so names looked up
// before it (here: missing ones) must be looked up again.
TEST_F(GLContextTest, RelinkRefreshesRememberedLocations)
{
    unsigned int vertex = 0, fragment = 0, program = 0;
    gl().createVertexShader(&vertex);
    gl().createFragmentShader(&fragment);
    gl().compileShader(vertex, "attribute vec4 Vertex; void main() { gl_Position = Vertex; }");
    gl().compileShader(fragment, "void main() { gl_FragColor = vec4(1.0); }");
    gl().createProgram(&program, vertex, fragment);
    gl().bindProgram(program);
    float level = 0.75f;
    // Neither Level nor Normal exists yet. Asking for them now makes the context remember them as
    // missing, which is the stale state the relink has to discard.
    gl().sendUniformFloat(program, "Level", &level, 1);
    int location = 5;
    gl().getAttribLocation(program, "Normal", &location);
    EXPECT_EQ(location, -1);

    gl().compileShader(vertex, "attribute vec4 Vertex; attribute vec3 Normal; varying vec3 n;"
                               " void main() { n = Normal; gl_Position = Vertex; }");
    // Both Level and the varying fed by Normal contribute to the colour; otherwise the linker
    // could drop them as unused and the lookups below would fail.
    gl().compileShader(fragment, "uniform float Level; varying vec3 n;"
                                 " void main() { gl_FragColor = vec4(Level) + vec4(n, 0.0); }");
    // Recompiling the attached shaders does not change the linked program; the new sources take
    // effect with this link.
    gl().relinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    gl().bindProgram(program);
    // Linking resets uniforms to 0, so reading back 0.75 proves that this call found the new
    // location.
    gl().sendUniformFloat(program, "Level", &level, 1);
    GLfloat readBack = 0.0f;
    glGetUniformfv(program, glGetUniformLocation(program, "Level"), &readBack);
    EXPECT_FLOAT_EQ(readBack, 0.75f);
    gl().getAttribLocation(program, "Normal", &location);
    // The linker is free to choose the location, so it is compared with GL's answer. The next
    // check rules out that both are -1.
    EXPECT_EQ(location, glGetAttribLocation(program, "Normal"));
    EXPECT_GE(location, 0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    gl().bindProgram(0);
    gl().deleteProgram(program);
    gl().deleteShader(vertex);
    gl().deleteShader(fragment);
}

TEST_F(GLContextTest, BuffersQueriesAndDrawing)
{
    unsigned int buffer = 0;
    gl().createBuffer(&buffer);
    gl().bindBuffer(K_VERTEX_BUFFER, buffer);
    EXPECT_EQ(getInt(GL_ARRAY_BUFFER_BINDING), (GLint)buffer);
    // Four corners of three floats each. With identity matrices they span the whole clip volume in
    // x and y and so fill the viewport.
    const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    // Usage 9 is unknown, so nothing is uploaded and the new buffer keeps size 0. Starting size at
    // -1 shows that GL reported it.
    gl().setBufferData(K_VERTEX_BUFFER, quad, sizeof(quad), static_cast<K_BUFFER_USAGES>(9));
    GLint size = -1;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 0);
    gl().setBufferData(K_VERTEX_BUFFER, quad, sizeof(quad), K_BUFFER_STATIC);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &size);
    EXPECT_EQ(size, GL_STATIC_DRAW);

    // A full-window quad drawn in green, counted by an occlusion query.
    gl().setViewport(0, 0, 64, 64);
    gl().setMatrixMode(K_MATRIX_PROJECTION);
    gl().loadIdentity();
    gl().setMatrixMode(K_MATRIX_MODELVIEW);
    gl().loadIdentity();
    // Culling and the depth test are switched off so that neither can remove fragments and lower
    // the sample count.
    gl().disableCullFace();
    gl().disableDepthTest();
    gl().setClearColor(KVector4(0, 0, 0, 1));
    gl().clear(K_COLOR_BUFFER);
    gl().setColor3(KVector3(0.0f, 1.0f, 0.0f));
    gl().enableVertexArray();
    // With a vertex buffer bound, the pointer is an offset into it, so null means its first byte.
    // The buffer must still be bound at this call.
    gl().setVertexPointer(K_FLOAT, 3, nullptr);
    unsigned int query = 0;
    gl().createQuery(&query);
    gl().beginQuery(query);
    gl().drawArrays(K_PRIMITIVE_TRIANGLE_FAN, 0, 4);
    gl().endQuery();
    unsigned int samples = 0;
    gl().getQueryResult(query, &samples);
    // One sample per pixel gives 4096. The two triangles of the fan share a diagonal, and GL's
    // fill rules count each pixel on it once.
    EXPECT_EQ(samples, 64u * 64u);
    unsigned char rgb[3] = {};
    glReadPixels(32, 32, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    EXPECT_EQ(rgb[1], 255);
    EXPECT_EQ(rgb[0], 0);

    gl().disableVertexArray();
    // While a buffer stays bound, later vertex pointers would be taken as offsets into it instead
    // of addresses.
    gl().bindBuffer(K_VERTEX_BUFFER, 0);
    gl().deleteBuffer(buffer);
    gl().deleteQuery(query);
    // Culling and the depth test are on after construction, so they are switched back on for the
    // shared context.
    gl().enableCullFace();
    gl().enableDepthTest();
}

} // namespace
