// SceneTree: the scene tree and the "Scenes:" choice, both rebuilt from the level by the list
// refresh (refresh_lists, declared in PanelCallbacks.h with the tree's callback). Items are
// found by tree path; an object's path is "/" + its ancestors' names and its own name joined by
// "/", each name escaped so that a "/" or "\" inside a name stays part of that one label.
//
// Ownership: the widgets belong to the main window; the tree and the choice hold nothing but
// their items.
#pragma once

#include <string>

class Fl_Tree;
class Fl_Widget;
class KObject3d;

class SceneTree
{
public:
    // name with "\" and "/" escaped by a "\" (the tree's and the menus' path syntax).
    static std::string escapeName(const char* name);
    // The escaped path of object ("/A/B" for B under A).
    static std::string objectPath(const KObject3d* object);
    // Adds object at parentPath + "/" + its escaped name, then its children, unless present.
    static void addObject(Fl_Tree* tree, KObject3d* object, const std::string& parentPath);
};

// Callback of the "Scenes:" items; data is the scene index. An index at or beyond the scene
// count is ignored.
void scene_switch_callback(Fl_Widget* widget, void* data);
