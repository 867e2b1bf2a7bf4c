// Transform tools: presses on the gizmo (arrows, circles, the free handle) and the drag steps that
// follow them, driven through MouseState the way the viewport drives them.
#include "EditorSceneFixture.h"

#include "KVector2.h"

#include "KLevelFile.h"
#include "TestSupport.h"

#include "KOLight.h"

#include <regex>
#include <string>

#include <cmath>

namespace
{

// Turns gizmo and world points into mouse positions, so a test names its grab in scene units while
// the editor sees pixels. The usual order is select(), a point from gizmoPoint() or screen(),
// press(), then dragTo(). The helpers project through the camera as it stands, so a change of view
// has to come before them.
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
        // Local units are multiples of the gizmo size: 0.7 on an axis is 70 percent of that size
        // away from the centre.
        KVector3 world = ed->getGizmoPosition() + local * ed->getGizmoSize();
        return screen(world);
    }
    KVector2 screen(const KVector3& world) const
    {
        KVector3 window = ed->getCamera()->getProjectedPoint(world);
        // The projected y counts from the bottom and the mouse y from the top, so a window y of
        // 100 becomes HEIGHT - 100.
        return KVector2(window.x, HEIGHT - window.y);
    }
    // Unit screen direction in which the world axis runs from the gizmo centre.
    KVector2 axisOnScreen(const KVector3& axis) const
    {
        KVector3 g = ed->getGizmoPosition();
        // Only the direction of the 100 unit step is kept. An axis that runs straight along the
        // line of sight projects to a point and has no usable direction.
        return (screen(g + axis * 100.0f) - screen(g)).getNormalized();
    }
    void press(const KVector2& point)
    {
        mouseTo(point.x, point.y);
        ed->selectObjects(scene, false);
    }
    void dragTo(const KVector2& point)
    {
        // Takes an absolute screen point, not a step: calls with grab plus 10 and then grab plus
        // 20 mean 20 pixels in total, not 30.
        mouseTo(point.x, point.y);
        ed->transformSelection();
    }

    // A view turned 30 degrees from the home pose, so no two arrows overlap on screen.
    void obliqueView()
    {
        KOCamera* camera = ed->getCamera();
        // The camera stands 200 units from the Z axis, turned by 30 degrees: 200 * sin 30 = 100
        // and 200 * cos 30 = 173.2. The Z angle of 30 turns it back towards that axis.
        camera->setPosition(KVector3(100.0f, -173.2f, 200.0f));
        camera->setEulerRotation(KVector3(40.0f, 0.0f, 30.0f));
        camera->updateMatrix();
        camera->updateCurrentMatrices();
    }

    static bool finite(const KVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
};

// A pull at right angles to the arrow must leave the object alone. The second drag, along the
// arrow, proves that the grab was live, so the first checks cannot pass merely because nothing was
// held.
TEST_F(TransformTest, TheXArrowDraggedAcrossItselfMovesNothing)
{
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(0.0f, 0.0f, 0.0f));
    select({entity});
    KVector2 grab = gizmoPoint(KVector3(0.7f, 0.0f, 0.0f));
    press(grab);
    ASSERT_EQ(ed->getPickedAxis(), 1);
    EXPECT_EQ(ed->getSelection(), std::vector<KObject3d*>{entity});

    KVector2 along = axisOnScreen(KVector3(1.0f, 0.0f, 0.0f));
    // A quarter turn of the screen direction: (1, 0) becomes (0, 1), which has no part along the
    // arrow.
    KVector2 across(-along.y, along.x);
    dragTo(grab + across * 40.0f);
    EXPECT_NEAR(entity->getPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(entity->getPosition().y, 0.0f, 1e-3f);
    EXPECT_NEAR(entity->getPosition().z, 0.0f, 1e-3f);

    // Starts from the grab point again, so the 40 pixels across are gone and only the part along
    // the arrow remains.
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
    // The same pose as obliqueView(). It has to be in place before the grab point and the axis
    // direction are worked out from it.
    camera->setPosition(KVector3(100.0f, -173.2f, 200.0f));
    camera->setEulerRotation(KVector3(40.0f, 0.0f, 30.0f));
    camera->updateMatrix();
    camera->updateCurrentMatrices();
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(5.0f, 0.0f, 0.0f));
    select({entity});
    KVector2 grab = gizmoPoint(KVector3(0.0f, 0.7f, 0.0f));
    press(grab);
    ASSERT_EQ(ed->getPickedAxis(), 2);

    // Each pixel along the arrow adds one hundredth to the scale: 1 + 50 / 100 = 1.5.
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
    // This point is on the selected squares but away from the gizmo's arrows, so the press yields
    // 4, which in scale mode changes all three axes together.
    KVector2 grab = screen(KVector3(70.0f, 70.0f, 0.0f));
    press(grab);
    ASSERT_EQ(ed->getPickedAxis(), 4);

    KVector2 outwards = (grab - screen(ed->getGizmoPosition())).getNormalized();
    // Twenty pixels away from the centre give the factor 1 + 20 / 100 = 1.2. The positions scale
    // about the selection centre at x = 0, so -10 becomes -12 and 10 becomes 12.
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
    // Set again after the link, so the start does not depend on what linking does to the position.
    // With the parent at the origin, the local and world positions are equal here.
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
    // The parent carries the child. If the parent moves by 12, the child must stand at 42 in the
    // world; applying the drag to the child as well would put it at 54.
    EXPECT_NEAR(child->getTransformedPosition().x, 30.0f + moved, 1e-3f);
}

