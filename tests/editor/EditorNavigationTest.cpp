// Camera navigation of the editor core: framing, orbit, pan, zoom to the cursor, the preset views
// with orthographic cameras, and picking through an orthographic camera.
#include "EditorSceneFixture.h"

#include "KBox3d.h"
#include "KMaths.h"
#include "KOLight.h"

#include <cmath>

namespace
{

class EditorNavigationTest : public EditorSceneTest
{
protected:
    KVector3 forward() const
    {
        return ed->getCamera()->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
    }
    // Window position of a world point, y from the top.
    KVector2 screen(const KVector3& point) const
    {
        KVector3 window = ed->getCamera()->getProjectedPoint(point);
        return KVector2(window.x, HEIGHT - window.y);
    }
    void update()
    {
        ed->getCamera()->updateCurrentMatrices();
    }
    // Screen height of a box's projection (its 8 corners).
    float screenHeight(const KBox3d& box)
    {
        KVector3 corners[8];
        box.getCorners(corners);
        float top = 1e9f, bottom = -1e9f;
        for (const KVector3& corner : corners)
        {
            float y = screen(corner).y;
            top = std::fmin(top, y);
            bottom = std::fmax(bottom, y);
        }
        return bottom - top;
    }
};

TEST_F(EditorNavigationTest, FrameFillsTwoThirdsKeepsTheDirectionAndFallsBackToTheScene)
{
    KOEntity* near = addEntity(makeSquare(10.0f), KVector3(50.0f, 30.0f, 5.0f));
    KOEntity* far = addEntity(makeSquare(10.0f), KVector3(-900.0f, 400.0f, 0.0f));
    KVector3 direction = forward();

    ed->setSelection({near});
    ed->frameSelection();
    update();
    EXPECT_NEAR((forward() - direction).getLength(), 0.0f, 1e-5f);
    KBox3d box;
    ASSERT_TRUE(ed->getFramingBox(true, &box));
    KVector2 centre = screen(box.getCenter());
    EXPECT_NEAR(centre.x, WIDTH / 2.0f, 0.5f);
    EXPECT_NEAR(centre.y, HEIGHT / 2.0f, 0.5f);
    // The bounding sphere spans two thirds of the height; the box itself a little less.
    float distance = (ed->getCamera()->getPosition() - box.getCenter()).getLength();
    float radius = (box.max - box.min).getLength() * 0.5f;
    EXPECT_NEAR(radius / (distance * std::tan(30.0f * K_DEG_TO_RAD)), 2.0f / 3.0f, 1e-3f);
    EXPECT_GT(screenHeight(box), HEIGHT * 0.3f);
    EXPECT_LT(screenHeight(box), HEIGHT * 0.67f);
    EXPECT_EQ(ed->getSelection().size(), 1u) << "framing keeps the selection";

    // Nothing selected, and Home with a selection: the whole scene, both objects in view.
    for (bool home : {false, true})
    {
        ed->resetView();
        if (home)
        {
            ed->setSelection({near});
            ed->frameScene();
        }
        else
            ed->frameSelection();
        update();
        for (KOEntity* entity : {near, far})
        {
            KVector2 p = screen(entity->getTransformedPosition());
            EXPECT_GT(p.x, 0.0f);
            EXPECT_LT(p.x, (float)WIDTH);
            EXPECT_GT(p.y, 0.0f);
            EXPECT_LT(p.y, (float)HEIGHT);
        }
        EXPECT_EQ(ed->getSelection().size(), home ? 1u : 0u);
    }

    // An empty scene leaves the camera where it is.
    scene->clearObjects();
    ed->clearSelection();
    ed->resetView();
    KVector3 before = ed->getCamera()->getPosition();
    ed->frameSelection();
    EXPECT_EQ(ed->getCamera()->getPosition(), before);
}

TEST_F(EditorNavigationTest, OrbitKeepsThePivotInPlaceAndPanMakesItFollowTheCursor)
{
    KOEntity* entity = addEntity(makeSquare(10.0f), KVector3(20.0f, 10.0f, 0.0f));
    ed->setSelection({entity});
    ed->frameSelection();
    update();
    ed->beginNavigationDrag();
    KVector3 pivot = ed->getNavigationPivot();
    EXPECT_NEAR((pivot - entity->getTransformedPosition()).getLength(), 0.0f, 1e-4f);
    float distance = (ed->getCamera()->getPosition() - pivot).getLength();
    KVector3 angles = ed->getCamera()->getEulerRotation();

    ed->orbitCamera(-40.0f, 20.0f);
    update();
    EXPECT_NEAR(ed->getCamera()->getEulerRotation().z - angles.z, -20.0f, 1e-3f);
    EXPECT_NEAR(ed->getCamera()->getEulerRotation().x - angles.x, 10.0f, 1e-3f);
    EXPECT_NEAR((ed->getCamera()->getPosition() - pivot).getLength(), distance, 1e-2f);
    KVector2 centre = screen(pivot);
    EXPECT_NEAR(centre.x, WIDTH / 2.0f, 0.5f);
    EXPECT_NEAR(centre.y, HEIGHT / 2.0f, 0.5f);

    // Pan: 30 pixels right and 12 down carry the pivot's point with the cursor.
    ed->panCamera(30.0f, 12.0f);
    update();
    KVector2 moved = screen(pivot);
    EXPECT_NEAR(moved.x - centre.x, 30.0f, 0.1f);
    EXPECT_NEAR(moved.y - centre.y, 12.0f, 0.1f);

    // With nothing selected and nothing under the cursor the pivot is in front of the camera.
    ed->clearSelection();
    ed->resetView();
    update();
    mouseTo(5.0f, 5.0f);
    ed->beginNavigationDrag();
    KVector3 offset = ed->getNavigationPivot() - ed->getCamera()->getPosition();
    EXPECT_NEAR((offset.getNormalized() - forward()).getLength(), 0.0f, 1e-4f);

    // The point under the cursor when the ray hits something.
    mouseAt(entity->getTransformedPosition() + KVector3(2.0f, 0.0f, 0.0f));
    ed->beginNavigationDrag();
    EXPECT_NEAR(ed->getNavigationPivot().z, 0.0f, 1e-3f);
    EXPECT_NEAR(ed->getNavigationPivot().x, 22.0f, 0.2f);
}

TEST_F(EditorNavigationTest, WheelZoomsTenPercentTowardsThePointUnderTheCursorAtAnyScale)
{
    for (float scale : {1.0f, 50.0f, 0.001f})
    {
        SCOPED_TRACE(scale);
        scene->clearObjects();
        ed->resetView();
        KOCamera* camera = ed->getCamera();
        camera->setPosition(camera->getPosition() * scale);
        camera->updateMatrix();
        update();
        KOEntity* entity = addEntity(makeSquare(100.0f * scale), KVector3(10.0f, 10.0f, 0.0f) * scale);
        KVector3 target = entity->getTransformedPosition();
        mouseAt(target);
        float before = (camera->getPosition() - target).getLength();
        ed->zoomAtCursor(-1.0f);
        update();
        EXPECT_NEAR((camera->getPosition() - target).getLength(), before * 0.9f, before * 1e-4f);
        KVector2 p = screen(target);
        KVector2 mouse(MouseState::getInstance()->x, MouseState::getInstance()->y);
        EXPECT_NEAR((p - mouse).getLength(), 0.0f, 0.5f) << "the point stays under the cursor";
        ed->zoomAtCursor(3.0f);
        update();
        EXPECT_NEAR((camera->getPosition() - target).getLength(), before * 0.9f / std::pow(0.9f, 3.0f),
                    before * 1e-3f);
    }
}

TEST_F(EditorNavigationTest, PresetViewsAreOrthographicSizedFromTheDistanceAndPickThroughParallelRays)
{
    KOEntity* entity = addEntity(makeSquare(40.0f), KVector3(100.0f, 50.0f, 0.0f));
    ed->setSelection({entity});
    float distance = (ed->getCamera()->getPosition() - entity->getTransformedPosition()).getLength();
    struct Case
    {
        Editor::ViewPreset preset;
        KVector3 forward;
    } cases[] = {
        {Editor::VIEW_TOP, KVector3(0.0f, 0.0f, -1.0f)},
        {Editor::VIEW_FRONT, KVector3(0.0f, 1.0f, 0.0f)},
        {Editor::VIEW_RIGHT, KVector3(-1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        ed->setViewPreset(c.preset);
        update();
        EXPECT_TRUE(ed->getCamera()->isOrtho()) << c.preset;
        EXPECT_NEAR((forward() - c.forward).getLength(), 0.0f, 1e-5f) << c.preset;
        EXPECT_NEAR(ed->getCamera()->getFov(), 2.0f * distance * std::tan(30.0f * K_DEG_TO_RAD), 0.05f);
        KVector2 centre = screen(entity->getTransformedPosition());
        EXPECT_NEAR(centre.x, WIDTH / 2.0f, 0.5f) << c.preset;
        EXPECT_NEAR(centre.y, HEIGHT / 2.0f, 0.5f) << c.preset;
    }

    // From the top, a point off the centre of the view picks the square through a parallel ray.
    ed->setViewPreset(Editor::VIEW_TOP);
    update();
    // Icons keep the size they had at that distance in perspective, though the camera stands far back.
    EXPECT_NEAR(ed->getIconScale(entity->getTransformedPosition()), distance * ed->getScreenFactor(), 1e-3f);
    mouseAt(entity->getTransformedPosition() + KVector3(15.0f, 15.0f, 0.0f));
    KVector3 start, end;
    ed->getMouseRay(&start, &end);
    EXPECT_NEAR(((end - start).getNormalized() - forward()).getLength(), 0.0f, 1e-4f);
    EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), entity);

    // Perspective (and the keypad 5 toggle) give the lens back with the same direction.
    ed->setViewPreset(Editor::VIEW_PERSPECTIVE);
    update();
    EXPECT_FALSE(ed->getCamera()->isOrtho());
    EXPECT_FLOAT_EQ(ed->getCamera()->getFov(), 60.0f);
    EXPECT_NEAR((forward() - KVector3(0.0f, 0.0f, -1.0f)).getLength(), 0.0f, 1e-5f);
    EXPECT_NEAR((ed->getCamera()->getPosition() - entity->getTransformedPosition()).getLength(), distance, 0.05f);
    ed->toggleOrthographic();
    EXPECT_TRUE(ed->getCamera()->isOrtho());
    ed->toggleOrthographic();
    EXPECT_FALSE(ed->getCamera()->isOrtho());

    // Zooming an orthographic view narrows its height.
    ed->setViewPreset(Editor::VIEW_TOP);
    update();
    float height = ed->getCamera()->getFov();
    mouseAt(entity->getTransformedPosition());
    ed->zoomAtCursor(-2.0f);
    EXPECT_NEAR(ed->getCamera()->getFov(), height * 0.81f, 1e-2f);
    ed->resetView();
    EXPECT_FALSE(ed->getCamera()->isOrtho()) << "the home pose is perspective";
}

}
