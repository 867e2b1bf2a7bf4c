// Object creation, names, duplicate and delete, links that keep the world transform.
#include "EditorTestSupport.h"

#include "KEngine.h"
#include "KLevel.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KScene.h"
#include "KTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace ktest;

#include <cstdio>

namespace
{
// A fresh empty level for each test.
Editor* freshEditor()
{
    Editor* editor = edtest::editor();
    if (editor)
    {
        // Undo history and camera are reset along with the level, because tests below count undo
        // steps from zero and expect new objects at a place computed from the home pose.
        editor->newLevel();
        editor->resetUndo();
        editor->resetView();
    }
    return editor;
}

KScene* scene(Editor* editor)
{
    return edtest::currentScene(editor);
}

void expectNear(const KVector3& a, const KVector3& b)
{
    // The tolerance is absolute and per component. Euler angles are compared as plain numbers too,
    // so 270 would not match -90 although both are the same turn.
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}

TEST(EditorObjects, UniqueNamesFillTheFirstGapWithExactComparison)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    // The number taken is the lowest free one, whatever the order of the objects: with 0 and 2
    // present it is 1, with 2, 1, 0 it is 3. Names that differ in case, in an extra zero or in a
    // trailing space don't occupy "Entity0", and an empty name is passed over.
    struct Case
    {
        std::vector<const char*> existing;
        const char* expected;
    } cases[] = {
        {{}, "Entity0"},
        {{"Entity0", "Entity2"}, "Entity1"},
        {{"Entity0", "Entity1", "Entity2"}, "Entity3"},
        {{"Entity2", "Entity1", "Entity0"}, "Entity3"},
        {{"entity0", "Entity00", "Entity0 "}, "Entity0"},
        {{"", "Entity0"}, "Entity1"},
    };
    for (const Case& c : cases)
    {
        editor->newLevel();
        // Lights carry the "Entity" names: a name counts as taken whatever kind of object has it.
        // Setting it directly on the object bypasses the editor's own naming.
        for (const char* name : c.existing)
            scene(editor)->addNewLight()->setName(name);
        // Goes in as the wished name and comes back as the free one; it stays "Entity0" where that
        // is unused.
        std::string name = "Entity0";
        editor->makeUniqueName("Entity", &name);
        EXPECT_EQ(name, c.expected);
    }
}

TEST(EditorObjects, AddedObjectsAreNamedPlacedAndSelectedAlone)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    ASSERT_TRUE(editor->addEntity("gui/meshs/box.mesh"));
    // New objects go in front of the camera, not to the selection: at the home pose onto the
    // ground in the middle of the view.
    editor->setSelectionCenter(KVector3(1.0f, 2.0f, 3.0f));
    KOCamera* home = editor->getCamera();
    const KVector3 inFront =
        home->getPosition() + home->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f)) * 261.080756f;
    // Checks the distance constant before it is relied on: the point must lie on the ground plane
    // z = 0. A changed home pose then shows up here and not just as a wrong object position
    // further down.
    EXPECT_NEAR(inFront.z, 0.0f, 1e-3f);
    EXPECT_NEAR(inFront.y, -32.18f, 1e-2f);
    editor->addLight();
    editor->addCamera();
    // The failing adds come after the camera, so the checks below also prove that they leave the
    // object list and the selection alone: Camera0 must still be the one selected object.
    EXPECT_FALSE(editor->addEntity("gui/meshs/missing.mesh"));
    EXPECT_FALSE(editor->addEntity(nullptr));
    EXPECT_FALSE(editor->addSound("missing.wav"));
    EXPECT_FALSE(editor->addText("missing.ttf"));

    EXPECT_EQ(edtest::objectNames(editor), std::vector<std::string>({"Entity0", "Light0", "Camera0"}));
    ASSERT_EQ(editor->getSelection().size(), 1u);
    KObject3d* camera = editor->getSelection()[0];
    EXPECT_STREQ(camera->getName(), "Camera0");
    expectNear(camera->getPosition(), inFront);
    expectNear(camera->getEulerRotation(), KVector3(90.0f, 0.0f, 0.0f));
    EXPECT_EQ(scene(editor)->getLightByIndex(0)->getRadius(), 1000.0f);
    expectNear(scene(editor)->getObjectByIndex(0)->getPosition(), inFront);
    // Elsewhere in the view, at the pivot distance on the view axis.
    KOCamera* view = editor->getCamera();
    view->setPosition(KVector3(500.0f, 0.0f, 50.0f));
    // These angles turn the view from -Z to +Y and then to -X. That axis is level at z = 50 and
    // never meets the ground, so the light lands at 500 - 261.0808 = 238.9192 on X, with y and z
    // unchanged.
    view->setEulerRotation(KVector3(90.0f, 0.0f, 90.0f));
    view->updateMatrix();
    editor->addLight();
    expectNear(editor->getSelection()[0]->getPosition(), KVector3(500.0f - 261.0808f, 0.0f, 50.0f));
    // Deleted through the scene and not through the editor, so no undo step is added and the count
    // below stays at four. The selection still holds the deleted light's pointer and has to be
    // cleared right after.
    scene(editor)->deleteObject(editor->getSelection()[0]);
    editor->clearSelection();
    editor->resetView();
    // Each added object is one undo step (the fourth, a light, too); failed adds are none.
    EXPECT_EQ(editor->getUndoCount(), 4);
}