TEST_F(TransformTest, ARotatePressOnTheFarHalfOfACircleFallsThrough)
{
    ed->setTransformMode(TRANSFORM_ROTATE);
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(0.0f, 0.0f, 0.0f));
    select({entity});
    KVector3 g = ed->getGizmoPosition();
    float size = ed->getGizmoSize();
    // At 60 degrees the point is (0.5, 0.866), well away from the axis points where the other two
    // circles cross the Z circle.
    const float c = std::cos(60.0f * 3.14159265f / 180.0f), s = std::sin(60.0f * 3.14159265f / 180.0f);
    KVector3 start, end;

    // The camera looks along +Y: +Y is the far half of the Z circle.
    rayThrough(g + KVector3(c, s, 0.0f) * size, &start, &end);
    EXPECT_EQ(ed->testAxis(ed->getCamera(), start, end, g, size), 0);
    EXPECT_EQ(ed->getPickedAxis(), 0);

    // Only the sign of y changes, which mirrors the point to the near half of the same circle; the
    // ray now has to report circle 3.
    rayThrough(g + KVector3(c, -s, 0.0f) * size, &start, &end);
    EXPECT_EQ(ed->testAxis(ed->getCamera(), start, end, g, size), 3);

    // The grabbed circle turns the object about Z when dragged along the circle.
    KVector2 grab = screen(g + KVector3(c, -s, 0.0f) * size);
    press(grab);
    ASSERT_EQ(ed->getPickedAxis(), 3);
    // The tangent is approximated by the chord to a point 5 degrees further on, projected to the
    // screen, so the drag follows the circle as it appears in this view.
    KVector2 tangent = (screen(g + KVector3(c, -s, 0.0f).getRotatedZ(5.0f) * size) - grab).getNormalized();
    dragTo(grab + tangent * 10.0f);
    KVector3 angles = entity->getEulerRotation();
    // A pixel along the circle turns the object by about one degree, so 10 pixels give about 10.
    // The sign is left open, and the tolerance leaves room for the chord not being the exact
    // tangent.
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
    EXPECT_EQ(ed->getUndoCount(), undoBefore); // a grab alone changes nothing

    // The free handle moves in the plane facing the camera.
    dragTo(grab + KVector2(30.0f, 0.0f));
    KVector3 moved = entity->getPosition();
    // The camera looks down its own -Z. A move in the plane facing it has no part along that
    // direction, so the dot product is zero; this works on the position itself because the object
    // started at the origin.
    KVector3 forward = ed->getCamera()->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
    EXPECT_GT(moved.x, 1.0f);
    EXPECT_NEAR(moved.dotProduct(forward), 0.0f, 1e-2f);
    EXPECT_EQ(ed->getUndoCount(), undoBefore); // recorded on release only
    EXPECT_TRUE(ed->endTransformDrag());
    EXPECT_EQ(ed->getUndoCount(), undoBefore + 1);
    EXPECT_FALSE(ed->endTransformDrag()); // a release without drag records nothing

    // Nothing grabbed, nothing selected: drags change nothing.
    ed->setPickedAxis(0);
    dragTo(grab + KVector2(90.0f, 0.0f));
    EXPECT_EQ(entity->getPosition(), moved);
}

