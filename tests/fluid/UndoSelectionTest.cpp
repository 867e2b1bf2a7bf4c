// Undo steps and the one selection, driven as the user does: gizmo drags through the viewport's
// events, clicks in the scene tree, page fields, menu items. Each test replays a sequence that
// used to lose work or act on another object than the one shown.
#include "PanelsFixture.h"

#include "BehaviorPage.h"
#include "EditorWindow.h"
#include "GLBox.h"
#include "MenuCallbacks.h"
#include "ObjectPanels.h"
#include "PanelCallbacks.h"
#include "SceneTree.h"

#include "Editor.h"
#include "EditorWindowState.h"
#include "KLevel.h"
#include "KOCamera.h"
#include "KObject3d.h"
#include "KScene.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Tree.H>
#include <FL/Fl_Value_Input.H>

namespace
{
class UndoSelectionTest : public PanelsTest
{
protected:
    // A left press, drag and release of the viewport between two window points.
    void leftDrag(KVector2 from, KVector2 to)
    {
        GLBox* box = EditorWindow::getInstance()->glbox;
        send(box, FL_PUSH, from, FL_BUTTON1);
        send(box, FL_DRAG, (from + to) * 0.5f, FL_BUTTON1);
        send(box, FL_DRAG, to, FL_BUTTON1);
        send(box, FL_RELEASE, to, 0);
    }

    void leftClick(KVector2 at, int state = 0)
    {
        GLBox* box = EditorWindow::getInstance()->glbox;
        send(box, FL_PUSH, at, FL_BUTTON1 | state);
        send(box, FL_RELEASE, at, state);
    }

    // Where object appears in the viewport (y from the top).
    KVector2 onScreen(KObject3d* object)
    {
        editor->getCamera()->updateCurrentMatrices();
        KVector3 window = editor->getCamera()->getProjectedPoint(object->getTransformedPosition());
        return KVector2(window.x, (float)EditorWindowState::getInstance()->viewportHeight - window.y);
    }

    // A click on the object's tree item; FLTK calls back for each item it deselects and selects.
    void clickInTree(KObject3d* object, bool extend = false)
    {
        Fl_Tree* tree = w()->sceneTree;
        Fl_Tree_Item* item = tree->find_item(SceneTree::objectPath(object).c_str());
        ASSERT_NE(item, nullptr);
        if (extend)
            tree->select(item, 1);
        else
            tree->select_only(item, 1);
    }

    // a at the origin, b to its left: both in view and apart on screen.
    static void placeApart(KObject3d* a, KObject3d* b)
    {
        a->setPosition(KVector3(0.0f, 0.0f, 0.0f));
        a->updateMatrix();
        b->setPosition(KVector3(-40.0f, 0.0f, 0.0f));
        b->updateMatrix();
    }

    // Level files hold six decimals.
    static void expectNear(const KVector3& a, const KVector3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }

private:
    static void send(GLBox* box, int event, KVector2 at, int state)
    {
        Fl::e_x = (int)at.x;
        Fl::e_y = (int)at.y;
        Fl::e_state = state;
        Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
        box->handle(event);
    }
};
}

