// The callbacks of the main window's menu items, tool bar and speed fields, split by role:
// FileCallbacks.cpp ("File"), EditCallbacks.cpp ("Edit"), AddCallbacks.cpp ("Add"),
// ViewCallbacks.cpp ("View"), ProjectCallbacks.cpp ("Project": Run Game, Update player, Publish), WindowCallbacks.cpp (tool
// bar, speed fields, "Help" / "About", the main window's close box). Each reads the widgets and
// the paths of EditorWindow, asks through EditorWindow::ui, calls the editor core, then refreshes
// the lists and redraws the viewport. They do nothing before the editor exists.
#pragma once

#include <string>

class Fl_Widget;

// ---- File ----
void new_project_callback(Fl_Widget* widget, void* data);
void new_level_callback(Fl_Widget* widget, void* data);
void open_project_callback(Fl_Widget* widget, void* data);
// File > Open Recent: data is the index of the project in EditorWindow::recentProjects.
void open_recent_callback(Fl_Widget* widget, void* data);
// Opens a recent project as Open Project does once its file is chosen (unsaved changes settled
// first). The start-up offer of recent projects calls it too.
void open_recent_project(const std::string& path);
void open_level_callback(Fl_Widget* widget, void* data);
void import_mesh_callback(Fl_Widget* widget, void* data);
// data 0: "Save level" (asks only for a level never saved); 1: "Save level as..." (always asks).
void save_level_callback(Fl_Widget* widget, void* data);
// With unsaved changes: ask_to_save_changes, and the process ends (status 0) when it allows.
// Without: asks "Do you really want to exit?"; Yes ends the process at once with status 0.
// New Project, New Level, Open Project and Open Level ask ask_to_save_changes first too (Open
// Project without unsaved changes keeps its question about closing the open project).
void quit_callback(Fl_Widget* widget, void* data);

// Before the level is closed or replaced: true (nothing asked) when it has no unsaved changes.
// Otherwise asks "Save changes to "<level file>"?" ("... to the new level?" for a level never
// saved): Save saves like "Save level" and is true only when that save succeeded, Don't Save is
// true, Cancel (and closing the box) false.
bool ask_to_save_changes();

// Editor::recoverAbandonedWork on temporaryDirectory; a recovered level's project and level
// file become the window's paths, and the lists and viewport are refreshed. True when recovered.
bool recover_abandoned_work(const std::string& temporaryDirectory);
// A timeout the program arms at start: once the editor exists, recover_abandoned_work in the
// editor's temporary directory (until then it waits, re-armed).
void offer_recovery_timeout(void* data);

// The save of save_level_callback. True when the level was written; false when the chooser was
// cancelled or the write failed (the core alerts then). The level path is only replaced by a
// chosen one when the save to it succeeded.
bool save_level(bool alwaysAsk);

// ---- Edit ----
void undo_callback(Fl_Widget* widget, void* data);
void redo_callback(Fl_Widget* widget, void* data);
// Ctrl+C / Ctrl+V outside text fields (they keep their own): the clipboard file.
void copy_callback(Fl_Widget* widget, void* data);
void paste_callback(Fl_Widget* widget, void* data);
void select_all_callback(Fl_Widget* widget, void* data);
void duplicate_object_callback(Fl_Widget* widget, void* data);
void delete_object_callback(Fl_Widget* widget, void* data);

// ---- Add ----
void add_mesh_callback(Fl_Widget* widget, void* data);
void add_light_callback(Fl_Widget* widget, void* data);
void add_text_callback(Fl_Widget* widget, void* data);
void add_camera_callback(Fl_Widget* widget, void* data);
void add_sound_callback(Fl_Widget* widget, void* data);

// ---- View ----
void frame_selected_callback(Fl_Widget* widget, void* data);
void frame_scene_callback(Fl_Widget* widget, void* data);
// data is an Editor::ViewPreset.
void view_preset_callback(Fl_Widget* widget, void* data);
// widget is the menu bar; the picked toggle item's state becomes the preview light's.
void preview_light_callback(Fl_Widget* widget, void* data);

// ---- Project ----
void play_game_callback(Fl_Widget* widget, void* data);
// Ends the game that "Run Game" started: SIGTERM, then SIGKILL after 2 seconds. Nothing when no
// game runs.
void stop_game_callback(Fl_Widget* widget, void* data);
void update_player_callback(Fl_Widget* widget, void* data);
void publish_callback(Fl_Widget* widget, void* data);

// The publisher "Publish" runs on the project file (the program sets it; the user interface library
// does not depend on the publisher's). It returns true when the project was published, else false
// with a line for the user in message. Null: "Publish" alerts that nothing can be published.
using PublishFunction = bool (*)(const std::string& projectFile, std::string* message);
void set_publisher(PublishFunction publisher);
// "Verify published game": plays a copy of the project's published game over every level through
// the verifier the program sets (same form as the publisher: true when the game loads every file,
// message the text to show) and shows what it found. Null: it alerts that nothing can be verified.
void verify_published_callback(Fl_Widget* widget, void* data);
void set_verifier(PublishFunction verifier);

// The player's file name in the project directory and beside the editor.
extern const char* const PLAYER_EXECUTABLE;
// The game name passed to the player: the project file's name after its last "/", cut before its
// last "." (the whole name when it has none).
std::string player_game_name(const std::string& projectFile);

// ---- Tool bar, speed fields, help, window ----
// data is the character 't', 'r' or 's'.
void transform_mode_callback(Fl_Widget* widget, void* data);
void rotation_speed_callback(Fl_Widget* widget, void* data);
// The snapping toggles and step fields; data is 't' (translate), 'r' (rotate) or 's' (scale).
void snap_toggle_callback(Fl_Widget* widget, void* data);
void snap_step_callback(Fl_Widget* widget, void* data);
// The Global / Local choice of the gizmo axes.
void transform_space_callback(Fl_Widget* widget, void* data);
void translation_speed_callback(Fl_Widget* widget, void* data);
void about_callback(Fl_Widget* widget, void* data);
// The main window's close box: as Quit. Escape, which FLTK sends here too, does nothing.
void main_window_close_callback(Fl_Widget* widget, void* data);