TEST_F(TransformTest, AFlattenedObjectNeverGetsNaNFromRotateOrScaleDrags)
{
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(0.0f, 0.0f, 0.0f));
    // A zero X scale makes the object's matrix singular, so dividing by the length of that axis or
    // inverting the matrix would give NaN or infinity.
    entity->setScale(KVector3(0.0f, 1.0f, 1.0f));
    entity->updateMatrix();
    select({entity});

    ed->setTransformMode(TRANSFORM_SCALE);
    // In scale mode the gizmo follows the object's own axes, one of which has no length here, so
    // its matrix is checked before any drag.
    KMatrix4x4 gizmo = ed->getGizmoMatrix(ed->getGizmoPosition(), ed->getGizmoSize());
    for (float value : gizmo.entries)
        ASSERT_TRUE(std::isfinite(value));

    const int axes[] = {1, 2, 3, 4};
    const TransformMode modes[] = {TRANSFORM_ROTATE, TRANSFORM_SCALE};
    // The object is not reset between the eight passes, so each one starts from whatever the pass
    // before left behind.
    for (TransformMode mode : modes)
        for (int axis : axes)
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " axis " << axis);
            ed->setTransformMode(mode);
            // The axis is set directly, not through press(), so every combination runs whether or
            // not a press would hit that handle.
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
    // No tool has this code, so the scale mode set just before has to survive it.
    ed->setTransformModeByCode('x');
    EXPECT_EQ(ed->getTransformMode(), TRANSFORM_SCALE);
    ed->setTransformModeByCode('t');
    EXPECT_EQ(ed->getTransformMode(), TRANSFORM_TRANSLATE);
}


// The first attribute of that name in the saved level, e.g. position="1.250000 0.000000 0.000000".
std::string savedLine(KLevel* level, const char* element)
{
    ktest::ScratchDir dir;
    std::string path = dir.file("snap.level");
    EXPECT_TRUE(xmlLevelSave(level, path.c_str()));
    std::string text = ktest::readFile(path);
    std::smatch match;
    // For "scale" this matches scale="..." up to the next quote, name included. The search takes
    // the first hit in the whole file, so callers depend on no earlier element carrying the same
    // attribute name.
    std::regex pattern(std::string(element) + "=\"[^\"]*\"");
    // Without a match the result is empty, so the callers' searches for a number in it fail with a
    // normal test message.
    if (!std::regex_search(text, match, pattern))
        return "";
    return match.str();
}

