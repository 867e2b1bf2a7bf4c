// The undo history: one step per completed change, merged field edits, the ring's limits, the
// selection kept by name, the unsaved mark, and applied materials undone and saved with the level.
#include "EditorTestSupport.h"

#include "KLevelFile.h"
#include "KMeshFile.h"

#include "KBehavior.h"
#include "KLevel.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KScene.h"
#include "KTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace ktest;

namespace
{
Editor* freshEditor()
{
    Editor* editor = edtest::editor();
    if (editor)
        editor->newLevel();
    return editor;
}

KScene* scene(Editor* editor)
{
    return edtest::currentScene(editor);
}

std::vector<std::string> names(Editor* editor)
{
    return edtest::objectNames(editor);
}

// The level as its file would hold it.
std::string levelText(Editor* editor, const ScratchDir& dir)
{
    std::string path = dir.file("compare.level");
    EXPECT_TRUE(xmlLevelSave(editor->getLevel(), path.c_str(), false));
    return readFile(path);
}

bool endsWithStar(const std::string& title)
{
    return title.size() >= 2 && title.compare(title.size() - 2, 2, " *") == 0;
}

std::string writeMesh(const std::string& path, float red)
{
    KMesh* mesh = KMesh::getNew();
    mesh->allocMaterials(1);
    mesh->addNewMaterial()->setDiffuse(KVector3(red, 0.5f, 0.25f));
    EXPECT_TRUE(xmlMeshSave(path.c_str(), mesh));
    mesh->destroy();
    return path;
}

float fileDiffuseRed(const std::string& path)
{
    KMesh* mesh = KMesh::getNew();
    float red = -1.0f;
    if (xmlMeshLoad(path.c_str(), mesh) && mesh->getMaterialsNumber() > 0)
        red = mesh->getMaterial(0)->getDiffuse().x;
    mesh->destroy();
    return red;
}
}

TEST(EditorUndo, WorkedSequence)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    // Nothing to undo or redo at the start.
    editor->undo();
    editor->redo();
    EXPECT_EQ(editor->getUndoIndex(), 0);
    EXPECT_EQ(editor->getUndoCount(), 0);

    // Change A is recorded once done: the state after it goes to slot 1, the start state is in 0.
    editor->addLight();
    EXPECT_EQ(editor->getUndoIndex(), 1);
    EXPECT_EQ(editor->getUndoCount(), 1);
    EXPECT_EQ(editor->getRedoCount(), 0);
    EXPECT_TRUE(isFileExist(editor->getSnapshotPath(0).c_str()));

    editor->undo();
    EXPECT_EQ(editor->getUndoIndex(), 0);
    EXPECT_EQ(editor->getUndoCount(), 0);
    EXPECT_EQ(editor->getRedoCount(), 1);
    EXPECT_EQ(scene(editor)->getObjectsNumber(), 0u);

    editor->redo();
    EXPECT_EQ(editor->getUndoIndex(), 1);
    EXPECT_EQ(names(editor), std::vector<std::string>({"Light0"}));
    // A second redo does nothing.
    editor->redo();
    EXPECT_EQ(editor->getUndoIndex(), 1);
    EXPECT_EQ(scene(editor)->getObjectsNumber(), 1u);
}

