// Selection and picking: rays from the editor camera against entity triangles (facing rules,
// inactive and invisible entities), the helper shapes of lights, sounds and cameras that grow
// with the distance, the text placeholder, the tie-break and the far distance; the left-press
// action and select all.
#include "EditorSceneFixture.h"

#include "KArmature.h"
#include "KMesh.h"
#include "KOBone.h"
#include "KOLight.h"
#include "KSkinData.h"
#include "KSkinPoint.h"
#include "KSubMesh.h"
#include "KOSound.h"
#include "KOText.h"
#include "TestSupport.h"

namespace
{

using PickingTest = EditorSceneTest;

// One row of the facing table. hit is the expected answer written out by hand, so the table states
// the rule itself and a mistake in the picking code cannot carry over into the expectation.
struct FacingCase
{
    bool facingCamera;
    K_CULL_MODES cull;
    bool hit;
};

TEST_F(PickingTest, EntityTrianglesFollowTheDisplayFacingRules)
{
    // The camera looks down on the plane z = 0: a square facing +Z faces it.
    const FacingCase cases[] = {
        {true, K_CULL_BACK, true},   {false, K_CULL_BACK, false}, {true, K_CULL_FRONT, false},
        {false, K_CULL_FRONT, true}, {true, K_CULL_NONE, true},   {false, K_CULL_NONE, true},
        {true, K_CULL_FRONT_BACK, false},
    };
    // Each row starts from a cleared scene. A square left from the row before would lie at the
    // same place and could be returned instead of the one under test.
    for (const FacingCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "facing " << c.facingCamera << " cull " << c.cull);
        scene->clearObjects();
        KOEntity* entity = addEntity(makeSquare(20.0f, c.facingCamera, c.cull), KVector3(0.0f, 0.0f, 0.0f));
        KVector3 start, end, hitPoint;
        // The aim is off the centre on purpose: a pick that returned the entity's position (0, 0,
        // 0) instead of the point on the triangle would fail the checks on x and y.
        rayThrough(KVector3(2.0f, 3.0f, 0.0f), &start, &end);
        KObject3d* picked = ed->pickObject(scene, start, end, &hitPoint);
        EXPECT_EQ(picked, c.hit ? entity : nullptr);
        if (c.hit)
        {
            EXPECT_NEAR(hitPoint.x, 2.0f, 0.01f);
            EXPECT_NEAR(hitPoint.y, 3.0f, 0.01f);
            EXPECT_NEAR(hitPoint.z, 0.0f, 0.01f);
        }
    }
}

// Neither flag takes an entity out of picking in the editor; only the lack of a mesh does. The
// same ray serves all three picks, so the differing results come from the entity alone.
TEST_F(PickingTest, InactiveAndInvisibleEntitiesArePickedAndMeshlessOnesNever)
{
    KMeshRef* square = makeSquare(20.0f);
    KOEntity* entity = addEntity(square, KVector3(0.0f, 0.0f, 0.0f));
    KVector3 start, end;
    rayThrough(KVector3(0.0f, 0.0f, 0.0f), &start, &end);

    entity->setActive(false);
    EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), entity);
    // Active again before the next check, so that invisibility is tested by itself and not
    // together with inactivity.
    entity->setActive(true);
    entity->setInvisible(true);
    EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), entity);

    scene->clearObjects();
    KOEntity* meshless = scene->addNewEntity(nullptr);
    meshless->updateMatrix();
    EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), nullptr);
}

TEST_F(PickingTest, SkinnedEntitiesArePickedInTheirPoseAtEveryPick)
{
    // A square skinned to one bone; its boxes span every pose used here.
    KMeshRef* ref = makeSquare(20.0f);
    KMesh* mesh = ref->getMesh();
    KSubMesh* sub = mesh->getSubMesh(0);
    KArmature* armature = mesh->createArmature();
    armature->allocBones(1);
    KOBone* bone = armature->addNewBone();
    bone->updateMatrix();
    // The inverse pose is taken while the bone is still at rest, after its matrix is updated and
    // before the loop moves it. Bone movements are measured against this pose: with the bone at x
    // = 30 the whole square shifts by 30.
    armature->constructBonesInversePoseMatrix();
    KSkinData* skin = sub->createSkinData();
    KSkinPoint* points = skin->allocPoints(sub->getVerticesSize());
    // Every vertex has one link with the full weight of 1, so the square follows the bone rigidly
    // and the expected hit can be worked out by adding the bone's x.
    for (unsigned int i = 0; i < sub->getVerticesSize(); i++)
    {
        points[i].setVertexId(i);
        points[i].allocateBonesLinks(1);
        points[i].getWeights()[0] = 1.0f;
    }
    *sub->getBoundingBox() = KBox3d(KVector3(-100.0f, -100.0f, -1.0f), KVector3(100.0f, 100.0f, 1.0f));
    *mesh->getBoundingBox() = *sub->getBoundingBox();
    KOEntity* entity = addEntity(ref, KVector3(0.0f, 0.0f, 0.0f));

    // The pose moves between picks: each pick sees the bone where it is now.
    struct Case
    {
        float boneX, pickX;
        bool hit;
    };
    // The order of the rows matters. A pose kept from row 1 would still hit at 2 in row 2, and one
    // kept from row 3 would still hit at 32 in row 4. Row 3 hits at 32 because that is point 2 of
    // the square moved by 30.
    const Case cases[] = {{0.0f, 2.0f, true}, {30.0f, 2.0f, false}, {30.0f, 32.0f, true}, {0.0f, 32.0f, false},
                          {0.0f, 2.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "bone at " << c.boneX << ", pick at " << c.pickX);
        bone->setPosition(KVector3(c.boneX, 0.0f, 0.0f));
        bone->updateMatrix();
        KVector3 start, end, hitPoint;
        rayThrough(KVector3(c.pickX, 3.0f, 0.0f), &start, &end);
        EXPECT_EQ(ed->pickObject(scene, start, end, &hitPoint), c.hit ? entity : nullptr);
        if (c.hit)
            EXPECT_NEAR(hitPoint.x, c.pickX, 0.01f);
    }
}