TEST_F(TransformTest, SnappingGivesExactStepsInTheSavedLevelAndCtrlInvertsIt)
{
    obliqueView();
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(0.0f, 0.0f, 0.0f));
    // Snapping applies when exactly one of the two flags is set: on and not inverted, or off and
    // inverted. Both together cancel out.
    struct Case
    {
        bool snap;
        bool inverted;
        bool snapped;
    } cases[] = {{true, false, true}, {false, true, true}, {false, false, false}, {true, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "snap " << c.snap << " inverted " << c.inverted);
        // One entity serves all four cases, so its transform goes back to the identity before
        // each.
        entity->setPosition(KVector3(0.0f, 0.0f, 0.0f));
        entity->setScale(KVector3(1.0f, 1.0f, 1.0f));
        entity->setEulerRotation(KVector3(0.0f, 0.0f, 0.0f));
        entity->updateMatrix();
        Editor::SnapSettings& snap = ed->getSnapSettings();
        // Assigns through the reference into the editor's own settings, which wipes what the
        // previous case left before the flags are set.
        snap = Editor::SnapSettings();
        snap.translate = snap.rotate = snap.scale = c.snap;
        // A quarter is a power of two, so its multiples are exact as floats and the check below
        // can compare with ==.
        snap.gridStep = 0.25f;
        ed->setSnapInverted(c.inverted);

        ed->setTransformMode(TRANSFORM_TRANSLATE);
        select({entity});
        KVector2 grab = gizmoPoint(KVector3(0.7f, 0.0f, 0.0f));
        press(grab);
        ASSERT_EQ(ed->getPickedAxis(), 1);
        dragTo(grab + axisOnScreen(KVector3(1.0f, 0.0f, 0.0f)) * 37.0f);
        ed->endTransformDrag();
        float x = entity->getPosition().x;
        EXPECT_GT(x, 1.0f);
        // Rounds to the nearest quarter: 3.25 * 4 = 13 comes back as 3.25 and is equal, while 3.3
        // * 4 = 13.2 comes back as 3.25 and is not. Unsnapped cases must miss the grid, so the
        // check works in both directions.
        EXPECT_EQ(x == std::round(x * 4.0f) / 4.0f, c.snapped) << x;

        ed->setTransformMode(TRANSFORM_SCALE);
        // The translate drag has moved the object, so the gizmo is placed anew before the next
        // grab point is computed.
        select({entity});
        KVector2 scaleGrab = gizmoPoint(KVector3(0.0f, 0.7f, 0.0f));
        press(scaleGrab);
        ASSERT_EQ(ed->getPickedAxis(), 2);
        dragTo(scaleGrab + axisOnScreen(KVector3(0.0f, 1.0f, 0.0f)) * 37.0f);
        ed->endTransformDrag();
        // The 37 pixels give 1 + 37 / 100 = 1.37 freely, and 1.4 once snapped.
        if (c.snapped)
            EXPECT_FLOAT_EQ(entity->getScale().y, 1.4f);
        else
            EXPECT_NEAR(entity->getScale().y, 1.37f, 1e-3f);

        std::string position = savedLine(ed->getLevel(), "position");
        std::string scale = savedLine(ed->getLevel(), "scale");
        if (c.snapped)
        {
            char expected[32];
            // The saved text is searched for the value with six decimals, so a result such as
            // 1.399999 in place of 1.400000 would be caught in the scale check.
            std::snprintf(expected, sizeof(expected), "%.6f", x);
            EXPECT_NE(position.find(expected), std::string::npos) << position;
            EXPECT_NE(scale.find("1.400000"), std::string::npos) << scale;
        }
    }
    // Snap state belongs to the editor, not to the entity, and would otherwise reach later tests
    // that use the same editor.
    ed->setSnapInverted(false);
    ed->getSnapSettings() = Editor::SnapSettings();
}

TEST_F(TransformTest, ARotateGrabSnapsToTheAngleStepAndTheLevelHoldsIt)
{
    obliqueView();
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(0.0f, 0.0f, 0.0f));
    ed->getSnapSettings().rotate = true;
    ed->setTransformMode(TRANSFORM_ROTATE);
    select({entity});
    // The Z circle's side towards the camera.
    KVector2 grab = gizmoPoint(KVector3(0.5f, -0.866f, 0.0f));
    press(grab);
    ASSERT_EQ(ed->getPickedAxis(), 3);
    // The mouse stops at 7, 14, 21 and 28 pixels from the grab. At about one degree per pixel, no
    // single move reaches half of the 15 degree step, so the angle must be snapped from the total
    // since the grab.
    for (int step = 1; step <= 4; ++step)
        dragTo(grab + KVector2(7.0f * step, 0.0f));
    ed->endTransformDrag();
    float z = entity->getEulerRotation().z;
    // Zero is a multiple of 15 too, so this rules out an object that never turned.
    EXPECT_GT(std::fabs(z), 10.0f);
    EXPECT_NEAR(z, std::round(z / 15.0f) * 15.0f, 1e-4f);
    std::string rotation = savedLine(ed->getLevel(), "rotation");
    char expected[32];
    std::snprintf(expected, sizeof(expected), "%.6f", std::round(z / 15.0f) * 15.0f);
    EXPECT_NE(rotation.find(expected), std::string::npos) << rotation;
    ed->getSnapSettings() = Editor::SnapSettings();
}