TEST(EditorUndo, EveryChangeIsOneStepAndSelectingIsNone)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    ScratchDir dir;
    struct Case
    {
        const char* name;
        std::function<void(Editor*)> change;
        int steps;
    };
    auto first = [](Editor* e) { return scene(e)->getObjectByName("Light0"); };
    // Snapshots live in their own directory: file names must not depend on the current one.
    std::string box = edtest::dataDirectory() + "/gui/meshs/box.mesh";
    const Case cases[] = {
        {"add light", [](Editor* e) { e->addLight(); }, 1},
        {"add camera", [](Editor* e) { e->addCamera(); }, 1},
        {"add entity", [&](Editor* e) { e->addEntity(box.c_str()); }, 1},
        {"duplicate", [&](Editor* e) { e->setSelection({first(e)}); e->duplicateSelection(); }, 1},
        {"delete", [](Editor* e) { e->setSelection({scene(e)->getObjectByName("Light1")}); e->deleteSelection(); }, 1},
        {"link", [](Editor* e) { e->linkObjects(scene(e)->getObjectByName("Light0"), scene(e)->getObjectByName("Camera0")); }, 1},
        {"add scene", [](Editor* e) { e->addScene("Second"); }, 1},
        {"switch scene", [](Editor* e) { e->switchScene(0); }, 1},
        {"scene setup", [&](Editor* e) { e->setupCurrentScene("Arena", dir.file("arena.lua").c_str()); }, 1},
        {"add behaviour", [&](Editor* e) { e->addBehavior(first(e), "LookAt", nullptr); }, 1},
        {"remove behaviour", [&](Editor* e) { e->removeBehavior(first(e), 0); }, 1},
        {"delete scene", [](Editor* e) { e->deleteCurrentScene(); }, 1},
        {"select all", [](Editor* e) { e->selectAll(); }, 0},
        {"switch to the current scene", [](Editor* e) { e->switchScene(e->getLevel()->getCurrentSceneId()); }, 0},
        {"toggle", [&](Editor* e) { e->toggleSelection(first(e)); }, 0},
        {"delete nothing", [](Editor* e) { e->clearSelection(); e->deleteSelection(); }, 0},
        {"duplicate nothing", [](Editor* e) { e->clearSelection(); e->duplicateSelection(); }, 0},
        {"release without drag", [](Editor* e) { e->endTransformDrag(); }, 0},
    };
    editor->addLight();
    editor->addCamera();
    editor->addScene("Other");
    editor->switchScene(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string before = levelText(editor, dir);
        int count = editor->getUndoCount();
        c.change(editor);
        std::string after = levelText(editor, dir);
        ASSERT_EQ(editor->getUndoCount(), count + c.steps);
        if (c.steps == 0)
            continue;
        ASSERT_NE(after, before);
        // One undo takes back exactly this change, one redo brings it back.
        editor->undo();
        EXPECT_EQ(levelText(editor, dir), before);
        editor->redo();
        EXPECT_EQ(levelText(editor, dir), after);
    }
}

TEST(EditorUndo, TwoChangesBackAndForthAndANewChangeEndsRedo)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    editor->addLight();
    editor->addCamera();
    editor->undo();
    editor->undo();
    EXPECT_EQ(scene(editor)->getObjectsNumber(), 0u);
    editor->redo();
    editor->redo();
    EXPECT_EQ(names(editor), std::vector<std::string>({"Light0", "Camera0"}));

    editor->undo();
    EXPECT_EQ(names(editor), std::vector<std::string>({"Light0"}));
    editor->addLight();
    EXPECT_EQ(editor->getRedoCount(), 0);
    editor->redo();
    EXPECT_EQ(names(editor), std::vector<std::string>({"Light0", "Light1"}));
}

TEST(EditorUndo, FortyChangesUndoNeverPastTheNewest32Slots)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    for (int i = 0; i < 40; ++i)
        editor->addLight();
    EXPECT_EQ(editor->getUndoIndex(), 40 % 32);
    // The present state takes one slot, so 31 steps back remain: 40 - 31 = 9 lights.
    int undos = 0;
    for (int i = 0; i < 50; ++i)
    {
        unsigned int before = scene(editor)->getObjectsNumber();
        editor->undo();
        if (scene(editor)->getObjectsNumber() != before)
            undos++;
    }
    EXPECT_EQ(undos, 31);
    EXPECT_EQ(scene(editor)->getObjectsNumber(), 9u);
    EXPECT_EQ(editor->getUndoCount(), 0);
}

