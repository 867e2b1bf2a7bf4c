// EditorMenuBar: the main window's menu bar. Its shortcuts work from the viewport, the tree and
// every other widget, except for the keys a text field uses itself while it has the keyboard
// focus: there Ctrl+A, C, V, X, Y and Z (with or without Shift) and the plain editing keys
// (letters, digits, Delete, BackSpace, Home, End, arrows) act on the field's text and never run a
// menu item (Ctrl+C adding a camera, Ctrl+A selecting every object, Delete deleting objects).
//
// Ownership: an ordinary FLTK widget, owned by its parent group.
#pragma once

#include <FL/Fl_Menu_Bar.H>

class EditorMenuBar : public Fl_Menu_Bar
{
public:
    EditorMenuBar(int x, int y, int w, int h, const char* label = nullptr);

    int handle(int event) override;

    // True when focus is a text field (an input, output or text display).
    static bool isTextField(const Fl_Widget* focus);
    // True when a text field keeps key (an FLTK key code) with modifier state for its own text.
    static bool isTextKey(int key, int state);
};