// Each helper is bracketed by two rays, one that must hit and one that must miss. The light's edge
// has to fall between 0.8 and 1.3 radii and the sound's between 1.6 and 1.9, at both distances.
TEST_F(PickingTest, LightSpheresGrowWithDistanceAndSoundsAreLarger)
{
    // The sphere mesh has radius 1; the icon scale is distance x 10 / viewport height.
    KOCamera* camera = ed->getCamera();
    KVector3 eye = camera->getTransformedPosition();
    // The camera looks along its own -Z and has +X to its side. Places built from these two
    // directions stay on the view axis or straight beside it, whatever way the fixture's camera is
    // turned.
    KVector3 forward = camera->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
    KVector3 side = camera->getUniformRotatedVector(KVector3(1.0f, 0.0f, 0.0f));
    const float distances[] = {50.0f, 5000.0f};
    for (float d : distances)
    {
        SCOPED_TRACE(d);
        // The expected size is proportional to the distance: 50 gives 500 / HEIGHT and 5000 gives
        // 50000 / HEIGHT, a hundred times more. A helper of fixed size could not pass both rounds.
        float radius = d * 10.0f / HEIGHT;
        KVector3 place = eye + forward * d;
        KVector3 start, end;

        scene->clearObjects();
        KOLight* light = scene->addNewLight();
        light->setPosition(place);
        light->updateMatrix();
        rayThrough(place + side * (radius * 0.8f), &start, &end);
        EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), light);
        rayThrough(place + side * (radius * 1.3f), &start, &end);
        EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), nullptr);

        // The light is removed first, since it stood at the very place where the sound goes.
        scene->clearObjects();
        KOSound* sound = scene->addNewSound(nullptr);
        sound->setPosition(place);
        sound->updateMatrix();
        rayThrough(place + side * (radius * 1.6f), &start, &end);
        EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), sound);
        rayThrough(place + side * (radius * 1.9f), &start, &end);
        EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), nullptr);
    }
}

// Both entities share one mesh and one position, so the ray meets them at equal distance and only
// the order of adding can decide.
TEST_F(PickingTest, TheLaterOfTwoCoincidentObjectsWins)
{
    KMeshRef* square = makeSquare(20.0f);
    addEntity(square, KVector3(0.0f, 0.0f, 0.0f));
    KOEntity* second = addEntity(square, KVector3(0.0f, 0.0f, 0.0f));
    KVector3 start, end;
    rayThrough(KVector3(0.0f, 0.0f, 0.0f), &start, &end);
    EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), second);

    // A nearer object still beats a later one.
    scene->clearObjects();
    // The nearer square is added first, so the two rules pull apart: by order the other square
    // would win, by distance this one does.
    KOEntity* nearer = addEntity(square, KVector3(0.0f, 0.0f, 5.0f));
    addEntity(square, KVector3(0.0f, 0.0f, 0.0f));
    rayThrough(KVector3(0.0f, 0.0f, 5.0f), &start, &end);
    EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), nearer);
}

TEST_F(PickingTest, AnEmptyTextIsPickedOnItsPlaceholder)
{
    KTEST_REQUIRE_TESTDATA();
    ed->setSelectionCenter(KVector3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(ed->addText(ktest::testdata("fonts/DejaVuSans.ttf").c_str()));
    KOText* text = scene->getTextByIndex(0);
    text->setText("");
    text->updateMatrix();
    const KBox3d* box = text->getBoundingBox();
    // This makes sure that the text's own box has no width, so a hit further down has to come from
    // the placeholder.
    ASSERT_EQ(box->max.x, 0.0f);

    KOText* icon = ed->getTextIcon();
    // The icon gets the text's font before its box is read, because the box is measured from
    // glyphs of that font.
    icon->setFontRef(text->getFontRef());
    KBox3d iconBox = *icon->getBoundingBox();
    ASSERT_GT(iconBox.max.x - iconBox.min.x, 0.0f);
    KVector3 start, end;
    // The box centre is in local coordinates; the text's own transform takes it to the world,
    // since the placeholder is drawn where the text stands.
    rayThrough(text->getTransformedVector(iconBox.getCenter()), &start, &end);
    EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), text);

    // Well beside the placeholder nothing is hit.
    KVector3 beside = iconBox.getCenter() + KVector3((iconBox.max.x - iconBox.min.x) * 3.0f, 0.0f, 0.0f);
    // Three box widths from the centre is 2.5 widths past the right edge, well clear of the
    // placeholder.
    rayThrough(text->getTransformedVector(beside), &start, &end);
    EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), nullptr);
}

