// The "View" menu items of the main window: framing, the preset views and the preview light.
#include "MenuCallbacks.h"

#include "CallbackContext.h"

#include "Editor.h"

#include <FL/Fl_Menu_.H>
#include <FL/Fl_Menu_Item.H>

#include <cstdint>

void frame_selected_callback(Fl_Widget*, void*)
{
    if (Editor* editor = CallbackContext::editor())
        editor->frameSelection();
    CallbackContext::redrawViewport();
}

void frame_scene_callback(Fl_Widget*, void*)
{
    if (Editor* editor = CallbackContext::editor())
        editor->frameScene();
    CallbackContext::redrawViewport();
}

// The menu item's data is the preset number stored in the pointer itself. It is cast without a
// range check, so each item must pass a valid Editor::ViewPreset.
void view_preset_callback(Fl_Widget*, void* data)
{
    if (Editor* editor = CallbackContext::editor())
        editor->setViewPreset(static_cast<Editor::ViewPreset>(reinterpret_cast<intptr_t>(data)));
    CallbackContext::redrawViewport();
}

void preview_light_callback(Fl_Widget* widget, void*)
{
    // FLTK flips a toggle item before calling back, so value() below is already the new state. The
    // cast is unchecked: widget must be an Fl_Menu_ or null.
    const Fl_Menu_Item* item = widget ? static_cast<Fl_Menu_*>(widget)->mvalue() : nullptr;
    Editor* editor = CallbackContext::editor();
    if (editor && item)
        editor->setPreviewLight(item->value() != 0);
    CallbackContext::redrawViewport();
}