TEST(EditorUndo, EditsOfOneFieldMergeIntoOneStep)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    editor->addLight();
    KObject3d* light = editor->getSelection()[0];
    light->setPosition(KVector3(0.0f, 0.0f, 0.0f));
    editor->recordChange();
    int start = editor->getUndoCount();
    // Typing "1", "12", "125" into X: one step.
    for (float x : {1.0f, 12.0f, 125.0f})
    {
        light->setPosition(KVector3(x, 0.0f, 0.0f));
        editor->recordChange("x:Light0");
    }
    EXPECT_EQ(editor->getUndoCount(), start + 1);
    // Another field is another step.
    light->setPosition(KVector3(125.0f, 7.0f, 0.0f));
    editor->recordChange("y:Light0");
    EXPECT_EQ(editor->getUndoCount(), start + 2);

    editor->undo();
    EXPECT_EQ(scene(editor)->getObjectByName("Light0")->getPosition(), KVector3(125.0f, 0.0f, 0.0f));
    // After an undo the same field starts a new step instead of rewriting the restored one.
    scene(editor)->getObjectByName("Light0")->setPosition(KVector3(3.0f, 0.0f, 0.0f));
    editor->recordChange("y:Light0");
    editor->undo();
    EXPECT_EQ(scene(editor)->getObjectByName("Light0")->getPosition(), KVector3(125.0f, 0.0f, 0.0f));
    editor->undo();
    EXPECT_EQ(scene(editor)->getObjectByName("Light0")->getPosition(), KVector3(0.0f, 0.0f, 0.0f));
}

TEST(EditorUndo, UndoAndRedoKeepTheSelectionByName)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    editor->addLight();
    editor->addCamera();
    editor->setSelection({scene(editor)->getObjectByName("Camera0"), scene(editor)->getObjectByName("Light0")});
    scene(editor)->getObjectByName("Light0")->setPosition(KVector3(5.0f, 0.0f, 0.0f));
    editor->recordChange();

    editor->undo();
    // New objects of the same names, in the same order.
    ASSERT_EQ(editor->getSelection().size(), 2u);
    EXPECT_EQ(editor->getSelection()[0], scene(editor)->getObjectByName("Camera0"));
    EXPECT_EQ(editor->getSelection()[1], scene(editor)->getObjectByName("Light0"));
    // The camera does not exist before its add: only the light stays selected.
    editor->undo();
    ASSERT_EQ(editor->getSelection().size(), 1u);
    EXPECT_EQ(editor->getSelection()[0], scene(editor)->getObjectByName("Light0"));
    editor->redo();
    EXPECT_EQ(editor->getSelection(), std::vector<KObject3d*>{scene(editor)->getObjectByName("Light0")});
}

TEST(EditorUndo, UnwritableSnapshotLeavesTheRingButMarksTheLevel)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    editor->addLight();
    std::string directory = editor->getUndoDirectory();
    std::string moved = directory + "-away";
    ASSERT_EQ(std::rename(directory.c_str(), moved.c_str()), 0);
    editor->addLight();
    ASSERT_EQ(std::rename(moved.c_str(), directory.c_str()), 0);
    EXPECT_EQ(editor->getUndoIndex(), 1);
    EXPECT_EQ(editor->getUndoCount(), 1);
    EXPECT_TRUE(editor->hasUnsavedChanges());
    // Undo returns to the last state that was really recorded before it.
    editor->undo();
    EXPECT_EQ(scene(editor)->getObjectsNumber(), 0u);
}

TEST(EditorUndo, TheUnsavedMarkFollowsTheSavedState)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    ScratchDir dir;
    EXPECT_FALSE(editor->hasUnsavedChanges());
    // Without a level file too: a new level's change must not be dropped without asking.
    editor->addLight();
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_TRUE(endsWithStar(editor->getTitle()));

    editor->setLevelFile(dir.file("a.level"));
    ASSERT_TRUE(editor->saveLevel());
    EXPECT_FALSE(editor->hasUnsavedChanges());
    EXPECT_EQ(editor->getTitle().substr(editor->getTitle().size() - 7), "a.level");

    // Leaving the saved state by undo or by a change marks the level; coming back clears it.
    editor->undo();
    EXPECT_TRUE(endsWithStar(editor->getTitle()));
    editor->redo();
    EXPECT_FALSE(editor->hasUnsavedChanges());
    EXPECT_FALSE(endsWithStar(editor->getTitle()));
    editor->addCamera();
    EXPECT_TRUE(endsWithStar(editor->getTitle()));

    ASSERT_TRUE(editor->loadLevel(dir.file("a.level").c_str()));
    EXPECT_FALSE(editor->hasUnsavedChanges());
    EXPECT_EQ(names(editor), std::vector<std::string>({"Light0"}));
    // A load starts a new history: nothing of the previous one is reachable.
    editor->undo();
    EXPECT_EQ(names(editor), std::vector<std::string>({"Light0"}));
    editor->newLevel();
    EXPECT_FALSE(editor->hasUnsavedChanges());
}