// The square stays 500 units away while the far distance goes from 400 to 600. The pick has to
// change from nothing to the entity with no change to the object itself.
TEST_F(PickingTest, OnlyTrianglesWithinTheFarDistanceCount)
{
    KOCamera* camera = ed->getCamera();
    KVector3 eye = camera->getTransformedPosition();
    KVector3 forward = camera->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
    KOEntity* entity = addEntity(makeSquare(40.0f), KVector3(0.0f, 0.0f, 0.0f));
    // Face the square to the camera, 500 units away.
    entity->setPosition(eye + forward * 500.0f);
    // Taking over the camera's rotation turns the square's +Z side back towards the eye, so a miss
    // cannot be blamed on culling.
    entity->setEulerRotation(camera->getEulerRotation());
    entity->updateMatrix();

    camera->setClippingFar(400.0f);
    // The matrices are brought up to date before the ray is asked for, so that the ray ends at the
    // new far distance.
    camera->updateCurrentMatrices();
    // In the middle of the view the ray runs along the view axis, so its length is plain depth and
    // can be compared with the clipping distances.
    MouseState::getInstance()->update(WIDTH * 0.5f, HEIGHT * 0.5f);
    KVector3 start, end;
    ed->getMouseRay(&start, &end);
    // The ray does not begin at the eye: with the far distance at 400 it is 399 long, which leaves
    // 1 unit before its start.
    EXPECT_NEAR((end - start).getLength(), 399.0f, 0.01f);
    EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), nullptr);

    camera->setClippingFar(600.0f);
    camera->updateCurrentMatrices();
    ed->getMouseRay(&start, &end);
    EXPECT_EQ(ed->pickObject(scene, start, end, nullptr), entity);
}

TEST_F(PickingTest, PressSelectsReplacesAddsAndClears)
{
    KMeshRef* square = makeSquare(20.0f);
    // b lies on the gizmo's -X side while a is selected, so clicking it grabs no arrow.
    KOEntity* a = addEntity(square, KVector3(60.0f, 0.0f, 0.0f));
    KOEntity* b = addEntity(square, KVector3(-60.0f, 0.0f, 0.0f));
    int undoBefore = ed->getUndoCount();

    mouseAt(a->getTransformedPosition());
    ed->selectObjects(scene, false);
    ASSERT_EQ(ed->getSelection(), std::vector<KObject3d*>{a});
    EXPECT_EQ(ed->getUndoCount(), undoBefore); // selecting changes nothing to undo

    // The selection centre is recomputed after each change of selection, before the next press. It
    // places the gizmo, and one left at an old place could take a press meant for an object.
    ed->setSelectionCenter(ed->computeSelectionCenter());
    mouseAt(b->getTransformedPosition());
    ed->selectObjects(scene, true);
    EXPECT_EQ(ed->getSelection(), (std::vector<KObject3d*>{a, b}));
    ed->selectObjects(scene, true); // Shift+click again removes it
    EXPECT_EQ(ed->getSelection(), std::vector<KObject3d*>{a});

    ed->setSelectionCenter(ed->computeSelectionCenter());
    mouseAt(b->getTransformedPosition());
    ed->selectObjects(scene, false);
    EXPECT_EQ(ed->getSelection(), std::vector<KObject3d*>{b});

    // Empty space: Shift keeps the selection, a plain click empties it.
    ed->setSelectionCenter(ed->computeSelectionCenter());
    mouseAt(KVector3(0.0f, 200.0f, 0.0f));
    ed->selectObjects(scene, true);
    EXPECT_EQ(ed->getSelection(), std::vector<KObject3d*>{b});
    ed->selectObjects(scene, false);
    EXPECT_TRUE(ed->getSelection().empty());
}

// Three calls walk through the states: a partial selection is completed, a full one is emptied,
// and an empty one is filled.
TEST_F(PickingTest, SelectAllTogglesEverythingInSceneOrder)
{
    KMeshRef* square = makeSquare(20.0f);
    KOEntity* a = addEntity(square, KVector3(0.0f, 0.0f, 0.0f));
    KOLight* light = scene->addNewLight();
    KOEntity* c = addEntity(square, KVector3(10.0f, 0.0f, 0.0f));
    std::vector<KObject3d*> all{a, light, c};

    // A partial selection in reverse order. The result must still be a, light, c, so selecting all
    // may not simply append what is missing to the present list, which would give c, a, light.
    ed->setSelection({c, a});
    ed->selectAll();
    EXPECT_EQ(ed->getSelection(), all);
    ed->selectAll();
    EXPECT_TRUE(ed->getSelection().empty());
    ed->selectAll();
    EXPECT_EQ(ed->getSelection(), all);
}

}
