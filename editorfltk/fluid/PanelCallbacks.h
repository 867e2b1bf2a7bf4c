// The scene tree, scene dialogs, property-page and behaviour-page entry points that the main
// window and its menu callbacks call. They are implemented with the panels (scene tree and
// dialogs, the "Object" page fields, the behaviour page); the main window only wires them to
// widgets and menu items.
#pragma once

class Fl_Widget;

// The list refresh: scene tree, "Scenes:" choice and "Add Behavior" submenu rebuilt from the
// level, then the tree redrawn.
void refresh_lists();

// Callback of the scene tree (Fl_Tree).
void scene_tree_callback(Fl_Widget* widget, void* data);
// "Edit" / "Scene setup".
void scene_setup_callback(Fl_Widget* widget, void* data);
// "Add" / "Add Scene".
void add_scene_callback(Fl_Widget* widget, void* data);
// "Edit" / "Delete current scene".
void delete_scene_callback(Fl_Widget* widget, void* data);

// "Name:" and "Parent:" inputs of the "Object" page.
void edit_name_callback(Fl_Widget* widget, void* data);
// Position, Rotation, Scale fields; data is the character 't', 'r' or 's'.
void edit_object_callback(Fl_Widget* widget, void* data);

// Every "Add/Add Behavior" item; data is a const char* to the behaviour type name.
void add_behavior_menu_callback(Fl_Widget* widget, void* data);