TEST_F(UndoSelectionTest, DragThenBehaviourOnAnotherObjectAreTwoSteps)
{
    editor->addLight();
    KObject3d* lamp = editor->getSelection()[0];
    editor->addCamera();
    placeApart(lamp, scene()->getObjectByName("Camera0"));
    editor->recordChange();
    refresh_lists();
    editor->clearSelection();
    KVector3 start = lamp->getPosition();
    int steps = editor->getUndoCount();

    // Click the light, then drag it with the gizmo: one step, taken on release.
    leftClick(onScreen(lamp));
    ASSERT_EQ(editor->getSelection(), std::vector<KObject3d*>{lamp});
    EXPECT_EQ(editor->getUndoCount(), steps);
    KVector2 from = onScreen(lamp);
    leftDrag(from, from + KVector2(0.0f, -40.0f));
    KVector3 moved = lamp->getPosition();
    ASSERT_GT((moved - start).getLength(), 1.0f);
    EXPECT_EQ(editor->getUndoCount(), steps + 1);

    // Click the camera in the tree (no step), give it a LuaScript (one step).
    clickInTree(scene()->getObjectByName("Camera0"));
    EXPECT_EQ(editor->getUndoCount(), steps + 1);
    EXPECT_STREQ(w()->nameInput->value(), "Camera0");
    add_behavior_menu_callback(nullptr, (void*)"LuaScript");
    ASSERT_EQ(scene()->getObjectByName("Camera0")->getBehaviorsNumber(), 1u);

    // One undo takes the behaviour only; the page still shows the camera.
    undo_callback(nullptr, nullptr);
    EXPECT_EQ(scene()->getObjectByName("Camera0")->getBehaviorsNumber(), 0u);
    expectNear(scene()->getObjectByName("Light0")->getPosition(), moved);
    EXPECT_STREQ(w()->nameInput->value(), "Camera0");
    EXPECT_EQ(editor->getSelection(), std::vector<KObject3d*>{scene()->getObjectByName("Camera0")});
    // The next takes the drag.
    undo_callback(nullptr, nullptr);
    expectNear(scene()->getObjectByName("Light0")->getPosition(), start);
    // Redo twice brings both back.
    redo_callback(nullptr, nullptr);
    redo_callback(nullptr, nullptr);
    expectNear(scene()->getObjectByName("Light0")->getPosition(), moved);
    EXPECT_EQ(scene()->getObjectByName("Camera0")->getBehaviorsNumber(), 1u);
}

TEST_F(UndoSelectionTest, APageEditIsItsOwnStepAndTypingIntoOneFieldMerges)
{
    editor->addLight();
    refresh_lists();
    KObject3d* lamp = editor->getSelection()[0];
    EXPECT_STREQ(w()->nameInput->value(), "Light0");
    int start = editor->getUndoCount();
    EXPECT_EQ(editor->getTitle().substr(editor->getTitle().size() - 2), " *");

    // "1", "12": one step; then Rotation X: another.
    type(w()->positionX, 1);
    type(w()->positionX, 12);
    type(w()->rotationX, 45);
    EXPECT_EQ(editor->getUndoCount(), start + 2);

    undo_callback(nullptr, nullptr);
    lamp = scene()->getObjectByName("Light0");
    EXPECT_EQ(lamp->getEulerRotation().x, 0.0f);
    EXPECT_EQ(lamp->getPosition().x, 12.0f);
    EXPECT_DOUBLE_EQ(w()->positionX->value(), 12.0);
    undo_callback(nullptr, nullptr);
    EXPECT_EQ(scene()->getObjectByName("Light0")->getPosition().x, 0.0f);
    // The light's add is the step before.
    EXPECT_EQ(scene()->getObjectsNumber(), 1u);
}

