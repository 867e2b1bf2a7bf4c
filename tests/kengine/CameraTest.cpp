// Cameras: projection and unprojection in window coordinates (perspective and orthographic),
// lens edges, viewport offsets, and the frustum's visibility tests on boxes and points.
#include <gtest/gtest.h>

#include <cmath>

#include "KBox3d.h"
#include "KEngine.h"
#include "KFrustum.h"
#include "KOCamera.h"
#include "KOLight.h"
#include "RecordingRenderingContext.h"

namespace {

void expectNear(const KVector3& actual, const KVector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A camera at (0, -10, 0) turned 90 degrees about X: it looks along +Y with +Z up, so world X
// runs right on screen and world Z up.
void placeCamera(KOCamera& camera, bool ortho, int x = 0, int y = 0)
{
    camera.setPosition(KVector3(0.0f, -10.0f, 0.0f));
    camera.setEulerRotation(KVector3(90.0f, 0.0f, 0.0f));
    camera.setFov(60.0f);
    camera.setClippingNear(1.0f);
    camera.setClippingFar(100.0f);
    camera.enableOrtho(ortho);
    camera.updateMatrix();
    camera.setCurrentViewport(x, y, 800, 600);
    camera.updateCurrentMatrices();
}

// Reports a fixed viewport and keeps the matrices loaded in each mode.
class ViewportContext : public enginetest::RecordingRenderingContext
{
public:
    K_MATRIX_MODES mode = K_MATRIX_MODELVIEW;
    KMatrix4x4 projection;
    KMatrix4x4 modelView;
    std::vector<K_MATRIX_MODES> modes;

    void getViewport(int viewport[4]) const override
    {
        viewport[0] = 10;
        viewport[1] = 20;
        viewport[2] = 400;
        viewport[3] = 200;
    }
    void setMatrixMode(K_MATRIX_MODES newMode) override
    {
        mode = newMode;
        modes.push_back(newMode);
    }
    void loadIdentity() override { current().loadIdentity(); }
    void multMatrix(const KMatrix4x4& matrix) override { current() = current() * matrix; }

private:
    KMatrix4x4& current() { return mode == K_MATRIX_PROJECTION ? projection : modelView; }
};

bool isBoxVisible(const KFrustum& frustum, const KBox3d& box)
{
    KVector3 corners[8];
    box.getCorners(corners);
    return frustum.isVolumePointsVisible(corners, 8);
}

} // namespace

class CameraProjectionTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(CameraProjectionTest, ProjectAndUnprojectRoundTrip)
{
    const bool ortho = GetParam();
    for (int viewportX : {0, 100})
    {
        KOCamera camera;
        placeCamera(camera, ortho, viewportX, 50);

        // World points in front of the camera, projected and brought back.
        for (const KVector3& point : {KVector3(0.0f, 0.0f, 0.0f), KVector3(3.0f, 20.0f, -2.0f),
                                      KVector3(-4.0f, 50.0f, 7.0f), KVector3(1.0f, -8.0f, 0.5f)})
        {
            const KVector3 window = camera.getProjectedPoint(point);
            EXPECT_GT(window.z, 0.0f);
            EXPECT_LT(window.z, 1.0f);
            expectNear(camera.getUnProjectedPoint(window), point, 2e-3f);
        }
        // Window points, unprojected and projected back.
        for (const KVector3& window : {KVector3(viewportX + 400.0f, 350.0f, 0.5f),
                                       KVector3(viewportX + 10.0f, 600.0f, 0.0f),
                                       KVector3(viewportX + 799.0f, 51.0f, 0.9f)})
        {
            expectNear(camera.getProjectedPoint(camera.getUnProjectedPoint(window)), window, 2e-2f);
        }
    }
}

TEST_P(CameraProjectionTest, AxisAndLensEdges)
{
    const bool ortho = GetParam();
    KOCamera camera;
    placeCamera(camera, ortho);

    // On the view axis: the centre of the viewport; the clipping planes give depths 0 and 1.
    const KVector3 centre = camera.getProjectedPoint(KVector3(0.0f, 30.0f, 0.0f));
    EXPECT_NEAR(centre.x, 400.0f, 1e-2f);
    EXPECT_NEAR(centre.y, 300.0f, 1e-2f);
    EXPECT_NEAR(camera.getProjectedPoint(KVector3(0.0f, -9.0f, 0.0f)).z, 0.0f, 1e-4f);
    EXPECT_NEAR(camera.getProjectedPoint(KVector3(0.0f, 90.0f, 0.0f)).z, 1.0f, 1e-4f);

    // The top edge of the picture: fov units high (ortho) or fov degrees wide (perspective),
    // at 20 units from the camera.
    const float halfHeight = ortho ? 30.0f : 20.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    const KVector3 top = camera.getProjectedPoint(KVector3(0.0f, 10.0f, halfHeight));
    EXPECT_NEAR(top.x, 400.0f, 1e-2f);
    EXPECT_NEAR(top.y, 600.0f, 1e-2f);
    // World +X is to the right.
    EXPECT_GT(camera.getProjectedPoint(KVector3(1.0f, 10.0f, 0.0f)).x, 400.0f);

    // A scaled camera sees the same picture.
    KOCamera scaled;
    placeCamera(scaled, ortho);
    scaled.setScale(KVector3(3.0f, 3.0f, 3.0f));
    scaled.updateMatrix();
    scaled.updateCurrentMatrices();
    expectNear(scaled.getProjectedPoint(KVector3(2.0f, 10.0f, 1.0f)),
               camera.getProjectedPoint(KVector3(2.0f, 10.0f, 1.0f)), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Lens, CameraProjectionTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Ortho" : "Perspective";
                         });

TEST(CameraTest, FarPointUnderTheMouseGivesThePickingRay)
{
    KOCamera camera;
    placeCamera(camera, false);
    // The centre of the screen at depth 1 lies on the view axis at the far distance.
    expectNear(camera.getUnProjectedPoint(KVector3(400.0f, 300.0f, 1.0f)), KVector3(0.0f, 90.0f, 0.0f), 5e-2f);
}

TEST(CameraTest, EnableLoadsTheMatricesForTheContextsViewport)
{
    ViewportContext context;
    KRenderingContext* previous = KEngine::getInstance()->getRenderingContext();
    KEngine::getInstance()->setRenderingContext(&context);

    KOCamera camera;
    placeCamera(camera, false);
    camera.enable();
    KEngine::getInstance()->setRenderingContext(previous);

    const int* viewport = camera.getCurrentViewport();
    EXPECT_EQ(viewport[0], 10);
    EXPECT_EQ(viewport[1], 20);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(viewport[3], 200);
    EXPECT_EQ(context.projection, *camera.getCurrentProjMatrix());
    EXPECT_EQ(context.modelView, *camera.getCurrentViewMatrix());
    ASSERT_FALSE(context.modes.empty());
    EXPECT_EQ(context.modes.back(), K_MATRIX_MODELVIEW);

    // The 2:1 viewport widens the picture: the right edge at 20 units is 2 × tan(30°) × 20 away.
    const KVector3 right = camera.getProjectedPoint(KVector3(2.0f * 20.0f * std::tan(30.0f * 3.14159265f / 180.0f),
                                                             10.0f, 0.0f));
    EXPECT_NEAR(right.x, 410.0f, 1e-2f);
    EXPECT_NEAR(right.y, 120.0f, 1e-2f);
}

TEST(CameraTest, EmptyViewportUnprojectsToOrigin)
{
    KOCamera camera;
    camera.updateCurrentMatrices();
    expectNear(camera.getUnProjectedPoint(KVector3(1.0f, 2.0f, 0.5f)), KVector3(0.0f, 0.0f, 0.0f), 0.0f);
}

TEST(CameraTest, FrustumVisibilityOfBoxes)
{
    struct Case
    {
        const char* name;
        KBox3d box;
        bool perspectiveVisible;
        bool orthoVisible;
    };
    // Camera at (0, -10, 0) looking along +Y, near 1, far 100. At y = 10 the perspective view
    // reaches about ±15.4 across and ±11.5 up; the ortho view ±40 across and ±30 up.
    const Case cases[] = {
        {"inside", KBox3d(KVector3(-1.0f, 9.0f, -1.0f), KVector3(1.0f, 11.0f, 1.0f)), true, true},
        {"behind", KBox3d(KVector3(-1.0f, -15.0f, -1.0f), KVector3(1.0f, -12.0f, 1.0f)), false, false},
        {"beyond far", KBox3d(KVector3(-1.0f, 95.0f, -1.0f), KVector3(1.0f, 99.0f, 1.0f)), false, false},
        {"left of view", KBox3d(KVector3(-22.0f, 9.0f, -1.0f), KVector3(-20.0f, 11.0f, 1.0f)), false, true},
        {"far left", KBox3d(KVector3(-52.0f, 9.0f, -1.0f), KVector3(-50.0f, 11.0f, 1.0f)), false, false},
        {"across left edge", KBox3d(KVector3(-20.0f, 9.0f, -1.0f), KVector3(-10.0f, 11.0f, 1.0f)), true, true},
        {"above", KBox3d(KVector3(-1.0f, 9.0f, 35.0f), KVector3(1.0f, 11.0f, 36.0f)), false, false},
        {"holds the frustum", KBox3d(KVector3(-500.0f), KVector3(500.0f)), true, true},
    };
    for (bool ortho : {false, true})
    {
        KOCamera camera;
        placeCamera(camera, ortho);
        KFrustum* frustum = camera.getFrustum();
        frustum->makeVolume(&camera);
        for (const Case& c : cases)
        {
            EXPECT_EQ(isBoxVisible(*frustum, c.box), ortho ? c.orthoVisible : c.perspectiveVisible)
                << c.name << (ortho ? " (ortho)" : " (perspective)");
        }
        EXPECT_TRUE(frustum->isPointVisible(KVector3(0.0f, 10.0f, 0.0f)));
        EXPECT_FALSE(frustum->isPointVisible(KVector3(0.0f, -10.5f, 0.0f)));
        EXPECT_FALSE(frustum->isVolumePointsVisible(nullptr, 0));
    }
}

TEST(CameraTest, FrustumCornersLieOnTheClippingPlanes)
{
    KOCamera camera;
    placeCamera(camera, false);
    KFrustum frustum;
    frustum.makeVolume(&camera);
    // Near corners at y = -9, far ones at y = 90; corner 7 is the far top right.
    EXPECT_NEAR(frustum.getCorner(0)->y, -9.0f, 1e-3f);
    EXPECT_NEAR(frustum.getCorner(7)->y, 90.0f, 1e-2f);
    EXPECT_GT(frustum.getCorner(7)->x, 0.0f);
    EXPECT_GT(frustum.getCorner(7)->z, 0.0f);
    EXPECT_EQ(frustum.getCorner(8), nullptr);
    EXPECT_EQ(frustum.getPlane(6), nullptr);
}

TEST(CameraTest, LightVisibilityUsesItsRadius)
{
    KOCamera camera;
    placeCamera(camera, false);
    camera.getFrustum()->makeVolume(&camera);

    // Behind the camera, but its radius reaches into the view.
    KOLight light;
    light.setPosition(KVector3(0.0f, -20.0f, 0.0f));
    light.setRadius(15.0f);
    light.updateMatrix();
    light.updateVisibility(&camera);
    EXPECT_TRUE(light.isVisible());

    light.setRadius(5.0f);
    light.updateVisibility(&camera);
    EXPECT_FALSE(light.isVisible());
}

TEST(LightTest, SettingsClampAndCombine)
{
    KOLight light;
    EXPECT_FLOAT_EQ(light.getSpotAngle(), 180.0f);
    EXPECT_FALSE(light.isSpot());
    light.setSpotAngle(270.0f);
    EXPECT_FLOAT_EQ(light.getSpotAngle(), 180.0f);
    light.setSpotAngle(-5.0f);
    EXPECT_FLOAT_EQ(light.getSpotAngle(), 0.0f);
    light.setSpotAngle(30.0f);
    EXPECT_TRUE(light.isSpot());
    light.setSpotExponent(3.0f);
    EXPECT_FLOAT_EQ(light.getSpotExponent(), 1.0f);
    light.setSpotExponent(-2.0f);
    EXPECT_FLOAT_EQ(light.getSpotExponent(), 0.0f);

    light.setColor(KVector3(1.0f, 0.5f, 0.25f));
    light.setIntensity(2.0f);
    EXPECT_EQ(light.getFinalColor(), KVector3(2.0f, 1.0f, 0.5f));
}
