// Which renderers a GL version gets: the version text's leading integer decides, and a real
// Mesa context forced to GL 1.5 registers only the fixed renderer.
#include "RendererTestScene.h"

#include "ChildProcess.h"

#include "KRendererManager.h"
#include "KRenderers.h"

#include <cstdlib>
#include <cstring>

namespace {

// Text with no leading number, empty text and null all give 0, which the registration test below
// treats like version 1.
TEST(RendererChoice, MajorVersionIsTheLeadingInteger)
{
    const struct
    {
        const char* text;
        int major;
    } cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 4},
        {"2.1 Mesa 22.3.6", 2},
        {"1.5 Mesa 22.3.6", 1},
        {"", 0},
        {"Mesa", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseGLMajorVersion(c.text), c.major) << (c.text ? c.text : "null");
}

TEST(RendererChoice, StandardFirstFromVersionTwoFixedAlways)
{
    // 0 stands for a version text that could not be read, so it has to give the same list as 1; 2
    // is the lowest version with both renderers.
    for (int major : {0, 1, 2, 4})
    {
        SCOPED_TRACE(major);
        KRendererManager manager;
        registerRenderers(&manager, major);
        if (major >= 2)
        {
            // ASSERT stops the test here on a wrong count, so the lookups below never dereference
            // an entry that is not there.
            ASSERT_EQ(manager.getRenderersNumber(), 2u);
            EXPECT_STREQ(manager.getRendererByIndex(0)->getName(), "StandardRenderer");
            EXPECT_STREQ(manager.getRendererByIndex(1)->getName(), "FixedRenderer");
        }
        else
        {
            ASSERT_EQ(manager.getRenderersNumber(), 1u);
            EXPECT_STREQ(manager.getRendererByIndex(0)->getName(), "FixedRenderer");
        }
    }
    // A null manager has to be accepted: the test passes this step simply by returning from the
    // call.
    registerRenderers(nullptr, 4);
}

// Run in a child process with MESA_GL_VERSION_OVERRIDE set (Mesa reads it once per process).
TEST(RendererChoice, RealContextVersion)
{
    // Only the parent test below sets this variable, so in an ordinary run of the whole binary
    // this test skips itself.
    const char* expected = getenv("KORVANE_EXPECT_GL_MAJOR");
    if (!expected)
        GTEST_SKIP() << "run by GlVersionOverrideRegistersOnlyFixed";
    RendererTestWindow window;
    // The window has to be open first, so that a GL context is current when the version text is
    // read.
    ASSERT_TRUE(window.open());
    KGLContext context;
    int major = parseGLMajorVersion(context.getVersionText());
    EXPECT_EQ(major, atoi(expected));
    KRendererManager manager;
    registerRenderers(&manager, major);
    ASSERT_EQ(manager.getRenderersNumber(), 1u);
    EXPECT_STREQ(manager.getRendererByIndex(0)->getName(), "FixedRenderer");
    // Being registered is not enough: the fixed renderer must also be creatable on the old
    // context. The caller owns the new renderer and releases it with destroy().
    KRenderer* renderer = manager.getRendererByIndex(0)->getNewRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->destroy();
    window.hide();
}

TEST(RendererChoice, GlVersionOverrideRegistersOnlyFixed)
{
    if (!Fl::visual(FL_RGB))
        GTEST_SKIP() << "no X display: run under xvfb-run";
    // /proc/self/exe starts this same test binary again, filtered to the one test above. The
    // override goes into the child's environment, so the GL version of this process is not
    // changed.
    ktest::ChildRun child = ktest::runChild("/proc/self/exe", {"--gtest_filter=RendererChoice.RealContextVersion"},
                                            std::string(), 300,
                                            {"MESA_GL_VERSION_OVERRIDE=1.5", "KORVANE_EXPECT_GL_MAJOR=1"});
    EXPECT_EQ(child.status, 0) << "the child's test failed:\n" << child.output;
}

} // namespace
