// Copy and paste through the clipboard file: a parent with its child, behaviour and physics
// pasted into another level, names made unique, placed one grid step along X, one undo step per
// paste; and a paste in a second editor process.
#include "EditorTestSupport.h"

#include "KLevelFile.h"
#include "TestSupport.h"

#include "KBehavior.h"
#include "KBehaviorManager.h"
#include "KEngine.h"
#include "KLevel.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KPhysicsProperties.h"
#include "KScene.h"
#include "KString.h"
#include "KTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

KScene* sceneOf(Editor* editor)
{
    return editor->getLevel()->getCurrentScene();
}

// In a fresh level: "Crate" (box mesh at (10, 5, 0), mass 2, LookAt "Lamp") with the child light
// "Lamp" two units above it.
KOEntity* makeCrate(Editor* editor)
{
    editor->newLevel();
    editor->resetUndo();
    editor->resetView();
    EXPECT_TRUE(editor->addEntity((edtest::dataDirectory() + "/gui/meshs/box.mesh").c_str()));
    KOEntity* crate = static_cast<KOEntity*>(editor->getSelection()[0]);
    crate->setName("Crate");
    crate->setPosition(KVector3(10.0f, 5.0f, 0.0f));
    crate->updateMatrix();
    crate->createPhysicsProperties()->setMass(2.0f);
    KBehavior* lookAt =
        KEngine::getInstance()->getBehaviorManager()->getBehaviorByName("LookAt")->getNewBehavior(crate);
    ((KString*)lookAt->getVariable(0).getPointer())->set("Lamp");
    crate->addBehavior(lookAt);
    KOLight* lamp = sceneOf(editor)->addNewLight();
    lamp->setName("Lamp");
    lamp->setPosition(KVector3(10.0f, 5.0f, 2.0f));
    lamp->updateMatrix();
    editor->linkObjects(crate, lamp);
    sceneOf(editor)->updateObjectsMatrices();
    editor->setSelection({crate});
    return crate;
}

void expectPastedCrate(KScene* scene, const char* crateName, const char* lampName)
{
    KOEntity* crate = scene->getEntityByName(crateName);
    ASSERT_NE(crate, nullptr) << crateName;
    KOLight* lamp = scene->getLightByName(lampName);
    ASSERT_NE(lamp, nullptr) << lampName;
    EXPECT_EQ(lamp->getParent(), crate);
    EXPECT_NE(crate->getMeshRef(), nullptr);
    EXPECT_NE(crate->getMesh(), nullptr);
    ASSERT_NE(crate->getPhysicsProperties(), nullptr);
    EXPECT_EQ(crate->getPhysicsProperties()->getMass(), 2.0f);
    ASSERT_EQ(crate->getBehaviorsNumber(), 1u);
    EXPECT_STREQ(crate->getBehavior(0)->getName(), "LookAt");
    // One grid step along X; the child keeps its place relative to its parent.
    KVector3 p = crate->getTransformedPosition();
    EXPECT_NEAR(p.x, 11.0f, 1e-4f);
    EXPECT_NEAR(p.y, 5.0f, 1e-4f);
    KVector3 l = lamp->getTransformedPosition();
    EXPECT_NEAR(l.x, 11.0f, 1e-4f);
    EXPECT_NEAR(l.z, 2.0f, 1e-4f);
}

TEST(EditorClipboard, CopyThenPasteIntoAnotherLevelWithItsChildBehaviourAndPhysics)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ktest::ScratchDir dir;
    editor->setClipboardFile(dir.file("clipboard.level"));
    EXPECT_FALSE(editor->pasteClipboard()) << "no clipboard file yet";

    makeCrate(editor);
    ASSERT_TRUE(editor->copySelection());
    KLevel check;
    ASSERT_TRUE(xmlLevelLoad(dir.file("clipboard.level").c_str(), &check, true)) << "a level file";
    EXPECT_EQ(check.getSceneByIndex(0)->getObjectsNumber(), 2u);

    // Another level: the names are free there.
    editor->newLevel();
    editor->resetUndo();
    ASSERT_TRUE(editor->pasteClipboard());
    KScene* scene = sceneOf(editor);
    EXPECT_EQ(scene->getObjectsNumber(), 2u);
    expectPastedCrate(scene, "Crate", "Lamp");
    ASSERT_EQ(editor->getSelection().size(), 1u);
    EXPECT_STREQ(editor->getSelection()[0]->getName(), "Crate");
    EXPECT_EQ(editor->getUndoCount(), 1);

    // Again: unique names, one more undo step, and undo takes exactly that paste away.
    ASSERT_TRUE(editor->pasteClipboard());
    expectPastedCrate(sceneOf(editor), "Crate1", "Lamp1");
    EXPECT_EQ(editor->getUndoCount(), 2);
    editor->undo();
    EXPECT_EQ(sceneOf(editor)->getObjectsNumber(), 2u);

    // Nothing selected copies nothing and keeps the clipboard.
    editor->clearSelection();
    EXPECT_FALSE(editor->copySelection());
    // An unreadable clipboard changes nothing.
    ASSERT_TRUE(ktest::writeFile(dir.file("clipboard.level"), "<not a level"));
    unsigned int before = sceneOf(editor)->getObjectsNumber();
    EXPECT_FALSE(editor->pasteClipboard());
    EXPECT_EQ(sceneOf(editor)->getObjectsNumber(), before);
    editor->setClipboardFile("");
    editor->newLevel();
}

// Run by the test below in a second process: pastes the shared clipboard and saves the level.
TEST(EditorChild, PastesTheSharedClipboard)
{
    const char* out = std::getenv("KORVANE_EDITOR_CHILD_PASTE");
    if (!out)
        GTEST_SKIP() << "runs as a child of EditorClipboard.PasteInAnotherEditorProcess";
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    editor->newLevel();
    ASSERT_TRUE(editor->pasteClipboard()) << editor->getClipboardFile();
    expectPastedCrate(sceneOf(editor), "Crate", "Lamp");
    ASSERT_TRUE(xmlLevelSave(editor->getLevel(), out));
}

TEST(EditorClipboard, PasteInAnotherEditorProcess)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ktest::ScratchDir cache;
    // Both processes find the clipboard through XDG_CACHE_HOME.
    const char* previous = std::getenv("XDG_CACHE_HOME");
    std::string saved = previous ? previous : "";
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    editor->setClipboardFile("");
    EXPECT_EQ(editor->getClipboardFile(), cache.path() + "/korvane/clipboard.level");
    makeCrate(editor);
    ASSERT_TRUE(editor->copySelection());
    if (previous)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");

    std::string out = cache.file("pasted.level");
    ktest::ChildRun child = edtest::runSelf("EditorChild.PastesTheSharedClipboard",
                                            {"XDG_CACHE_HOME=" + cache.path(), "KORVANE_EDITOR_CHILD_PASTE=" + out});
    EXPECT_EQ(child.status, 0) << child.output;
    std::string text = ktest::readFile(out);
    EXPECT_NE(text.find("\"Crate\""), std::string::npos);
    EXPECT_NE(text.find("\"Lamp\""), std::string::npos);
    editor->newLevel();
}

}
