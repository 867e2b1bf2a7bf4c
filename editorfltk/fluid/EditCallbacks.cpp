// The "Edit" menu items of the main window (the scene items belong to the scene dialogs).
#include "MenuCallbacks.h"

#include "CallbackContext.h"

#include "Editor.h"

namespace
{
// Runs one editor operation, then refreshes the lists and redraws the viewport.
void runAndRefresh(void (Editor::*operation)())
{
    Editor* editor = CallbackContext::editor();
    if (!editor)
        return;
    (editor->*operation)();
    CallbackContext::refresh();
    CallbackContext::redrawViewport();
}
}

void undo_callback(Fl_Widget*, void*)
{
    runAndRefresh(&Editor::undo);
}

void redo_callback(Fl_Widget*, void*)
{
    runAndRefresh(&Editor::redo);
}

void copy_callback(Fl_Widget*, void*)
{
    if (Editor* editor = CallbackContext::editor())
        editor->copySelection();
}

void paste_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    if (!editor || !editor->pasteClipboard())
        return;
    CallbackContext::refresh();
    CallbackContext::redrawViewport();
}

void select_all_callback(Fl_Widget*, void*)
{
    runAndRefresh(&Editor::selectAll);
}

void duplicate_object_callback(Fl_Widget*, void*)
{
    runAndRefresh(&Editor::duplicateSelection);
}

void delete_object_callback(Fl_Widget*, void*)
{
    runAndRefresh(&Editor::deleteSelection);
}
