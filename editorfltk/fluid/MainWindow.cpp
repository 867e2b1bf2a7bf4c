/*
 * Lays out the editor's main window and stores each widget that other code needs in EditorWindow.
 * build() creates the menu bar, viewport, scene tree, tool bar groups and tab pages in turn,
 * relying on FLTK's current group: a new widget joins the group that is open, so each group must
 * be ended before its next sibling is made. The small helpers above it create widgets of one style
 * and attach a one-letter code that tells a shared callback which of its widgets fired. epoxy/gl.h
 * stays the first include because it has to come before other OpenGL headers.
 */
#include <epoxy/gl.h>

#include "MainWindow.h"

#include "DialogUi.h"
#include "EditorMenuBar.h"
#include "EditorWindow.h"
#include "MenuCallbacks.h"
#include "PanelCallbacks.h"
#include "PreciseValueInput.h"

#include "Editor.h"
#include "EditorWindowState.h"

#if __has_include("GLBox.h")
#include "GLBox.h"
// Set only when GLBox.h is on the include path. It decides both whether the Viewport class below
// is compiled and which of the two widgets build() creates, so the two tests must agree.
#define KORVANE_HAVE_GLBOX 1
#endif

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/Fl_Tree.H>
#include <FL/Fl_Value_Input.H>

#include <cstdint>

namespace
{
// Packs a character into the callback's data pointer: 't' becomes the pointer value 116. It is a
// number and not an address, so a callback has to cast it back and must not dereference it.
void* code(char c)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(c));
}