TEST_F(UndoSelectionTest, ATreeClickIsTheSelectionDeleteActsOn)
{
    editor->addLight();
    KObject3d* wuson = editor->getSelection()[0];
    wuson->setName("Wuson");
    editor->addCamera();
    placeApart(wuson, scene()->getObjectByName("Camera0"));
    editor->recordChange();
    editor->clearSelection();
    refresh_lists();

    // Wuson picked in the viewport, then the camera clicked in the tree.
    leftClick(onScreen(wuson));
    ASSERT_EQ(editor->getSelection(), std::vector<KObject3d*>{wuson});
    EXPECT_STREQ(w()->sceneTree->first_selected_item()->label(), "Wuson");
    clickInTree(scene()->getObjectByName("Camera0"));
    EXPECT_EQ(editor->getSelection(), std::vector<KObject3d*>{scene()->getObjectByName("Camera0")});
    EXPECT_NE(w()->cameraPanel, nullptr);

    // Ctrl-click (or Shift-click) in the tree extends the selection; the page keeps the first.
    clickInTree(wuson, true);
    EXPECT_EQ(editor->getSelection().size(), 2u);
    EXPECT_STREQ(w()->nameInput->value(), "Camera0");
    w()->sceneTree->deselect(w()->sceneTree->find_item("/Wuson"), 1);
    EXPECT_EQ(editor->getSelection(), std::vector<KObject3d*>{scene()->getObjectByName("Camera0")});

    // ROOT stands for no object: a click on it leaves nothing selected and is no error.
    w()->sceneTree->select_only(w()->sceneTree->root(), 1);
    EXPECT_TRUE(editor->getSelection().empty());
    EXPECT_FALSE(logged(K_LOG_ERROR, "Object does not exist!"));
    clickInTree(scene()->getObjectByName("Camera0"));

    delete_object_callback(nullptr, nullptr);
    EXPECT_EQ(scene()->getObjectByName("Camera0"), nullptr);
    EXPECT_NE(scene()->getObjectByName("Wuson"), nullptr);
    // Nothing selected: the pages show nothing, never the deleted camera.
    EXPECT_STREQ(w()->nameInput->value(), "");
    EXPECT_EQ(w()->cameraPanel, nullptr);
    EXPECT_EQ(w()->sceneTree->first_selected_item(), nullptr);

    // Undo brings the camera back; Wuson, selected now, stays selected and shown.
    clickInTree(wuson);
    undo_callback(nullptr, nullptr);
    ASSERT_NE(scene()->getObjectByName("Camera0"), nullptr);
    KObject3d* restored = scene()->getObjectByName("Wuson");
    EXPECT_EQ(editor->getSelection(), std::vector<KObject3d*>{restored});
    EXPECT_EQ(ObjectPanels::shownObject(), restored);
    ASSERT_NE(w()->sceneTree->first_selected_item(), nullptr);
    EXPECT_STREQ(w()->sceneTree->first_selected_item()->label(), "Wuson");
}

TEST_F(UndoSelectionTest, DuplicateSelectsTheCopiesAndThePageEditsTheFirst)
{
    editor->addLight();
    editor->getSelection()[0]->setPosition(KVector3(7.0f, 0.0f, 0.0f));
    editor->recordChange();
    refresh_lists();
    duplicate_object_callback(nullptr, nullptr);
    KObject3d* original = scene()->getObjectByName("Light0");
    KObject3d* copy = editor->getSelection()[0];
    ASSERT_NE(copy, original);
    EXPECT_EQ(ObjectPanels::shownObject(), copy);
    EXPECT_STREQ(w()->nameInput->value(), copy->getName());

    type(w()->positionX, 0);
    EXPECT_EQ(copy->getPosition().x, 0.0f);
    EXPECT_EQ(original->getPosition().x, 7.0f);
}

TEST_F(UndoSelectionTest, PagesNeverShowAnObjectOfAnotherLevelOrProject)
{
    editor->addLight();
    refresh_lists();
    EXPECT_STREQ(w()->nameInput->value(), "Light0");

    editor->newLevel();
    refresh_lists();
    EXPECT_STREQ(w()->nameInput->value(), "");
    EXPECT_EQ(ObjectPanels::shownObject(), nullptr);

    editor->addLight();
    refresh_lists();
    makeProject(dir.path(), "other");
    EXPECT_STREQ(w()->nameInput->value(), "");
    EXPECT_EQ(w()->lightPanel, nullptr);
    // A light of the same name in the new project is not the old one on the page.
    editor->addLight();
    editor->clearSelection();
    refresh_lists();
    EXPECT_STREQ(w()->nameInput->value(), "");
    KVector3 before = scene()->getObjectByName("Light0")->getPosition();
    type(w()->positionX, 3);
    EXPECT_EQ(scene()->getObjectByName("Light0")->getPosition(), before);
}
