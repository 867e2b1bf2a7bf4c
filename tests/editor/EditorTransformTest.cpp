// Transform tools: presses on the gizmo (arrows, circles, the free handle) and the drag steps that
// follow them, driven through MouseState the way the viewport drives them.
#include "EditorSceneFixture.h"

#include "KVector2.h"

#include <cmath>

namespace
{

class TransformTest : public EditorSceneTest
{
protected:
    // Selects the objects and places the gizmo as the last frame would.
    void select(const std::vector<KObject3d*>& objects)
    {
        ed->setSelection(objects);
        ed->setSelectionCenter(ed->computeSelectionCenter());
    }

    // Screen point (origin top left) of a point of the gizmo's own frame (world axes).
    KVector2 gizmoPoint(const KVector3& local) const
    {
        KVector3 world = ed->getGizmoPosition() + local * ed->getGizmoSize();
        return screen(world);
    }
    KVector2 screen(const KVector3& world) const
    {
        KVector3 window = ed->getCamera()->getProjectedPoint(world);
        return KVector2(window.x, HEIGHT - window.y);
    }
    // Unit screen direction in which the world axis runs from the gizmo centre.
    KVector2 axisOnScreen(const KVector3& axis) const
    {
        KVector3 g = ed->getGizmoPosition();
        return (screen(g + axis * 100.0f) - screen(g)).getNormalized();
    }
    void press(const KVector2& point)
    {
        mouseTo(point.x, point.y);
        ed->selectObjects(scene, false);
    }
    void dragTo(const KVector2& point)
    {
        mouseTo(point.x, point.y);
        ed->transformSelection();
    }

    static bool finite(const KVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
};

TEST_F(TransformTest, TheXArrowDraggedAcrossItselfMovesNothing)
{
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(0.0f, 0.0f, 0.0f));
    select({entity});
    KVector2 grab = gizmoPoint(KVector3(0.7f, 0.0f, 0.0f));
    press(grab);
    ASSERT_EQ(ed->getPickedAxis(), 1);
    EXPECT_EQ(ed->getSelection(), std::vector<KObject3d*>{entity});

    KVector2 along = axisOnScreen(KVector3(1.0f, 0.0f, 0.0f));
    KVector2 across(-along.y, along.x);
    dragTo(grab + across * 40.0f);
    EXPECT_NEAR(entity->getPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(entity->getPosition().y, 0.0f, 1e-3f);
    EXPECT_NEAR(entity->getPosition().z, 0.0f, 1e-3f);

    dragTo(grab + along * 40.0f);
    EXPECT_GT(entity->getPosition().x, 1.0f);
    EXPECT_NEAR(entity->getPosition().y, 0.0f, 1e-3f);
    EXPECT_NEAR(entity->getPosition().z, 0.0f, 1e-3f);
}

TEST_F(TransformTest, FiftyPixelsAlongTheYScaleArrowGivesOneAndAHalf)
{
    ed->setTransformMode(TRANSFORM_SCALE);
    // From the home pose the Y arrow runs behind the Z arrow on screen: turn the view a little.
    KOCamera* camera = ed->getCamera();
    camera->setPosition(KVector3(100.0f, -173.2f, 200.0f));
    camera->setEulerRotation(KVector3(40.0f, 0.0f, 30.0f));
    camera->updateMatrix();
    camera->updateCurrentMatrices();
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(5.0f, 0.0f, 0.0f));
    select({entity});
    KVector2 grab = gizmoPoint(KVector3(0.0f, 0.7f, 0.0f));
    press(grab);
    ASSERT_EQ(ed->getPickedAxis(), 2);

    dragTo(grab + axisOnScreen(KVector3(0.0f, 1.0f, 0.0f)) * 50.0f);
    EXPECT_NEAR(entity->getScale().y, 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(entity->getScale().x, 1.0f);
    EXPECT_FLOAT_EQ(entity->getScale().z, 1.0f);
    EXPECT_EQ(entity->getPosition(), KVector3(5.0f, 0.0f, 0.0f));
}

TEST_F(TransformTest, UniformScaleSpreadsTheSelectionAboutItsCentre)
{
    ed->setTransformMode(TRANSFORM_SCALE);
    KMeshRef* square = makeSquare(200.0f);
    KOEntity* a = addEntity(square, KVector3(-10.0f, 0.0f, 0.0f));
    KOEntity* b = addEntity(square, KVector3(10.0f, 0.0f, 0.0f));
    select({a, b});
    KVector2 grab = screen(KVector3(70.0f, 70.0f, 0.0f));
    press(grab);
    ASSERT_EQ(ed->getPickedAxis(), 4);

    KVector2 outwards = (grab - screen(ed->getGizmoPosition())).getNormalized();
    dragTo(grab + outwards * 20.0f);
    EXPECT_NEAR(a->getScale().x, 1.2f, 1e-4f);
    EXPECT_NEAR(b->getScale().z, 1.2f, 1e-4f);
    EXPECT_NEAR(a->getPosition().x, -12.0f, 1e-3f);
    EXPECT_NEAR(b->getPosition().x, 12.0f, 1e-3f);
}

TEST_F(TransformTest, AParentAndItsChildTranslatedTogetherMoveOnce)
{
    KMeshRef* square = makeSquare(20.0f);
    KOEntity* parent = addEntity(square, KVector3(0.0f, 0.0f, 0.0f));
    KOEntity* child = addEntity(square, KVector3(30.0f, 0.0f, 10.0f));
    ASSERT_TRUE(child->linkTo(parent));
    child->setPosition(KVector3(30.0f, 0.0f, 10.0f));
    scene->updateObjectsMatrices();
    select({parent, child});

    KVector2 grab = gizmoPoint(KVector3(0.7f, 0.0f, 0.0f));
    press(grab);
    ASSERT_EQ(ed->getPickedAxis(), 1);
    dragTo(grab + axisOnScreen(KVector3(1.0f, 0.0f, 0.0f)) * 40.0f);

    float moved = parent->getPosition().x;
    ASSERT_GT(moved, 1.0f);
    EXPECT_EQ(child->getPosition(), KVector3(30.0f, 0.0f, 10.0f));
    EXPECT_NEAR(child->getTransformedPosition().x, 30.0f + moved, 1e-3f);
}

TEST_F(TransformTest, ARotatePressOnTheFarHalfOfACircleFallsThrough)
{
    ed->setTransformMode(TRANSFORM_ROTATE);
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(0.0f, 0.0f, 0.0f));
    select({entity});
    KVector3 g = ed->getGizmoPosition();
    float size = ed->getGizmoSize();
    const float c = std::cos(60.0f * 3.14159265f / 180.0f), s = std::sin(60.0f * 3.14159265f / 180.0f);
    KVector3 start, end;

