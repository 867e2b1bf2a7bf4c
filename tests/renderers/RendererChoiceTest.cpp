// Which renderers a GL version gets: the version text's leading integer decides, and a real
// Mesa context forced to GL 1.5 registers only the fixed renderer.
#include "RendererTestScene.h"

#include "KRendererManager.h"
#include "KRenderers.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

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
    for (int major : {0, 1, 2, 4})
    {
        SCOPED_TRACE(major);
        KRendererManager manager;
        registerRenderers(&manager, major);
        if (major >= 2)
        {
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
    registerRenderers(nullptr, 4);
}

// Run in a child process with MESA_GL_VERSION_OVERRIDE set (Mesa reads it once per process).
TEST(RendererChoice, RealContextVersion)
{
    const char* expected = getenv("KORVANE_EXPECT_GL_MAJOR");
    if (!expected)
        GTEST_SKIP() << "run by GlVersionOverrideRegistersOnlyFixed";
    RendererTestWindow window;
    ASSERT_TRUE(window.open());
    KGLContext context;
    int major = parseGLMajorVersion(context.getVersionText());
    EXPECT_EQ(major, atoi(expected));
    KRendererManager manager;
    registerRenderers(&manager, major);
    ASSERT_EQ(manager.getRenderersNumber(), 1u);
    EXPECT_STREQ(manager.getRendererByIndex(0)->getName(), "FixedRenderer");
    KRenderer* renderer = manager.getRendererByIndex(0)->getNewRenderer();
    ASSERT_NE(renderer, nullptr);
    renderer->destroy();
    window.hide();
}

TEST(RendererChoice, GlVersionOverrideRegistersOnlyFixed)
{
    if (!Fl::visual(FL_RGB))
        GTEST_SKIP() << "no X display: run under xvfb-run";
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "MESA_GL_VERSION_OVERRIDE=", 25) != 0)
            variables.push_back(*e);
    variables.push_back("MESA_GL_VERSION_OVERRIDE=1.5");
    variables.push_back("KORVANE_EXPECT_GL_MAJOR=1");
    std::vector<char*> env;
    for (std::string& v : variables)
        env.push_back(&v[0]);
    env.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=RendererChoice.RealContextVersion";
    char* argv[] = {&self[0], &filter[0], nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's test failed (see its output above)";
}

} // namespace
