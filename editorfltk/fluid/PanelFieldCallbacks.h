// The field callbacks of the five type panels of the "Special" page. Each looks the object up by
// the text of "Name:" in the current scene, writes the panel's fields into it (through the
// panel's apply routine) and redraws the viewport; a missing object is logged and changes
// nothing. Each edit is one undo step; consecutive edits of one value field of one object merge.
#pragma once

class Fl_Widget;
class KOText;

// Light value fields.
void edit_light_properties(Fl_Widget* widget, void* data);
// "Spot" and "Shadows".
void edit_light_check_callback(Fl_Widget* widget, void* data);
void light_choose_color_callback(Fl_Widget* widget, void* data);

// "Invisible", "Ghost", "Physics".
void edit_entity_check_callback(Fl_Widget* widget, void* data);
// "Shape:" items; data is the shape code.
void entity_shape_callback(Fl_Widget* widget, void* data);
// Mass to Pivot.
void edit_entity_physics_callback(Fl_Widget* widget, void* data);
// "Edit Materials": opens the material editor on the entity named in "Name:".
void edit_materials_callback(Fl_Widget* widget, void* data);

void edit_camera_properties(Fl_Widget* widget, void* data);
// "Ortho" and "Fog".
void edit_camera_properties_chk_btn(Fl_Widget* widget, void* data);

// "Text:", "Font:", "Size:" and the colour fields.
void edit_text_properties(Fl_Widget* widget, void* data);
void text_find_font_callback(Fl_Widget* widget, void* data);
// "Alignment:" items; data is the K_ALIGN_MODES code.
void text_alignment_callback(Fl_Widget* widget, void* data);
void text_choose_color_callback(Fl_Widget* widget, void* data);
// Makes path the text's font; a path equal to the current font's file name succeeds without
// loading. False when either is missing or the level cannot load the font.
bool text_load_font(const char* path, KOText* text);

// Pitch, Gain, Radius, Rolloff, "Loop", "Relative".
void edit_sound_properties(Fl_Widget* widget, void* data);
