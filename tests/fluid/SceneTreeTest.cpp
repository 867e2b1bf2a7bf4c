// The scene tree, the "Scenes:" choice and the scene dialogs.
#include "PanelsFixture.h"

#include "EditorWindow.h"
#include "ObjectPanels.h"
#include "PanelCallbacks.h"
#include "SceneDialogs.h"
#include "SceneTree.h"

#include "Editor.h"
#include "KLevel.h"
#include "KObject3d.h"
#include "KScene.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Tree.H>

namespace
{
// Every item path of the tree below ROOT, depth first.
std::vector<std::string> treeItems(Fl_Tree* tree)
{
    std::vector<std::string> items;
    for (Fl_Tree_Item* item = tree->first(); item; item = tree->next(item))
    {
        if (item == tree->root())
            continue;
        std::string path;
        for (Fl_Tree_Item* i = item; i && i != tree->root(); i = i->parent())
            path = "/" + std::string(i->label()) + path;
        items.push_back(path);
    }
    return items;
}

void selectItem(Fl_Tree* tree, const char* path)
{
    tree->deselect_all(nullptr, 0);
    Fl_Tree_Item* item = tree->find_item(path);
    ASSERT_NE(item, nullptr) << path;
    tree->select(item, 0);
    scene_tree_callback(tree, nullptr);
}
}

TEST_F(PanelsTest, TreeMirrorsTheLinksThreeLevelsDeepAndEscapesSlashes)
{
    KObject3d* entity = make(K_OBJECT3D_ENTITY, "ship");
    KObject3d* light = make(K_OBJECT3D_LIGHT, "lamp");
    KObject3d* camera = make(K_OBJECT3D_CAMERA, "eye");
    editor->linkObjects(entity, light);
    editor->linkObjects(light, camera);
    make(K_OBJECT3D_SOUND, "a/b");
    make(K_OBJECT3D_TEXT, "twin");
    make(K_OBJECT3D_TEXT, "twin");
    refresh_lists();

    // Labels are the names; "a/b" stays one top-level item; the two "twin" share one.
    EXPECT_EQ(treeItems(w()->sceneTree),
              (std::vector<std::string>{"/ship", "/ship/lamp", "/ship/lamp/eye", "/a/b", "/twin"}));
    Fl_Tree_Item* slashed = w()->sceneTree->find_item("/a\\/b");
    ASSERT_NE(slashed, nullptr);
    EXPECT_EQ(slashed->depth(), 1);
    EXPECT_EQ(SceneTree::objectPath(camera), "/ship/lamp/eye");

    selectItem(w()->sceneTree, "/a\\/b");
    EXPECT_STREQ(w()->nameInput->value(), "a/b");
    EXPECT_NE(w()->soundPanel, nullptr);
    selectItem(w()->sceneTree, "/ship/lamp/eye");
    EXPECT_STREQ(w()->nameInput->value(), "eye");
    EXPECT_STREQ(w()->parentInput->value(), "lamp");
    EXPECT_NE(w()->cameraPanel, nullptr);
    EXPECT_EQ(ObjectPanels::shownObject(), camera);
    selectItem(w()->sceneTree, "/twin");
    EXPECT_EQ(ObjectPanels::shownObject(), scene()->getTextByIndex(0));
    // The viewport selection is the viewport's own.
    EXPECT_TRUE(editor->getSelection().empty());

    // A label without object logs and changes nothing.
    scene()->getTextByIndex(0)->setName("x");
    scene()->getTextByIndex(1)->setName("y");
    selectItem(w()->sceneTree, "/twin");
    EXPECT_TRUE(logged(K_LOG_ERROR, "Object does not exist!"));
}

TEST_F(PanelsTest, SceneChoiceListsEveryScenesAndSwitches)
{
    KLevel* level = editor->getLevel();
    level->addNewScene()->setName("Scene-1");
    level->addNewScene()->setName("a/b");
    make(K_OBJECT3D_LIGHT, "first-scene-light");
    refresh_lists();
    ASSERT_EQ(w()->sceneChoice->size(), 4); // three items and the terminator
    EXPECT_STREQ(w()->sceneChoice->menu()[1].label(), "Scene-1");
    EXPECT_STREQ(w()->sceneChoice->menu()[2].label(), "a/b");
    // Two scenes named alike both switch to the first of them.
    EXPECT_EQ(w()->sceneChoice->menu()[1].user_data(), (void*)0);
    EXPECT_EQ(w()->sceneChoice->value(), 0);

    int undo = editor->getUndoCount();
    const Fl_Menu_Item& item = w()->sceneChoice->menu()[2];
    item.do_callback(w()->sceneChoice, item.user_data());
    EXPECT_EQ(level->getCurrentSceneId(), 2u);
    EXPECT_EQ(editor->getUndoCount(), undo + 1);
    EXPECT_TRUE(treeItems(w()->sceneTree).empty());
    EXPECT_EQ(w()->sceneChoice->value(), 2);

    // An index at or beyond the scene count is ignored.
    scene_switch_callback(w()->sceneChoice, (void*)(fl_intptr_t)3);
    EXPECT_EQ(level->getCurrentSceneId(), 2u);
    EXPECT_EQ(editor->getUndoCount(), undo + 1);

    scene_switch_callback(w()->sceneChoice, (void*)(fl_intptr_t)0);
    EXPECT_EQ(treeItems(w()->sceneTree), std::vector<std::string>{"/first-scene-light"});
}