TEST_F(TransformTest, LocalModeTurnsTheTranslateAndRotateAxesWithTheObject)
{
    obliqueView();
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(0.0f, 0.0f, 0.0f));
    // After a quarter turn about Z, the object's own X axis points along the world's Y, which
    // makes local and global axes easy to tell apart.
    entity->setEulerRotation(KVector3(0.0f, 0.0f, 90.0f));
    entity->updateMatrix();
    select({entity});
    struct Case
    {
        TransformMode mode;
        Editor::TransformSpace space;
        KVector3 xAxis;
    } cases[] = {
        {TRANSFORM_TRANSLATE, Editor::SPACE_GLOBAL, KVector3(1.0f, 0.0f, 0.0f)},
        {TRANSFORM_TRANSLATE, Editor::SPACE_LOCAL, KVector3(0.0f, 1.0f, 0.0f)},
        {TRANSFORM_ROTATE, Editor::SPACE_GLOBAL, KVector3(1.0f, 0.0f, 0.0f)},
        {TRANSFORM_ROTATE, Editor::SPACE_LOCAL, KVector3(0.0f, 1.0f, 0.0f)},
        {TRANSFORM_SCALE, Editor::SPACE_GLOBAL, KVector3(0.0f, 1.0f, 0.0f)}, // scale stays local
    };
    for (const Case& c : cases)
    {
        ed->setTransformMode(c.mode);
        ed->setTransformSpace(c.space);
        // The length of the difference is near zero only if direction, sign and unit length all
        // agree.
        EXPECT_NEAR((ed->getGizmoAxis(0) - c.xAxis).getLength(), 0.0f, 1e-5f) << c.mode << " " << c.space;
    }

    // A local X drag moves the object along its own X, the world's Y.
    ed->setTransformMode(TRANSFORM_TRANSLATE);
    ed->setTransformSpace(Editor::SPACE_LOCAL);
    KVector3 localX = ed->getGizmoAxis(0);
    // gizmoPoint() expects world axes, so the local axis goes in as a world direction, here (0,
    // 0.7, 0). The press still reports axis 1, because picking counts the gizmo's own axes.
    KVector2 grab = gizmoPoint(localX * 0.7f);
    press(grab);
    ASSERT_EQ(ed->getPickedAxis(), 1);
    dragTo(grab + axisOnScreen(localX) * 30.0f);
    ed->endTransformDrag();
    EXPECT_GT(entity->getPosition().y, 1.0f);
    EXPECT_NEAR(entity->getPosition().x, 0.0f, 1e-3f);
    ed->setTransformSpace(Editor::SPACE_GLOBAL);
}

TEST_F(TransformTest, APlaneHandleMovesAlongItsTwoAxesOnly)
{
    obliqueView();
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(0.0f, 0.0f, 0.0f));
    select({entity});
    struct Case
    {
        // The point to press in gizmo units, the value the press must report, and the index of the
        // component that must stay put: the handle between X and Y reports 5 and fixes component
        // 2, which is Z.
        KVector3 handle;
        int picked;
        int fixedAxis;
    } cases[] = {
        {KVector3(0.375f, 0.375f, 0.0f), 5, 2},
        {KVector3(0.375f, 0.0f, 0.375f), 6, 1},
        {KVector3(0.0f, 0.375f, 0.375f), 7, 0},
    };
    for (const Case& c : cases)
    {
        // Back to the origin for each handle, so the final position is the whole move and can be
        // checked directly.
        entity->setPosition(KVector3(0.0f, 0.0f, 0.0f));
        entity->updateMatrix();
        select({entity});
        KVector2 grab = gizmoPoint(c.handle);
        press(grab);
        ASSERT_EQ(ed->getPickedAxis(), c.picked);
        dragTo(grab + KVector2(25.0f, 18.0f));
        ed->endTransformDrag();
        KVector3 p = entity->getPosition();
        // Indexes x, y and z as an array, which relies on KVector3 holding them next to each other
        // in that order.
        const float* v = &p.x;
        EXPECT_NEAR(v[c.fixedAxis], 0.0f, 1e-3f) << c.picked;
        // Without this, a drag that moved nothing would pass the check on the fixed axis.
        EXPECT_GT(p.getLength(), 1.0f) << c.picked;
    }
}

