// The player drawing a shadowed spot light over a floor: pixels near the plane through the light
// once made the shadow lookup so costly that the first frame took over a minute on llvmpipe.
// Ten frames must finish promptly, the floor must look as it does without the shadow where
// nothing casts one, and dark where the box does.
#include "GameProject.h"
#include "PlayerProcess.h"
#include "TestSupport.h"

#include "KImageLoader.h"

#include "KImage.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using ktest::ChildRun;
using ktest::runChild;

namespace
{
const unsigned int WIDTH = 320, HEIGHT = 240;

// The level of the report: a spot light at (0, -2, 4) turned 60 degrees about x, a camera
// behind and above it looking the same way, a 40 x 40 floor of a 2 x 2 x 2 cube flattened to
// 0.2, and (when withBox) a small box standing on the floor in the light.
void writeShadowGame(const std::string& directory, bool shadow, bool withBox)
{
    GameProject project(directory);
    project.writeBoxMesh("cube.mesh", KVector3(1, 1, 1), KVector3(1, 1, 1), false);
    KOLight* light = project.light();
    light->setPosition(KVector3(0, -2, 4));
    light->setEulerRotation(KVector3(60, 0, 0));
    light->setSpotAngle(45);
    light->castShadow(shadow);
    light->setShadowQuality(512);
    light->setShadowBlur(1.5f);
    light->setRadius(100);
    KOCamera* camera = project.addCamera(KVector3(0, -25, 12));
    camera->setEulerRotation(KVector3(60, 0, 0));
    KOEntity* floor = project.addBox("Floor", "cube.mesh", KVector3(0, 0, 0));
    floor->setScale(KVector3(20, 20, 0.1f));
    if (withBox)
        project.addBox("Box", "cube.mesh", KVector3(0, 1, 1));
    ASSERT_TRUE(project.saveLevel("main.level"));
    ASSERT_TRUE(project.saveProject("game", "main.level"));
}

// Runs ten frames and reads back the last one; false (with the output in failure) when the run
// does not end within its time or the picture cannot be read.
bool renderTenFrames(const std::string& directory, KImage* image, std::string* failure)
{
    // Ten frames take a few seconds even in the sanitizer build; the fault took minutes.
    ChildRun run = runChild(playerPath(),
                            {directory + "/game.kproj", std::to_string(WIDTH), std::to_string(HEIGHT), "0", "1",
                             "--frames", "10", "--screenshot", directory + "/shot.png"},
                            directory, 60);
    *failure = "status " + std::to_string(run.status) + ": " + run.output;
    return run.status == 0 && K_loadImage((directory + "/shot.png").c_str(), image) && image->getComponents() >= 3 &&
           image->getWidth() == WIDTH && image->getHeight() == HEIGHT;
}

int brightness(const KImage& image, unsigned int x, unsigned int y)
{
    const unsigned char* p =
        (const unsigned char*)image.getData() + ((size_t)y * image.getWidth() + x) * image.getComponents();
    return (p[0] + p[1] + p[2]) / 3;
}
}

TEST(PlayerShadowTest, ShadowedSpotLightOverAFloorDrawsTenFramesAndLooksAsWithoutTheShadow)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display: run under xvfb-run";

    // The same level with and without the shadow, then with a box casting one.
    KImage images[3];
    for (int i = 0; i < 3; i++)
    {
        ktest::ScratchDir dir;
        writeShadowGame(dir.path(), i != 0, i == 2);
        std::string failure;
        ASSERT_TRUE(renderTenFrames(dir.path(), &images[i], &failure)) << failure;
    }
    const KImage& plain = images[0];
    const KImage& shadowed = images[1];
    const KImage& boxed = images[2];

    // Where nothing stands between the light and the floor, the shadow changes a pixel only by
    // the shadow term of an unoccluded pixel: 1 outside the shadow map's square, one constant
    // inside it. No lit pixel gets darker or noisy, and the floor outside the spot stays dark.
    std::vector<double> ratios;
    unsigned int dark = 0, litInTheDark = 0;
    for (unsigned int y = 0; y < HEIGHT; y++)
        for (unsigned int x = 0; x < WIDTH; x++)
        {
            int expected = brightness(plain, x, y);
            // Bright enough for a precise ratio, not so bright that the shadow term saturates it.
            if (expected > 40 && expected < 190)
                ratios.push_back((double)brightness(shadowed, x, y) / expected);
            else if (expected < 3)
            {
                dark++;
                if (brightness(shadowed, x, y) >= 3)
                    litInTheDark++;
            }
        }
    ASSERT_GT(ratios.size(), 500u) << "the spot light does not reach the floor";
    EXPECT_GT(dark, WIDTH * HEIGHT / 4);
    EXPECT_EQ(litInTheDark, 0u);
    double inside = *std::max_element(ratios.begin(), ratios.end());
    EXPECT_LT(inside, 1.3);
    unsigned int neither = 0;
    for (double ratio : ratios)
        if (std::abs(ratio - 1.0) > 0.05 && std::abs(ratio - inside) > 0.05)
            neither++;
    EXPECT_EQ(neither, 0u) << "of " << ratios.size() << " lit pixels, the shadow term " << inside << " inside";

    // The box darkens lit floor behind it (seen from the light): pixels lit without the shadow
    // that are now dark, and not the box itself (brighter: the light faces it).
    unsigned int shadowedPixels = 0;
    for (unsigned int y = 0; y < HEIGHT; y++)
        for (unsigned int x = 0; x < WIDTH; x++)
            if (brightness(plain, x, y) > 60 && brightness(boxed, x, y) < brightness(plain, x, y) / 3)
                shadowedPixels++;
    EXPECT_GT(shadowedPixels, 100u) << "the box casts no shadow";
}
