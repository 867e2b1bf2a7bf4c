// The scene tree, the "Scenes:" choice and the scene dialogs.
#include "PanelsFixture.h"

#include "EditorWindow.h"
#include "MenuCallbacks.h"
#include "ObjectPanels.h"
#include "PanelCallbacks.h"
#include "SceneDialogs.h"
#include "SceneTree.h"

#include "Editor.h"
#include "KLevel.h"
#include "KOLight.h"
#include "KObject3d.h"
#include "KScene.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl.H>
#include <FL/Fl_Tree.H>

#include <functional>
#include <string>
#include <vector>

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

// Every item of the tree, root included, in tree order.
std::vector<Fl_Tree_Item*> itemPointers(Fl_Tree* tree)
{
    std::vector<Fl_Tree_Item*> items;
    for (Fl_Tree_Item* item = tree->first(); item; item = tree->next(item))
        items.push_back(item);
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
    // A click in the tree selects its object for every command.
    EXPECT_EQ(editor->getSelection(), std::vector<KObject3d*>{scene()->getTextByIndex(0)});

    // A label without object is logged.
    scene()->getTextByIndex(0)->setName("x");
    scene()->getTextByIndex(1)->setName("y");
    selectItem(w()->sceneTree, "/twin");
    EXPECT_TRUE(logged(K_LOG_ERROR, "Object does not exist!"));
}