// A flat table that FLTK reads as a tree: an FL_SUBMENU entry opens a level and an entry with null
// text closes it, so each submenu needs its own closing entry, and one more at the end closes the
// whole table. A missing or extra one shifts all menus after it. The array is static because
// Fl_Menu_::menu() keeps a pointer to it instead of a copy. The data column tells apart items that
// share a callback, such as 0 and 1 for the two save items.
Fl_Menu_Item s_menuTable[] = {
    {"File", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"New", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Project", FL_CTRL | FL_SHIFT | 'n', new_project_callback, nullptr, 0, 0, 0, 0, 0},
    {"Level", FL_CTRL | 'n', new_level_callback, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"Open", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Project", FL_CTRL | FL_SHIFT | 'o', open_project_callback, nullptr, 0, 0, 0, 0, 0},
    {"Level", FL_CTRL | 'o', open_level_callback, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    // Filled by EditorWindow::rebuildRecentMenu.
    {"Open Recent", 0, nullptr, nullptr, FL_SUBMENU | FL_MENU_DIVIDER, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"Import Mesh", 0, import_mesh_callback, nullptr, 0, 0, 0, 0, 0},
    {"Save level", FL_CTRL | 's', save_level_callback, reinterpret_cast<void*>(0), 0, 0, 0, 0, 0},
    {"Save level as...", FL_CTRL | FL_SHIFT | 's', save_level_callback, reinterpret_cast<void*>(1),
     FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"Quit", FL_CTRL | 'q', quit_callback, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},

    {"Edit", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Undo", FL_CTRL | 'z', undo_callback, nullptr, 0, 0, 0, 0, 0},
    {"Redo", FL_CTRL | FL_SHIFT | 'z', redo_callback, nullptr, FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"Copy", FL_CTRL | 'c', copy_callback, nullptr, 0, 0, 0, 0, 0},
    {"Paste", FL_CTRL | 'v', paste_callback, nullptr, 0, 0, 0, 0, 0},
    {"Select all", FL_CTRL | 'a', select_all_callback, nullptr, FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"Duplicate object", FL_CTRL | 'd', duplicate_object_callback, nullptr, 0, 0, 0, 0, 0},
    {"Delete object", FL_Delete, delete_object_callback, nullptr, FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"Scene setup", 0, scene_setup_callback, nullptr, 0, 0, 0, 0, 0},
    {"Delete current scene", 0, delete_scene_callback, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},

    {"View", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Frame Selected", 'f', frame_selected_callback, nullptr, 0, 0, 0, 0, 0},
    {"Frame Scene", FL_Home, frame_scene_callback, nullptr, FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"Top", FL_KP + '7', view_preset_callback, reinterpret_cast<void*>(1), 0, 0, 0, 0, 0},
    {"Front", FL_KP + '1', view_preset_callback, reinterpret_cast<void*>(2), 0, 0, 0, 0, 0},
    {"Right", FL_KP + '3', view_preset_callback, reinterpret_cast<void*>(3), 0, 0, 0, 0, 0},
    {"Perspective", FL_KP + '5', view_preset_callback, reinterpret_cast<void*>(0), FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"Preview Light", 0, preview_light_callback, nullptr, FL_MENU_TOGGLE | FL_MENU_VALUE, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},

    {"Project", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Run Game", FL_F + 5, play_game_callback, nullptr, 0, 0, 0, 0, 0},
    {"Stop Game", FL_SHIFT | (FL_F + 5), stop_game_callback, nullptr, FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"Update player", 0, update_player_callback, nullptr, 0, 0, 0, 0, 0},
    {"Publish", FL_CTRL | 'p', publish_callback, nullptr, 0, 0, 0, 0, 0},
    {"Verify published game", 0, verify_published_callback, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},

    {"Add", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Add Object", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Add Mesh", FL_CTRL | 'm', add_mesh_callback, nullptr, 0, 0, 0, 0, 0},
    {"Add Light", FL_CTRL | 'l', add_light_callback, nullptr, 0, 0, 0, 0, 0},
    {"Add Text", FL_CTRL | 't', add_text_callback, nullptr, 0, 0, 0, 0, 0},
    {"Add Camera", FL_CTRL | FL_SHIFT | 'c', add_camera_callback, nullptr, 0, 0, 0, 0, 0},
    {"Add Sound", 0, add_sound_callback, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"Add Behavior", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"Add Scene", 0, add_scene_callback, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},

    {"Help", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"About", 0, about_callback, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
};

#ifndef KORVANE_HAVE_GLBOX
// Stand-in viewport while the viewport widget is not part of the library: it runs the editor's
// first-draw steps and draws its frames.
class Viewport : public Fl_Gl_Window
{
public:
    Viewport(int x, int y, int w, int h, const char* label) : Fl_Gl_Window(x, y, w, h, label)
    {
        // Asks for depth and stencil buffers as well as double buffering, before the window is
        // shown and its OpenGL context is created.
        mode(FL_RGB | FL_ALPHA | FL_DOUBLE | FL_DEPTH | FL_STENCIL);
    }

    // FLTK calls this with the window's OpenGL context current, so the editor's drawing steps run
    // here and not in the constructor, where no context exists yet.
    void draw() override
    {
        Editor* editor = Editor::getInstance();
        // Hands over the dialog interface that build() stored, ahead of the first-draw steps.
        if (!editor->getUi())
            editor->setUi(EditorWindow::getInstance()->ui);
        editor->firstDraw();
        EditorWindowState* state = EditorWindowState::getInstance();
        // Copied on each draw, so a resize reaches the shared state before the next frame is
        // drawn.
        state->viewportWidth = w();
        state->viewportHeight = h();
        editor->drawFrame();
    }

    int handle(int event) override
    {
        if (event == FL_FOCUS || event == FL_UNFOCUS)
        {
            // Focus can change before there is an editor, so the pointer is tested first.
            if (Editor* editor = Editor::getExisting())
                editor->setViewportFocus(event == FL_FOCUS);
            // Returning 1 to FL_FOCUS is how an FLTK widget accepts the keyboard focus; with 0 the
            // key events would go elsewhere.
            return 1;
        }
        return Fl_Gl_Window::handle(event);
    }
};
#endif

Fl_Value_Input* valueField(int x, int y, int w, int h, const char* label, double minimum, double maximum,
                           double step, Fl_Callback* callback, char data)
{
    Fl_Value_Input* field = new PreciseValueInput(x, y, w, h, label);
    field->range(minimum, maximum);
    field->step(step);
    // Makes the range a soft limit: a drag stops at an end, but grabbing again and dragging on
    // goes past it. A position with the range 0 to 1000 can therefore still become -5.
    field->soft(1);
    field->callback(callback, code(data));
    return field;
}

Fl_Group* framedGroup(int x, int y, int w, int h, const char* label)
{
    // The constructor makes the group current, so widgets created afterwards go into it until the
    // caller calls end().
    Fl_Group* group = new Fl_Group(x, y, w, h, label);
    group->box(FL_ENGRAVED_FRAME);
    group->align(FL_ALIGN_TOP_LEFT);
    return group;
}

// Must run while objectPage is the current group, since the scroll area joins whatever group is
// open. Positions are in main window coordinates, because plain FLTK groups have no origin of
// their own.
void buildObjectPage(EditorWindow* w)
{
    w->objectScroll = new Fl_Scroll(693, 75, 261, 624);

    w->nameInput = new Fl_Input(699, 102, 171, 21, "Name:");
    w->nameInput->align(FL_ALIGN_TOP_LEFT);
    // The callback waits for Enter, so a half-typed name is not applied on each key press.
    w->nameInput->when(FL_WHEN_ENTER_KEY);
    w->nameInput->callback(edit_name_callback);
    w->parentInput = new Fl_Input(699, 147, 171, 21, "Parent:");
    w->parentInput->align(FL_ALIGN_TOP_LEFT);
    w->parentInput->when(FL_WHEN_ENTER_KEY);
    w->parentInput->callback(edit_name_callback);

    w->positionGroup = framedGroup(696, 195, 222, 33, "Position:");
    // The three position fields share one callback and the code 't'; the rotation fields below
    // pass 'r' and the scale fields 's'.
    w->positionX = valueField(720, 201, 51, 21, "X:", 0, 1000, 1, edit_object_callback, 't');
    w->positionY = valueField(792, 201, 48, 21, "Y:", 0, 1000, 1, edit_object_callback, 't');
    w->positionZ = valueField(861, 201, 51, 21, "Z:", 0, 1000, 1, edit_object_callback, 't');
    w->positionGroup->end();

    w->rotationGroup = framedGroup(696, 255, 222, 33, "Rotation:");
    w->rotationX = valueField(717, 261, 48, 21, "X:", 0, 360, 5, edit_object_callback, 'r');
    w->rotationY = valueField(786, 261, 48, 21, "Y:", 0, 360, 5, edit_object_callback, 'r');
    w->rotationZ = valueField(858, 261, 48, 21, "Z:", 0, 360, 5, edit_object_callback, 'r');
    w->rotationGroup->end();

    w->scaleGroup = framedGroup(696, 312, 222, 33, "Scale:");
    w->scaleX = valueField(717, 318, 48, 21, "X:", 0, 20, 0.1, edit_object_callback, 's');
    w->scaleY = valueField(786, 318, 48, 21, "Y:", 0, 20, 0.1, edit_object_callback, 's');
    w->scaleZ = valueField(858, 318, 48, 21, "Z:", 0, 20, 0.1, edit_object_callback, 's');
    // An FLTK value field starts at 0, which as a scale would flatten an object, so these show 1
    // until they are filled.
    for (Fl_Value_Input* field : {w->scaleX, w->scaleY, w->scaleZ})
        field->value(1);
    w->scaleGroup->end();

    w->objectScroll->end();
}

Fl_Round_Button* transformButton(int x, int y, int w, int h, const char* label, char key, char data)
{
    Fl_Round_Button* button = new Fl_Round_Button(x, y, w, h, label);
    // FLTK releases the other radio buttons of the same parent group when one is pressed, so the
    // three transform buttons must stay together in one group.
    button->type(FL_RADIO_BUTTON);
    button->down_box(FL_ROUND_DOWN_BOX);
    button->shortcut(key);
    button->callback(transform_mode_callback, code(data));
    return button;
}

Fl_Button* snapToggle(int x, int y, int w, const char* label, const char* tip, char data)
{
    Fl_Toggle_Button* button = new Fl_Toggle_Button(x, y, w, 20, label);
    button->labelsize(11);
    // FLTK stores the tooltip and label pointers without copying the text, so callers must pass
    // strings that outlive the button, such as literals.
    button->tooltip(tip);
    button->callback(snap_toggle_callback, code(data));
    return button;
}

Fl_Value_Input* snapStep(int x, int y, double value, char data)
{
    Fl_Value_Input* field = new PreciseValueInput(x, y, 32, 20);
    field->textsize(11);
    field->range(0, 1000);
    field->value(value);
    // Reports on Enter and at the end of a drag, not at each step in between.
    field->when(FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
    field->callback(snap_step_callback, code(data));
    return field;
}

// Unlike the snap fields, these carry no code: each speed has its own callback, which runs on
// Enter.
Fl_Value_Input* speedField(int x, int y, int w, int h, const char* label, Fl_Callback* callback)
{
    Fl_Value_Input* field = new Fl_Value_Input(x, y, w, h, label);
    field->value(1);
    field->when(FL_WHEN_ENTER_KEY);
    field->callback(callback);
    return field;
}
}

const Fl_Menu_Item* MainWindow::getMenuTable()
{
    return s_menuTable;
}

Fl_Double_Window* MainWindow::build(DialogUi* ui)
{
    EditorWindow* w = EditorWindow::getInstance();
    w->ui = ui;

    Fl_Group* previous = Fl_Group::current();
    // With no group open, the window becomes a top-level one instead of a child of whatever the
    // caller was building. The caller's group is put back before returning.
    Fl_Group::current(nullptr);
    Fl_Double_Window* window = new Fl_Double_Window(918, 624, "Korvane Editor");
    w->mainWindow = window;
    window->labelsize(11);
    window->user_data(w);
    window->callback(main_window_close_callback, w);

    w->menuBar = new EditorMenuBar(0, 0, 920, 25);
    w->menuBar->menu(s_menuTable);
    // Has to follow menu(), because it fills the Open Recent submenu of the table just installed.
    w->rebuildRecentMenu();

#ifdef KORVANE_HAVE_GLBOX
    GLBox* glbox = new GLBox(201, 56, 486, 569, "OpenGL box");
    w->glbox = glbox;
    w->viewport = glbox;
#else
    w->viewport = new Viewport(201, 56, 486, 569, "OpenGL box");
#endif
    w->viewport->box(FL_NO_BOX);
    // A window opens itself as the current group when constructed. Without this end(), the scene
    // tree and all that follows would become children of the viewport.
    w->viewport->end();

    w->sceneTree = new Fl_Tree(0, 55, 201, 570);
    w->sceneTree->callback(scene_tree_callback);
    // Ctrl-click and Shift-click extend the selection, as Shift-click does in the viewport.
    w->sceneTree->selectmode(FL_TREE_SELECT_MULTI);

    w->toolGroup = new Fl_Group(3, 24, 708, 30);
    w->translateButton = transformButton(258, 27, 90, 24, "Translate", '1', 't');
    // Only shows the button as pressed; setting a value in FLTK runs no callback.
    w->translateButton->value(1);
    w->rotateButton = transformButton(345, 27, 69, 24, "Rotate", '2', 'r');
    w->scaleButton = transformButton(414, 27, 60, 24, "Scale", '3', 's');
    w->spaceChoice = new Fl_Choice(476, 30, 64, 18);
    w->spaceChoice->textsize(11);
    w->spaceChoice->add("Global");
    w->spaceChoice->add("Local");
    // Selects entry 0, "Global", so the order of the two add() calls matters.
    w->spaceChoice->value(0);
    w->spaceChoice->tooltip("Axes of the translate and rotate gizmos");
    w->spaceChoice->callback(transform_space_callback);
    w->sceneChoice = new Fl_Choice(600, 30, 111, 18, "Scenes:");
    w->sceneChoice->down_box(FL_BORDER_BOX);
    w->toolGroup->end();

    // The toggles and step fields are packed edge to edge: the first toggle covers 713 to 747, its
    // field 747 to 779, and the last field ends at 917, just inside the window's width of 918.
    // Widening one means moving those after it.
    w->snapGroup = new Fl_Group(711, 24, 207, 30);
    w->snapTranslateButton = snapToggle(713, 28, 34, "Grid", "Snap moves to the grid step (Ctrl inverts during a drag)", 't');
    w->gridStepInput = snapStep(747, 28, 1.0, 't');
    w->snapRotateButton = snapToggle(781, 28, 36, "Angle", "Snap turns to the angle step (Ctrl inverts during a drag)", 'r');
    w->angleStepInput = snapStep(817, 28, 15.0, 'r');
    w->snapScaleButton = snapToggle(851, 28, 34, "Scale", "Snap scales to the scale step (Ctrl inverts during a drag)", 's');
    w->scaleStepInput = snapStep(885, 28, 0.1, 's');
    w->snapGroup->end();

    // Lies over the empty left end of the tool group. The fields end at 117 and 252, short of the
    // Translate button at 258.
    w->speedGroup = new Fl_Group(3, 27, 258, 21);
    w->rotationSpeedInput = speedField(72, 27, 45, 20, "Rotation:", rotation_speed_callback);
    w->translationSpeedInput = speedField(207, 28, 45, 20, "Translation:", translation_speed_callback);
    w->speedGroup->end();

    w->tabs = new Fl_Tabs(687, 54, 267, 645);

    w->objectPage = new Fl_Tabs(693, 75, 261, 624, "Object");
    buildObjectPage(w);
    w->objectPage->end();
    // Fl_Tabs shows one child at a time, so this page and the behaviors page start hidden and the
    // special page is left visible.
    w->objectPage->hide();

    w->specialPage = new Fl_Tabs(687, 75, 267, 624, "Special");
    w->specialPage->box(FL_NO_BOX);
    w->specialPage->end();
    // Ended empty here; panels such as the light panel are added later by reopening the page. With
    // no resizable widget, they keep their size when the page is resized.
    w->specialPage->resizable(nullptr);

    w->behaviorsPage = new Fl_Tabs(693, 75, 222, 549, "Behaviors");
    w->behaviorsScroll = new Fl_Scroll(693, 75, 222, 549);
    w->behaviorsScroll->type(Fl_Scroll::VERTICAL);
    w->behaviorsScroll->end();
    w->behaviorsPage->end();
    w->behaviorsPage->hide();

    w->tabs->end();
    // Selects the one page that was not hidden above, so the tab and the visible page agree.
    w->tabs->value(w->specialPage);

    // Extra width goes to the viewport, which covers 201 to 687. The scene tree ends at 201 and
    // keeps its width; the tabs start at 687 and move right.
    window->resizable(w->viewport);
    // The minimum is the size the layout was drawn for, so widgets are not squeezed below their
    // designed places.
    window->size_range(918, 624, 2048, 2048);
    window->end();
    Fl_Group::current(previous);
    return window;
}
