/*
 * Builds the groups, value fields, check boxes and colour buttons of the panels with one look, and
 * attaches one callback to a whole list of widgets.
 */
#include "PanelWidgets.h"
#include "PreciseValueInput.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Value_Input.H>

#include <cstdarg>
#include <cstring>

namespace PanelWidgets
{
Fl_Group* group(int x, int y, int w, int h, const char* label, bool boxed)
{
    // Fl_Group's constructor makes the group current, so widgets created next become its children
    // until the caller calls end().
    Fl_Group* g = new Fl_Group(x, y, w, h, label);
    g->box(boxed ? FL_ENGRAVED_BOX : FL_ENGRAVED_FRAME);
    g->align(FL_ALIGN_TOP_LEFT);
    return g;
}

Fl_Value_Input* value(int x, int y, int w, int h, const char* label, double min, double max, double step,
                      bool soft)
{
    Fl_Value_Input* v = new PreciseValueInput(x, y, w, h, label);
    if (max > min)
        v->range(min, max);
    if (step > 0)
        v->step(step);
    v->soft(soft ? 1 : 0);
    // Labels of up to two characters stay at the left, so "X:" does, while "Mass" goes above the
    // field.
    if (label && std::strlen(label) > 2)
        v->align(FL_ALIGN_TOP_LEFT);
    return v;
}

Fl_Check_Button* check(int x, int y, int w, int h, const char* label)
{
    Fl_Check_Button* c = new Fl_Check_Button(x, y, w, h, label);
    c->down_box(FL_DOWN_BOX);
    return c;
}

Fl_Button* colorButton(int x, int y, int w, int h)
{
    Fl_Button* b = new Fl_Button(x, y, w, h, "Choose color");
    b->labelsize(11);
    b->labeltype(FL_ENGRAVED_LABEL);
    return b;
}

// The list must end with a null pointer, not a plain integer 0; a null widget in the middle ends
// it early and the rest get no callback.
void setCallbacks(Fl_Callback* callback, void* data, Fl_Widget* first, ...)
{
    va_list args;
    va_start(args, first);
    for (Fl_Widget* w = first; w; w = va_arg(args, Fl_Widget*))
        w->callback(callback, data);
    va_end(args);
}
}