TEST_F(PanelsTest, SceneSetupOkChangesTheSceneAndCancelDoesNot)
{
    scene()->setScriptFilename("old.lua");
    int undo = editor->getUndoCount();
    SceneDialogs::setRunner([](Fl_Double_Window* window) {
        Fl_Input* name = (Fl_Input*)window->child(0);
        EXPECT_STREQ(name->value(), "Scene-1");
        name->value("Arena");
        ((Fl_Button*)window->child(3))->do_callback();
    });
    scene_setup_callback(nullptr, nullptr);
    // Ok leaves the script as it was unless changed.
    EXPECT_STREQ(scene()->getName(), "Arena");
    EXPECT_STREQ(scene()->getScriptFilename(), "old.lua");
    EXPECT_EQ(editor->getUndoCount(), undo + 1);
    EXPECT_STREQ(w()->sceneChoice->menu()[0].label(), "Arena");

    // "..." puts the chosen script into "LUA-Script:"; cancelling the chooser keeps it.
    ui()->chosenPaths = {"/scripts/level.lua"};
    SceneDialogs::setRunner([](Fl_Double_Window* window) {
        ((Fl_Button*)window->child(2))->do_callback();
        ((Fl_Button*)window->child(2))->do_callback();
        ((Fl_Button*)window->child(3))->do_callback();
    });
    scene_setup_callback(nullptr, nullptr);
    EXPECT_STREQ(scene()->getScriptFilename(), "/scripts/level.lua");
    EXPECT_EQ(ui()->choosers.back().filter, "*.lua");

    for (int button : {4, -1})
    {
        SCOPED_TRACE(button);
        undo = editor->getUndoCount();
        SceneDialogs::setRunner([button](Fl_Double_Window* window) {
            ((Fl_Input*)window->child(0))->value("Ignored");
            if (button >= 0)
                ((Fl_Button*)window->child(button))->do_callback();
            else
                window->do_callback();
        });
        scene_setup_callback(nullptr, nullptr);
        EXPECT_STREQ(scene()->getName(), "Arena");
        EXPECT_EQ(editor->getUndoCount(), undo);
        EXPECT_TRUE(logged(K_LOG_INFO, "Won't change scene."));
    }
}

TEST_F(PanelsTest, NewSceneDialogAddsOnlyOnOk)
{
    KLevel* level = editor->getLevel();
    SceneDialogs::setRunner([](Fl_Double_Window* window) {
        EXPECT_STREQ(window->label(), "New Scene");
        EditorWindow::getInstance()->newSceneName->value("Bonus");
        ((Fl_Button*)window->child(0))->do_callback();
    });
    add_scene_callback(nullptr, nullptr);
    ASSERT_EQ(level->getScenesNumber(), 2u);
    EXPECT_STREQ(level->getSceneByIndex(1)->getName(), "Bonus");
    EXPECT_EQ(level->getCurrentSceneId(), 1u);
    EXPECT_EQ(w()->newSceneName, nullptr);

    // Cancel, the close box and an empty name add nothing.
    for (int way = 0; way < 3; way++)
    {
        SCOPED_TRACE(way);
        SceneDialogs::setRunner([way](Fl_Double_Window* window) {
            EditorWindow::getInstance()->newSceneName->value(way == 2 ? "" : "Other");
            if (way == 0)
                ((Fl_Button*)window->child(1))->do_callback();
            else if (way == 1)
                window->do_callback();
            else
                ((Fl_Button*)window->child(0))->do_callback();
        });
        add_scene_callback(nullptr, nullptr);
        EXPECT_EQ(level->getScenesNumber(), 2u);
    }
}

TEST_F(PanelsTest, DeletingTheOnlySceneIsRefusedAndAnotherIsDeleted)
{
    KLevel* level = editor->getLevel();
    delete_scene_callback(nullptr, nullptr);
    EXPECT_EQ(level->getScenesNumber(), 1u);
    EXPECT_EQ(ui()->alerts, std::vector<std::string>{"Can not delete scene! The level needs at least one scene!"});
    EXPECT_TRUE(logged(K_LOG_INFO, "Can not delete scene! The level needs at least one scene!"));

    level->addNewScene()->setName("Second");
    KObject3d* light = make(K_OBJECT3D_LIGHT, "lamp");
    editor->toggleSelection(light);
    show_object(light, true);
    delete_scene_callback(nullptr, nullptr);
    ASSERT_EQ(level->getScenesNumber(), 1u);
    EXPECT_STREQ(scene()->getName(), "Second");
    EXPECT_TRUE(editor->getSelection().empty());
    EXPECT_EQ(ObjectPanels::shownObject(), nullptr);
    EXPECT_STREQ(w()->sceneChoice->menu()[0].label(), "Second");
}
