// PanelWidgets: small builders shared by the property panels and dialogs, so every panel makes
// its groups, value fields and colour buttons the same way. The widgets are created in the
// current FLTK group, which owns them.
#pragma once

class Fl_Button;
class Fl_Check_Button;
class Fl_Group;
class Fl_Value_Input;
class Fl_Widget;

typedef void(Fl_Callback)(Fl_Widget*, void*);

namespace PanelWidgets
{
// A group with an engraved frame (engraved box when boxed) and its label at the top left; the
// caller ends it.
Fl_Group* group(int x, int y, int w, int h, const char* label, bool boxed = false);
// A value field; a word label goes to the top left, a one-letter label to the left.
// max <= min keeps FLTK's default range (0 to 1); step 0 keeps no step.
Fl_Value_Input* value(int x, int y, int w, int h, const char* label, double min = 0, double max = 0,
                      double step = 0, bool soft = false);
Fl_Check_Button* check(int x, int y, int w, int h, const char* label);
// "Choose color": label size 11, engraved label.
Fl_Button* colorButton(int x, int y, int w, int h);
// Sets the callback of each widget of a null-terminated list.
void setCallbacks(Fl_Callback* callback, void* data, Fl_Widget* first, ...);
}