TEST_F(PanelsTest, TreeFollowsEachChangeInPlaceAndSelectAllTouchesNoItem)
{
    KObject3d* ship = make(K_OBJECT3D_ENTITY, "ship");
    KObject3d* lamp = make(K_OBJECT3D_LIGHT, "lamp");
    KObject3d* eye = make(K_OBJECT3D_CAMERA, "eye");
    editor->linkObjects(ship, lamp);
    editor->linkObjects(lamp, eye);
    make(K_OBJECT3D_SOUND, "a/b");
    refresh_lists();
    Fl_Tree* tree = w()->sceneTree;
    Fl_Tree_Item* shipItem = tree->find_item("/ship");
    Fl_Tree_Item* soundItem = tree->find_item("/a\\/b");
    ASSERT_NE(shipItem, nullptr);
    ASSERT_NE(soundItem, nullptr);

    // A mark on every item that a rebuild would lose (a new item might reuse an old address).
    std::vector<Fl_Tree_Item*> before = itemPointers(tree);
    for (Fl_Tree_Item* item : before)
        item->user_data(item);
    auto marked = [](Fl_Tree_Item* item) { return item && item->user_data() == item; };
    select_all_callback(nullptr, nullptr);
    EXPECT_EQ(itemPointers(tree), before) << "Select All must not rebuild the tree";
    for (Fl_Tree_Item* item : itemPointers(tree))
        EXPECT_TRUE(marked(item));

    // Each change leaves the items of unchanged paths alone and gives a fresh build's order.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> items;
    };
    Fl_Tree_Item* eyeItem = nullptr;
    std::vector<Step> steps = {
        {"rename", [&] { lamp->setName("torch"); },
         {"/ship", "/ship/torch", "/ship/torch/eye", "/a/b"}},
        {"unlink", [&] { editor->unlinkObject(lamp, eye); }, {"/ship", "/ship/torch", "/eye", "/a/b"}},
        {"relink", [&] { editor->linkObjects(eye, lamp); }, {"/ship", "/eye", "/eye/torch", "/a/b"}},
        // Made as the Add menu does: one recorded change.
        {"add", [&] { make(K_OBJECT3D_LIGHT, "new"); editor->recordChange(); },
         {"/ship", "/eye", "/eye/torch", "/a/b", "/new"}},
        {"delete", [&] {
             editor->clearSelection();
             editor->toggleSelection(ship);
             delete_object_callback(nullptr, nullptr);
         },
         {"/eye", "/eye/torch", "/a/b", "/new"}},
        {"undo", [&] {
             eyeItem = tree->find_item("/eye");
             eyeItem->user_data(eyeItem);
             undo_callback(nullptr, nullptr);
         },
         // The snapshot lists objects by type (lights, cameras, sounds, entities).
         {"/new", "/eye", "/eye/torch", "/a/b", "/ship"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        refresh_lists();
        EXPECT_EQ(treeItems(tree), step.items);
        EXPECT_EQ(tree->find_item("/a\\/b"), soundItem) << "the item of an unchanged path stays";
        EXPECT_TRUE(marked(soundItem));
    }
    // The undo replaced every object by one of the same name: the items stayed.
    EXPECT_EQ(tree->find_item("/eye"), eyeItem);
    EXPECT_TRUE(marked(eyeItem));
}

TEST_F(PanelsTest, TreeShowsAFiftyThousandDeepChainWithoutRecursion)
{
    // Building or emptying the tree by recursion, or by tree path, would not come back from this.
    const unsigned int depth = 50000;
    std::vector<KObject3d*> chain;
    for (unsigned int i = 0; i < depth; i++)
    {
        chain.push_back(scene()->addNewLight());
        chain.back()->setName(("n" + std::to_string(i)).c_str());
        if (i > 0)
            ASSERT_TRUE(chain[i]->linkTo(chain[i - 1]));
    }
    refresh_lists();
    Fl_Tree* tree = w()->sceneTree;
    std::vector<Fl_Tree_Item*> items = itemPointers(tree);
    ASSERT_EQ(items.size(), depth + 1);
    EXPECT_STREQ(items.back()->label(), "n49999");
    EXPECT_EQ(items.back()->depth(), (int)depth);
    // Deep items start closed, so drawing (recursive in FLTK) stops early.
    EXPECT_TRUE(items[31]->is_open());
    EXPECT_TRUE(items[32]->is_close());
    tree->redraw();
    Fl::check();

    // The whole chain selected: each item is found from its parent's, no path is built.
    editor->setSelection(chain);
    refresh_lists();
    EXPECT_TRUE(items[1]->is_selected());
    EXPECT_TRUE(items.back()->is_selected());
    editor->clearSelection();

    // Renaming the top changes every path: the tree is rebuilt.
    chain[0]->setName("top");
    refresh_lists();
    items = itemPointers(tree);
    ASSERT_EQ(items.size(), depth + 1);
    EXPECT_STREQ(items[1]->label(), "top");
    EXPECT_STREQ(items.back()->label(), "n49999");

    scene()->clearObjects();
    refresh_lists();
    EXPECT_EQ(itemPointers(tree).size(), 1u);
}

TEST_F(PanelsTest, TreeOfFiftyThousandTopLevelObjectsEmptiesAndSearchesLinearly)
{
    // FLTK's walks and single removals search an item's siblings at every step: emptying or
    // searching this tree with them is quadratic in its width.
    const unsigned int count = 50000;
    std::vector<KObject3d*> lights;
    for (unsigned int i = 0; i < count; i++)
    {
        lights.push_back(scene()->addNewLight());
        lights.back()->setName(("n" + std::to_string(i)).c_str());
    }
    refresh_lists();
    Fl_Tree* tree = w()->sceneTree;
    ASSERT_EQ(tree->root()->children(), (int)count);

    // The tree highlights the editor's selection at each refresh, whatever was highlighted before.
    Fl_Tree_Item* last = tree->root()->child((int)count - 1);
    tree->select(tree->root()->child(3), 0);
    editor->setSelection({lights[count - 1]});
    refresh_lists();
    EXPECT_TRUE(last->is_selected());
    EXPECT_FALSE(tree->root()->child(3)->is_selected());
    lights[7]->setName("twin");
    lights[9]->setName("twin");
    editor->setSelection({lights[9]});
    refresh_lists();
    Fl_Tree_Item* twin = tree->find_item("/twin");
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(twin->is_selected());
    EXPECT_FALSE(last->is_selected());

    // All but three go at once: the tree is rebuilt from the survivors.
    std::vector<KObject3d*> doomed(lights.begin() + 3, lights.end());
    editor->clearSelection();
    scene()->deleteObjects(doomed);
    refresh_lists();
    EXPECT_EQ(treeItems(tree), (std::vector<std::string>{"/n0", "/n1", "/n2"}));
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