    // The camera looks along +Y: +Y is the far half of the Z circle.
    rayThrough(g + KVector3(c, s, 0.0f) * size, &start, &end);
    EXPECT_EQ(ed->testAxis(ed->getCamera(), start, end, g, size), 0);
    EXPECT_EQ(ed->getPickedAxis(), 0);

    rayThrough(g + KVector3(c, -s, 0.0f) * size, &start, &end);
    EXPECT_EQ(ed->testAxis(ed->getCamera(), start, end, g, size), 3);

    // The grabbed circle turns the object about Z when dragged along the circle.
    KVector2 grab = screen(g + KVector3(c, -s, 0.0f) * size);
    press(grab);
    ASSERT_EQ(ed->getPickedAxis(), 3);
    KVector2 tangent = (screen(g + KVector3(c, -s, 0.0f).getRotatedZ(5.0f) * size) - grab).getNormalized();
    dragTo(grab + tangent * 10.0f);
    KVector3 angles = entity->getEulerRotation();
    EXPECT_NEAR(std::fabs(angles.z), 10.0f, 0.5f);
    EXPECT_NEAR(angles.x, 0.0f, 1e-3f);
    EXPECT_NEAR(angles.y, 0.0f, 1e-3f);
}

TEST_F(TransformTest, APressOnASelectedObjectAwayFromTheGizmoTakesTheFreeHandle)
{
    KOEntity* entity = addEntity(makeSquare(200.0f), KVector3(0.0f, 0.0f, 0.0f));
    select({entity});
    int undoBefore = ed->getUndoCount();
    KVector2 grab = screen(KVector3(70.0f, 70.0f, 0.0f));
    press(grab);
    EXPECT_EQ(ed->getPickedAxis(), 4);
    EXPECT_EQ(ed->getSelection(), std::vector<KObject3d*>{entity});
    EXPECT_EQ(ed->getUndoCount(), undoBefore + 1); // one snapshot per grab

    // The free handle moves in the plane facing the camera.
    dragTo(grab + KVector2(30.0f, 0.0f));
    KVector3 moved = entity->getPosition();
    KVector3 forward = ed->getCamera()->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
    EXPECT_GT(moved.x, 1.0f);
    EXPECT_NEAR(moved.dotProduct(forward), 0.0f, 1e-2f);
    EXPECT_EQ(ed->getUndoCount(), undoBefore + 1);

    // Nothing grabbed, nothing selected: drags change nothing.
    ed->setPickedAxis(0);
    dragTo(grab + KVector2(90.0f, 0.0f));
    EXPECT_EQ(entity->getPosition(), moved);
}

TEST_F(TransformTest, AFlattenedObjectNeverGetsNaNFromRotateOrScaleDrags)
{
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(0.0f, 0.0f, 0.0f));
    entity->setScale(KVector3(0.0f, 1.0f, 1.0f));
    entity->updateMatrix();
    select({entity});

    ed->setTransformMode(TRANSFORM_SCALE);
    KMatrix4x4 gizmo = ed->getGizmoMatrix(ed->getGizmoPosition(), ed->getGizmoSize());
    for (float value : gizmo.entries)
        ASSERT_TRUE(std::isfinite(value));

    const int axes[] = {1, 2, 3, 4};
    const TransformMode modes[] = {TRANSFORM_ROTATE, TRANSFORM_SCALE};
    for (TransformMode mode : modes)
        for (int axis : axes)
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " axis " << axis);
            ed->setTransformMode(mode);
            ed->setPickedAxis(axis);
            mouseTo(100.0f, 100.0f);
            dragTo(KVector2(130.0f, 117.0f));
            EXPECT_TRUE(finite(entity->getPosition()));
            EXPECT_TRUE(finite(entity->getScale()));
            EXPECT_TRUE(finite(entity->getEulerRotation()));
            const KQuaternion& q = entity->getRotation();
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
                        std::isfinite(q.w));
        }
}

TEST_F(TransformTest, ToolCodesSetTheModeAndOthersAreIgnored)
{
    ed->setTransformModeByCode('r');
    EXPECT_EQ(ed->getTransformMode(), TRANSFORM_ROTATE);
    ed->setTransformModeByCode('s');
    EXPECT_EQ(ed->getTransformMode(), TRANSFORM_SCALE);
    ed->setTransformModeByCode('x');
    EXPECT_EQ(ed->getTransformMode(), TRANSFORM_SCALE);
    ed->setTransformModeByCode('t');
    EXPECT_EQ(ed->getTransformMode(), TRANSFORM_TRANSLATE);
}

}