TEST(EditorObjects, DuplicateAndDeleteAMixedSelection)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    editor->addLight();
    KObject3d* light = editor->getSelection()[0];
    ASSERT_TRUE(editor->addEntity("gui/meshs/box.mesh"));
    KObject3d* entity = editor->getSelection()[0];
    entity->setPosition(KVector3(5.0f, 0.0f, 0.0f));
    entity->updateMatrix();

    // Light first, then the entity: the copies follow that order.
    editor->setSelection({light, entity});
    editor->duplicateSelection();
    EXPECT_EQ(edtest::objectNames(editor), std::vector<std::string>({"Light0", "Entity0", "Light1", "Entity1"}));
    ASSERT_EQ(editor->getSelection().size(), 2u);
    EXPECT_STREQ(editor->getSelection()[0]->getName(), "Light1");
    EXPECT_STREQ(editor->getSelection()[1]->getName(), "Entity1");
    // One grid step along X from the original.
    expectNear(editor->getSelection()[1]->getPosition(), KVector3(6.0f, 0.0f, 0.0f));
    expectNear(editor->getSelection()[0]->getPosition(),
               light->getPosition() + KVector3(1.0f, 0.0f, 0.0f));

    // A parent selected before its child and grand-child: all go, children first.
    KObject3d* child = editor->getSelection()[1];
    // Builds the chain Light0, Entity1, unnamed light. The selection then lists the grand-child
    // before the child, so neither the selection order nor its reverse puts children first;
    // deletion has to work the order out from the links.
    KObject3d* grandChild = scene(editor)->addNewLight();
    ASSERT_TRUE(child->linkTo(light));
    ASSERT_TRUE(grandChild->linkTo(child));
    editor->setSelection({light, grandChild, child});
    editor->deleteSelection();
    EXPECT_TRUE(editor->getSelection().empty());
    EXPECT_EQ(edtest::objectNames(editor), std::vector<std::string>({"Entity0", "Light1"}));

    // With nothing selected, deleting is a no-op: the two remaining objects stay.
    editor->deleteSelection();
    EXPECT_EQ(scene(editor)->getObjectsNumber(), 2u);
}

TEST(EditorObjects, DuplicatingTwentyThousandNamesThemInOnePass)
{
    // Searching the scene again for every candidate number of every copy would not finish here.
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    const unsigned int count = 20000;
    std::vector<KObject3d*> lights;
    for (unsigned int i = 0; i < count; i++)
    {
        lights.push_back(scene(editor)->addNewLight());
        lights.back()->setName(("Crate" + std::to_string(i)).c_str());
    }
    // Sits among the crates, so the count for one base must survive a different base in between.
    // The copies of Crate0 to Crate4 take 20000 to 20004, Lamp's copy is at index 5, and Crate5's
    // copy at index 6 goes on with 20005.
    lights.insert(lights.begin() + 5, scene(editor)->addNewLight());
    lights[5]->setName("Lamp"); // another base: its copy takes "Lamp1"
    editor->setSelection(lights);
    editor->duplicateSelection();
    const std::vector<KObject3d*>& copies = editor->getSelection();
    ASSERT_EQ(copies.size(), (size_t)count + 1);
    EXPECT_STREQ(copies[0]->getName(), "Crate20000");
    EXPECT_STREQ(copies[5]->getName(), "Lamp1");
    EXPECT_STREQ(copies[6]->getName(), "Crate20005");
    EXPECT_STREQ(copies[count]->getName(), "Crate39999");
}

