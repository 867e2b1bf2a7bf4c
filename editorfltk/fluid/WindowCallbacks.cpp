// The tool bar's transform buttons, the two navigation speed fields, "Help" / "About" and the
// main window's close box.
#include "MenuCallbacks.h"

#include "AboutBox.h"
#include "CallbackContext.h"
#include "EditorWindow.h"

#include "Editor.h"
#include "EditorWindowState.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Value_Input.H>

#include <cstdint>

namespace
{
// The delete is deferred: Fl::delete_widget queues the window until the event loop regains
// control, because destroying it here would free the widget whose callback is still running.
void closeAbout(Fl_Widget* widget, void*)
{
    widget->hide();
    Fl::delete_widget(widget);
}
}

void transform_mode_callback(Fl_Widget*, void* data)
{
    // The button's mode letter travels inside the user data pointer, so it is narrowed through
    // intptr_t and then to char.
    if (Editor* editor = CallbackContext::editor())
        editor->setTransformModeByCode(static_cast<char>(reinterpret_cast<intptr_t>(data)));
    CallbackContext::redrawViewport();
}

void rotation_speed_callback(Fl_Widget* widget, void*)
{
    // The field shows ten times the stored speed: 25 in the field stores 2.5.
    EditorWindowState::getInstance()->rotationSpeed =
        static_cast<float>(static_cast<Fl_Value_Input*>(widget)->value() / 10.0);
}

void translation_speed_callback(Fl_Widget* widget, void*)
{
    EditorWindowState* state = EditorWindowState::getInstance();
    state->translationSpeed = static_cast<float>(static_cast<Fl_Value_Input*>(widget)->value() / 10.0);
    // Marks the speed as typed in by the user, which the number alone could not tell.
    state->translationSpeedSetByUser = true;
}

void snap_toggle_callback(Fl_Widget* widget, void* data)
{
    Editor* editor = CallbackContext::editor();
    if (!editor)
        return;
    // The button has already flipped when its callback runs, so value() is the new state.
    bool on = static_cast<Fl_Button*>(widget)->value() != 0;
    Editor::SnapSettings& snap = editor->getSnapSettings();
    switch (static_cast<char>(reinterpret_cast<intptr_t>(data)))
    {
    case 't': snap.translate = on; break;
    case 'r': snap.rotate = on; break;
    case 's': snap.scale = on; break;
    default: break;
    }
}

void snap_step_callback(Fl_Widget* widget, void* data)
{
    Editor* editor = CallbackContext::editor();
    if (!editor)
        return;
    Fl_Value_Input* field = static_cast<Fl_Value_Input*>(widget);
    Editor::SnapSettings& snap = editor->getSnapSettings();
    float* step = nullptr;
    switch (static_cast<char>(reinterpret_cast<intptr_t>(data)))
    {
    case 't': step = &snap.gridStep; break;
    case 'r': step = &snap.angleStep; break;
    case 's': step = &snap.scaleStep; break;
    // Leaving on an unknown letter guarantees that step points at a setting in the lines below.
    default: return;
    }
    // A step must be positive: anything else puts the field back.
    if (field->value() > 0.0)
        *step = static_cast<float>(field->value());
    else
        field->value(*step);
}

void transform_space_callback(Fl_Widget* widget, void*)
{
    Editor* editor = CallbackContext::editor();
    if (!editor)
        return;
    // Entry 1 is local space; every other index, including -1 for no selection, means global.
    editor->setTransformSpace(static_cast<Fl_Choice*>(widget)->value() == 1 ? Editor::SPACE_LOCAL
                                                                             : Editor::SPACE_GLOBAL);
    CallbackContext::redrawViewport();
}

void about_callback(Fl_Widget*, void*)
{
    Fl_Double_Window* about = AboutBox::build();
    // Replaces FLTK's default callback, which would hide the window without deleting it.
    about->callback(closeAbout);
    // Centres the box across the main window and puts its top a third of the way down: with x 100,
    // width 1000 and a box 400 wide, the left edge lands at 100 + 500 - 200 = 400.
    if (Fl_Double_Window* main = EditorWindow::getInstance()->mainWindow)
        about->position(static_cast<int>(main->x() + main->w() * 0.5 - about->w() * 0.5),
                        static_cast<int>(main->y() + main->h() * 0.33));
    about->show();
}

void main_window_close_callback(Fl_Widget* widget, void* data)
{
    // FLTK sends Escape to the window's callback as a shortcut: it must not close the editor.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
    quit_callback(widget, data);
}
