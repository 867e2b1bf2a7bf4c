/*
 * Lets a focused text field keep its editing keys by declining the matching shortcut events before
 * the menu bar searches its items; other events take the normal Fl_Menu_Bar path.
 */
#include "EditorMenuBar.h"

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Text_Display.H>

#include <cctype>

EditorMenuBar::EditorMenuBar(int x, int y, int w, int h, const char* label) : Fl_Menu_Bar(x, y, w, h, label)
{
}

bool EditorMenuBar::isTextField(const Fl_Widget* focus)
{
    // A null focus fails both casts and counts as no text field.
    return dynamic_cast<const Fl_Input_*>(focus) || dynamic_cast<const Fl_Text_Display*>(focus);
}

bool EditorMenuBar::isTextKey(int key, int state)
{
    if (state & (FL_ALT | FL_META))
        return false;
    if (state & FL_CTRL)
    {
        // The range check keeps tolower() within its valid input. Codes such as FL_Delete lie
        // above 255 and become 0, so Ctrl+Delete still reaches the menu.
        int letter = (key >= 0 && key < 256) ? std::tolower(key) : 0;
        return letter == 'a' || letter == 'c' || letter == 'v' || letter == 'x' || letter == 'y' || letter == 'z';
    }
    switch (key)
    {
    case FL_Delete:
    case FL_BackSpace:
    case FL_Home:
    case FL_End:
    case FL_Left:
    case FL_Right:
    case FL_Up:
    case FL_Down:
        return true;
    default:
        // Printable characters, the keypad's included.
        return (key >= ' ' && key < 256) || (key >= FL_KP && key <= FL_KP_Last);
    }
}

int EditorMenuBar::handle(int event)
{
    if (event == FL_SHORTCUT && isTextField(Fl::focus()) && isTextKey(Fl::event_key(), Fl::event_state()))
        return 0;
    return Fl_Menu_Bar::handle(event);
}