TEST(EditorObjects, DuplicatesTakeTheNextFreeNumberOfTheirNameAndAGridStepInTheWorld)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    ASSERT_TRUE(editor->addEntity("gui/meshs/box.mesh"));
    KObject3d* crate = editor->getSelection()[0];
    crate->setName("Crate");
    editor->getSnapSettings().gridStep = 2.5f;
    std::vector<KObject3d*> made;
    for (const char* expected : {"Crate1", "Crate2"})
    {
        // Duplicating leaves the copy selected, so the original is selected again to make the
        // second copy from it too.
        editor->setSelection({crate});
        editor->duplicateSelection();
        ASSERT_EQ(editor->getSelection().size(), 1u);
        EXPECT_STREQ(editor->getSelection()[0]->getName(), expected);
        made.push_back(editor->getSelection()[0]);
    }
    // A copy of a numbered copy: the same base, the next free number.
    editor->setSelection({made[0]});
    editor->duplicateSelection();
    EXPECT_STREQ(editor->getSelection()[0]->getName(), "Crate3");
    expectNear(editor->getSelection()[0]->getTransformedPosition(),
               made[0]->getTransformedPosition() + KVector3(2.5f, 0.0f, 0.0f));

    // A child of a turned parent still moves along the world's X.
    KObject3d* parent = scene(editor)->addNewLight();
    // With this turn the parent's own X points along the world's Y, so adding the step to the
    // local position would move the copy the wrong way. A world step of (2.5, 0, 0) is (0, -2.5,
    // 0) in the parent's space.
    parent->setEulerRotation(KVector3(0.0f, 0.0f, 90.0f));
    parent->updateMatrix();
    editor->linkObjects(parent, crate);
    scene(editor)->updateObjectsMatrices();
    KVector3 before = crate->getTransformedPosition();
    editor->setSelection({crate});
    editor->duplicateSelection();
    KObject3d* copy = editor->getSelection()[0];
    EXPECT_EQ(copy->getParent(), parent);
    // Brings the world matrices up to date with the new links and positions before the transformed
    // position is read.
    scene(editor)->updateObjectsMatrices();
    expectNear(copy->getTransformedPosition(), before + KVector3(2.5f, 0.0f, 0.0f));
    // freshEditor has no line that restores the snap settings, and the mixed-selection test
    // expects a step of 1, so it is put back here.
    editor->getSnapSettings().gridStep = 1.0f;
}

TEST(EditorObjects, LinkAndUnlinkKeepTheWorldTransform)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    KScene* s = scene(editor);
    KObject3d* parent = s->addNewLight();
    KObject3d* child = s->addNewLight();
    parent->setPosition(KVector3(10.0f, 0.0f, 0.0f));
    parent->setEulerRotation(KVector3(0.0f, 0.0f, 90.0f));
    parent->setScale(KVector3(2.0f, 2.0f, 2.0f));
    parent->updateMatrix();
    child->setPosition(KVector3(10.0f, 4.0f, 0.0f));
    child->setScale(KVector3(2.0f, 2.0f, 2.0f));
    child->updateMatrix();
    // Copied by value, because linking and updateMatrix rewrite the child's own matrix.
    KMatrix4x4 world = *child->getMatrix();

    editor->linkObjects(parent, child);
    EXPECT_EQ(child->getParent(), parent);
    // The local values undo the parent's transform. The world offset (0, 4, 0) turned back by 90
    // degrees is (4, 0, 0), and divided by the scale 2 it is (2, 0, 0). The scale becomes 2 / 2 =
    // 1 and the angle 0 - 90 = -90.
    expectNear(child->getScale(), KVector3(1.0f, 1.0f, 1.0f));
    expectNear(child->getPosition(), KVector3(2.0f, 0.0f, 0.0f));
    expectNear(child->getEulerRotation(), KVector3(0.0f, 0.0f, -90.0f));
    // Rebuilds the matrix from the new local values and the parent, so the loop compares the
    // recomposed world transform with the one saved before linking.
    child->updateMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(child->getMatrix()->entries[i], world.entries[i], 1e-4f) << i;

    editor->unlinkObject(parent, child);
    EXPECT_EQ(child->getParent(), nullptr);
    expectNear(child->getScale(), KVector3(2.0f, 2.0f, 2.0f));
    expectNear(child->getPosition(), KVector3(10.0f, 4.0f, 0.0f));
    expectNear(child->getEulerRotation(), KVector3(0.0f, 0.0f, 0.0f));

    // A null parent and a link to itself are both ignored, and the child stays without a parent.
    editor->unlinkObject(nullptr, child);
    editor->linkObjects(child, child);
    EXPECT_EQ(child->getParent(), nullptr);
}
