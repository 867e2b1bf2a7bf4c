// enableRenderToTexture and disableRenderToTexture with a real GL context (Mesa under Xvfb).
#include "GlTestWindow.h"
#include "ScriptWorld.h"

#include <gtest/gtest.h>

#include "KEngine.h"
#include "KGLContext.h"
#include "KOCamera.h"
#include "KTextureRef.h"

TEST(ScriptRenderToTexture, CreatesColourAndDepthTargetsOfTheCamera)
{
    GlTestWindow window;
    if (!window.open())
        GTEST_SKIP() << "no GL display";
    // Declared before the world, so the level frees its textures while GL is still there.
    KGLContext gl;
    ScriptWorld world;
    KEngine::getInstance()->setRenderingContext(&gl);

    EXPECT_EQ(world.run("return enableRenderToTexture(camera, 'target.png', 64, 32)"), "none");
    KTextureRef* color = world.camera->getRenderColorTexture();
    KTextureRef* depth = world.camera->getRenderDepthTexture();
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_STREQ(color->getFilename(), world.dir.file("target.png").c_str());
    EXPECT_STREQ(depth->getFilename(), "Camera");
    EXPECT_NE(color->getTextureId(), 0u);
    EXPECT_NE(depth->getTextureId(), 0u);
    EXPECT_NE(color->getTextureId(), depth->getTextureId());
    EXPECT_EQ(color->getWidth(), 64u);
    EXPECT_EQ(color->getHeight(), 32u);
    EXPECT_EQ(depth->getWidth(), 64u);
    EXPECT_EQ(depth->getHeight(), 32u);
    EXPECT_TRUE(glIsTexture(color->getTextureId()));

    // Not a camera, or a size that makes no texture: nothing.
    world.run("enableRenderToTexture(light, 'x.png', 64, 32)");
    world.run("enableRenderToTexture(camera2, 'y.png', 0, 32)");
    EXPECT_EQ(world.camera2->getRenderColorTexture(), nullptr);

    world.run("disableRenderToTexture(camera)");
    EXPECT_EQ(world.camera->getRenderColorTexture(), nullptr);
    EXPECT_EQ(world.camera->getRenderDepthTexture(), nullptr);
    EXPECT_EQ(depth->getTextureId(), 0u);
}
