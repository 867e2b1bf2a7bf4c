// BehaviorPage: the "Behaviors" page. For the shown object it builds one frame per behaviour in
// the page's scroll area, with one generated widget per variable and a "Remove" button, and it
// adds behaviours from the "Add Behavior" submenu. A line at the top names the object. A
// variable named "target" is a choice of the scene's object names (typing still works); a string
// variable whose name ends in "File" gets a browse button that opens the chooser in the project
// folder and stores the path relative to the project.
//
// The widgets never point into behaviours: each carries its own copy of the behaviour's type
// name, the variable's name and kind, and the behaviour's index, and every edit looks the
// variable up again in the object named in "Name:" (the first behaviour of that type having a
// variable of that name and kind). The page is rebuilt on every list refresh and after a string
// variable changed (a script file name changes a script behaviour's variables).
//
// Ownership: the frames belong to the scroll area; the copies belong to this page and live until
// the rebuild after next, so a callback that triggers a rebuild still finds its own copy.
#pragma once

class Fl_Widget;
class KObject3d;

// Rebuilds the page for object; null does nothing.
void create_behavior_ui(KObject3d* object);
// Empties the page.
void clear_behavior_ui();

void behavior_bool_callback(Fl_Widget* widget, void* data);
void behavior_int_callback(Fl_Widget* widget, void* data);
void behavior_float_callback(Fl_Widget* widget, void* data);
void behavior_string_callback(Fl_Widget* widget, void* data);
// The "target" choice (an Fl_Input_Choice): picked or typed object name.
void behavior_target_callback(Fl_Widget* widget, void* data);
// The browse button of a file variable; its input field is the widget before it in the frame.
void behavior_browse_callback(Fl_Widget* widget, void* data);
void behavior_vector2_callback(Fl_Widget* widget, void* data);
void behavior_vector3_callback(Fl_Widget* widget, void* data);
void behavior_vector4_callback(Fl_Widget* widget, void* data);
void behavior_remove_callback(Fl_Widget* widget, void* data);
