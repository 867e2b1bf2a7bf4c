// SceneTree: the scene tree and the "Scenes:" choice, both brought in line with the level by the
// list refresh (refresh_lists, declared in PanelCallbacks.h with the tree's callback). An item
// stands for a tree path: "/" + an object's ancestors' names and its own name joined by "/" (each
// name escaped so that a "/" or "\" inside a name stays part of that one label); objects at the
// same path share one item.
//
// The refresh keeps the items of paths that are still there, adds the new ones under their
// parent's item and removes the ones that went, so a refresh that changes nothing (Select All, an
// undo that restores the same names) touches no item; many changes at once rebuild the tree, in
// time linear in the number of objects however deep or wide the hierarchy is.
//
// The tree selects what the editor selects: a click makes its object the selection, Ctrl-click
// and Shift-click extend it (scene_tree_callback), and every refresh highlights the editor's
// selection again.
//
// Ownership: the widgets belong to the main window; the tree and the choice hold nothing but
// their items, and the tree's items are added and removed only through update().
#pragma once

#include <string>

class Fl_Tree;
class Fl_Tree_Item;
class Fl_Widget;
class KObject3d;
class KScene;

class SceneTree
{
public:
    // name with "\" and "/" escaped by a "\" (the tree's and the menus' path syntax).
    static std::string escapeName(const char* name);
    // The escaped path of object ("/A/B" for B under A).
    static std::string objectPath(const KObject3d* object);
    // Makes tree show scene's objects (none for a null scene), in the order a fresh build gives:
    // top-level objects in scene order, each followed by its descendants in child order.
    static void update(Fl_Tree* tree, KScene* scene);
    // The current scene's first object named like item; null for the root, none or no object.
    static KObject3d* objectOf(Fl_Tree* tree, Fl_Tree_Item* item);
    // The escaped tree path of item.
    static std::string itemPath(Fl_Tree* tree, Fl_Tree_Item* item);
    // Highlights exactly the items of the editor's selection, without calling back.
    static void showSelection(Fl_Tree* tree);
};

// Callback of the "Scenes:" items; data is the scene index. An index at or beyond the scene
// count is ignored.
void scene_switch_callback(Fl_Widget* widget, void* data);