TEST_F(TransformTest, EscapeCancelsADragWithoutAnUndoStepAndTypedNumbersSetTheExactOffset)
{
    obliqueView();
    KOEntity* entity = addEntity(makeSquare(20.0f), KVector3(3.0f, 1.0f, 0.0f));
    entity->setEulerRotation(KVector3(0.0f, 0.0f, 20.0f));
    entity->updateMatrix();
    select({entity});
    // Clears the history so far, so the counts below start from zero.
    ed->resetUndo();
    int undoIndex = ed->getUndoIndex();
    std::string title = ed->getTitle();
    KVector3 startPosition = entity->getPosition();
    KVector3 startRotation = entity->getEulerRotation();

    for (TransformMode mode : {TRANSFORM_TRANSLATE, TRANSFORM_ROTATE, TRANSFORM_SCALE})
    {
        ed->setTransformMode(mode);
        select({entity});
        // The X arrow, or the near side of the Z circle.
        KVector3 handle = mode == TRANSFORM_ROTATE ? KVector3(0.5f, -0.866f, 0.0f) : ed->getGizmoAxis(0) * 0.7f;
        KVector2 grab = gizmoPoint(handle);
        press(grab);
        ASSERT_NE(ed->getPickedAxis(), 0) << mode;
        ASSERT_TRUE(ed->isTransformDragging());
        // Moves on both screen axes, so there is a real change for the cancel to take back
        // whichever handle is held.
        dragTo(grab + KVector2(30.0f, 20.0f));
        ed->cancelTransformDrag();
        EXPECT_FALSE(ed->isTransformDragging());
        EXPECT_NEAR((entity->getPosition() - startPosition).getLength(), 0.0f, 1e-5f) << mode;
        EXPECT_NEAR((entity->getEulerRotation() - startRotation).getLength(), 0.0f, 1e-3f) << mode;
        EXPECT_EQ(entity->getScale(), KVector3(1.0f, 1.0f, 1.0f)) << mode;
        EXPECT_EQ(ed->getUndoCount(), 0) << "no undo step for a cancelled drag";
        EXPECT_EQ(ed->getUndoIndex(), undoIndex);
        EXPECT_EQ(ed->getTitle(), title);
        // Later steps of the same mouse drag do nothing.
        dragTo(grab + KVector2(60.0f, 20.0f));
        EXPECT_NEAR((entity->getPosition() - startPosition).getLength(), 0.0f, 1e-5f) << mode;
    }

    // Typed: "-2.5" along the X arrow, whatever the mouse does; Enter keeps it as one undo step.
    ed->setTransformMode(TRANSFORM_TRANSLATE);
    select({entity});
    KVector2 grab = gizmoPoint(KVector3(0.7f, 0.0f, 0.0f));
    press(grab);
    ASSERT_EQ(ed->getPickedAxis(), 1);
    dragTo(grab + KVector2(40.0f, 0.0f));
    // The minus is typed last yet ends up in front, so the sign can be given after the digits.
    for (char c : std::string("2.5-"))
        EXPECT_TRUE(ed->typeDragCharacter(c));
    EXPECT_FALSE(ed->typeDragCharacter('x'));
    EXPECT_EQ(ed->getTypedOffset(), "-2.5");
    EXPECT_FLOAT_EQ(entity->getPosition().x, startPosition.x - 2.5f);
    EXPECT_FLOAT_EQ(entity->getPosition().y, startPosition.y);
    // Once an offset has been typed, the mouse no longer steers the object until the drag ends.
    dragTo(grab + KVector2(90.0f, 10.0f));
    EXPECT_FLOAT_EQ(entity->getPosition().x, startPosition.x - 2.5f);
    // Backspace takes off the last character: "-2.5" becomes "-2.", read as -2, so x goes from 3 -
    // 2.5 = 0.5 to 3 - 2 = 1.
    EXPECT_TRUE(ed->typeDragCharacter('\b'));
    EXPECT_FLOAT_EQ(entity->getPosition().x, startPosition.x - 2.0f);
    // Ends the drag with the typed value in place, so the mouse step that follows finds nothing
    // held.
    ed->applyTypedOffset();
    EXPECT_FALSE(ed->isTransformDragging());
    dragTo(grab + KVector2(120.0f, 10.0f));
    EXPECT_FLOAT_EQ(entity->getPosition().x, startPosition.x - 2.0f);
    // The three cancelled drags left no trace; the typed one is the only step.
    EXPECT_EQ(ed->getUndoCount(), 1);
    ed->undo();
    scene = ed->getLevel()->getCurrentScene(); // undo reloads the level
    // The undo has replaced the scene's objects, so the old entity pointer must not be read any
    // more and the restored object is fetched anew.
    KOEntity* restored = scene->getEntityByIndex(0);
    ASSERT_NE(restored, nullptr);
    EXPECT_NEAR((restored->getPosition() - startPosition).getLength(), 0.0f, 1e-4f);
}

