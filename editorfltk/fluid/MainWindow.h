// MainWindow: builds the editor's main window: the menu bar with the menu table, the tool bar
// (transform buttons, "Scenes:" choice, speed fields), the scene tree, the viewport and the tab
// set with the "Object" page fields, the "Special" page (host of the type panels) and the
// "Behaviors" page's scroll area; EditorWindow receives a pointer to each widget. The window's
// close box and Escape ask the Quit question.
//
// Ownership: build() returns the window; its widgets belong to it. The caller owns the window
// (delete it, then EditorWindow::reset(), to build another).
#pragma once

class DialogUi;
class Fl_Double_Window;
struct Fl_Menu_Item;

class MainWindow
{
public:
    // Builds the window (not shown) and fills EditorWindow; ui (may be null) becomes its dialog
    // interface.
    static Fl_Double_Window* build(DialogUi* ui);
    // The static menu table the menu bar starts from.
    static const Fl_Menu_Item* getMenuTable();
};