TEST(EditorUndo, AppliedMaterialsAreUndoneAndSavedWithTheLevel)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    ScratchDir dir;
    std::string meshPath = writeMesh(dir.file("crate.mesh"), 0.1f);
    ASSERT_TRUE(editor->addEntity(meshPath.c_str()));
    KOEntity* entity = static_cast<KOEntity*>(editor->getSelection()[0]);
    editor->setLevelFile(dir.file("crate.level"));
    ASSERT_TRUE(editor->saveLevel());

    MaterialValues red;
    red.diffuse = KVector3(0.9f, 0.0f, 0.0f);
    red.opacity = 0.5f;
    EXPECT_FALSE(editor->applyMaterial(entity, 1, red));
    EXPECT_FALSE(editor->applyMaterial(nullptr, 0, red));
    ASSERT_TRUE(editor->applyMaterial(entity, 0, red));
    EXPECT_TRUE(editor->hasUnsavedChanges());
    KMesh* mesh = entity->getMesh();
    EXPECT_FLOAT_EQ(mesh->getMaterial(0)->getDiffuse().x, 0.9f);

    // Undo puts the old material back, redo the applied one; the entity object is replaced but
    // the mesh stays.
    editor->undo();
    EXPECT_FLOAT_EQ(mesh->getMaterial(0)->getDiffuse().x, 0.1f);
    EXPECT_FLOAT_EQ(mesh->getMaterial(0)->getOpacity(), 1.0f);
    EXPECT_FALSE(editor->hasUnsavedChanges());
    editor->redo();
    EXPECT_FLOAT_EQ(mesh->getMaterial(0)->getDiffuse().x, 0.9f);
    EXPECT_FLOAT_EQ(fileDiffuseRed(meshPath), 0.1f);

    // Save level writes the mesh file as well.
    ASSERT_TRUE(editor->saveLevel());
    EXPECT_FLOAT_EQ(fileDiffuseRed(meshPath), 0.9f);
    EXPECT_FALSE(editor->hasUnsavedChanges());
    ASSERT_TRUE(editor->loadLevel(dir.file("crate.level").c_str()));
    KOEntity* reloaded = scene(editor)->getEntityByIndex(0);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_FLOAT_EQ(reloaded->getMesh()->getMaterial(0)->getDiffuse().x, 0.9f);
}

TEST(EditorUndo, AMaterialThatCannotBeSavedKeepsTheLevelUnsaved)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = freshEditor();
    ScratchDir dir;
    // An entity whose mesh file is not an XML mesh (imported formats read through assimp).
    std::string meshPath = writeMesh(dir.file("crate.mesh"), 0.1f);
    ASSERT_TRUE(editor->addEntity(meshPath.c_str()));
    KOEntity* entity = static_cast<KOEntity*>(editor->getSelection()[0]);
    ASSERT_TRUE(writeFile(meshPath, "not a mesh any more"));
    MaterialValues green;
    green.diffuse = KVector3(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(editor->applyMaterial(entity, 0, green));
    editor->setLevelFile(dir.file("crate.level"));
    edtest::ui()->alerts.clear();

    EXPECT_FALSE(editor->saveLevel());
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_TRUE(endsWithStar(editor->getTitle()));
    ASSERT_EQ(edtest::ui()->alerts.size(), 1u);
    EXPECT_NE(edtest::ui()->alerts[0].find("is not a Korvane XML mesh file"), std::string::npos);
    EXPECT_EQ(readFile(meshPath), "not a mesh any more");
    // The level itself was written.
    EXPECT_TRUE(isFileExist(dir.file("crate.level").c_str()));
}