TEST_F(TransformTest, BoxSelectTakesTheCentresInsideReplacingAddingOrRemoving)
{
    KOEntity* a = addEntity(makeSquare(10.0f), KVector3(-40.0f, 0.0f, 0.0f));
    KOEntity* b = addEntity(makeSquare(10.0f), KVector3(0.0f, 0.0f, 0.0f));
    KOEntity* c = addEntity(makeSquare(10.0f), KVector3(40.0f, 0.0f, 0.0f));
    // Behind the camera: its centre projects inside the rectangle's area but is not in view.
    KOLight* behind = scene->addNewLight();
    behind->setPosition(KVector3(0.0f, -400.0f, 400.0f));
    behind->updateMatrix();
    // An entity whose box centre is off its origin counts by the box centre.
    KOEntity* offset = addEntity(makeMesh({KVector3(95.0f, 0.0f, 0.0f), KVector3(105.0f, 0.0f, 0.0f),
                                           KVector3(100.0f, 10.0f, 0.0f)}),
                                 KVector3(-100.0f, 0.0f, 0.0f));
    // Finds the smallest rectangle around the projected points and widens it by 5 pixels on each
    // side, so a single point gives a box of 10 by 10. The huge start values make the first point
    // set all four limits.
    auto around = [&](const std::vector<KVector3>& points, KVector2* lo, KVector2* hi) {
        *lo = KVector2(1e9f, 1e9f);
        *hi = KVector2(-1e9f, -1e9f);
        for (const KVector3& p : points)
        {
            KVector2 s = screen(p);
            lo->x = std::fmin(lo->x, s.x - 5.0f);
            lo->y = std::fmin(lo->y, s.y - 5.0f);
            hi->x = std::fmax(hi->x, s.x + 5.0f);
            hi->y = std::fmax(hi->y, s.y + 5.0f);
        }
    };
    KVector2 lo, hi;
    around({a->getTransformedPosition(), b->getTransformedPosition()}, &lo, &hi);
    ed->clearSelection();
    ed->selectInRectangle(scene, hi, lo, Editor::BOX_REPLACE); // corners in any order
    EXPECT_EQ(ed->getSelection(), (std::vector<KObject3d*>{a, b}));

    // The offset mesh spans x from 95 to 105 and y from 0 to 10, so with its entity at x = -100
    // the box centre is (0, 5, 0). This rectangle takes it in together with c. It also covers b,
    // which is already selected and must not be listed twice.
    around({c->getTransformedPosition(), KVector3(0.0f, 3.0f, 0.0f)}, &lo, &hi);
    ed->selectInRectangle(scene, lo, hi, Editor::BOX_ADD);
    EXPECT_EQ(ed->getSelection(), (std::vector<KObject3d*>{a, b, c, offset}));

    around({a->getTransformedPosition()}, &lo, &hi);
    ed->selectInRectangle(scene, lo, hi, Editor::BOX_REMOVE);
    // The comparison depends on order: removing a leaves the others in the order they had.
    EXPECT_EQ(ed->getSelection(), (std::vector<KObject3d*>{b, c, offset}));

    // The whole view: every object in front of the camera, not the one behind it.
    ed->selectInRectangle(scene, KVector2(0.0f, 0.0f), KVector2((float)WIDTH, (float)HEIGHT), Editor::BOX_REPLACE);
    EXPECT_EQ(ed->getSelection(), (std::vector<KObject3d*>{a, b, c, offset}));
    // An empty rectangle replaces the selection by nothing.
    ed->selectInRectangle(scene, KVector2(1.0f, 1.0f), KVector2(2.0f, 2.0f), Editor::BOX_REPLACE);
    EXPECT_TRUE(ed->getSelection().empty());
}

}
