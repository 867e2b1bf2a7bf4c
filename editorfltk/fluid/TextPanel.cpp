/*
 * Edits a KOText through widgets held by the EditorWindow. build() creates them under the special
 * page, show() copies the object's state in, apply() writes text, size and colour back, and
 * destroy() removes the widgets. The text buffer is separate from the panel: it is made once,
 * attached to each new editor and detached before that editor goes. Alignment does not pass
 * through apply(); its menu items have their own callback.
 */
#include "TextPanel.h"

#include "EditorWindow.h"
#include "PanelFieldCallbacks.h"
#include "PanelWidgets.h"

#include "KFontRef.h"
#include "KOText.h"
#include "KVector4.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Value_Input.H>

#include <cstdlib>

using namespace PanelWidgets;

void TextPanel::build(EditorWindow* w)
{
    if (w->textPanel || !w->specialPage)
        return;
    // Kept across destroy() and build(), so a rebuilt panel reuses the same buffer and its
    // content.
    if (!w->textBuffer)
        w->textBuffer = new Fl_Text_Buffer();
    Fl_Group* current = Fl_Group::current();
    w->specialPage->begin();
    // A nested window has its own coordinate origin, so the positions of the widgets below count
    // from the panel's corner, not the page's.
    Fl_Double_Window* panel = new Fl_Double_Window(w->specialPage->x() + 3, w->specialPage->y(), 261, 720);
    w->textPanel = panel;

    Fl_Group* settings = group(6, 21, 210, 285, "Settings:");
    w->textEditor = new Fl_Text_Editor(12, 42, 195, 126, "Text:");
    w->textEditor->align(FL_ALIGN_TOP_LEFT);
    w->textEditor->when(FL_WHEN_CHANGED);
    w->textEditor->buffer(w->textBuffer);
    w->textFont = new Fl_Input(12, 195, 195, 21, "Font:");
    w->textFont->align(FL_ALIGN_TOP_LEFT);
    // Asks for the callback on Enter rather than on each keystroke, so a half-typed file name is
    // not acted on.
    w->textFont->when(FL_WHEN_ENTER_KEY);
    w->textFindFont = new Fl_Button(12, 219, 195, 24, "Find Font");
    w->textSize = value(15, 273, 51, 24, "Size:", 0, 100, 1);
    w->textSize->value(10);
    w->textAlignment = new Fl_Choice(84, 270, 123, 27, "Alignment:");
    w->textAlignment->align(FL_ALIGN_TOP_LEFT);
    // Each item carries its alignment constant as callback data. show() also uses that constant as
    // the item's index, so the items must stay in the order of the constants' values.
    w->textAlignment->add("Left", 0, text_alignment_callback, (void*)(fl_intptr_t)K_ALIGN_LEFT);
    w->textAlignment->add("Right", 0, text_alignment_callback, (void*)(fl_intptr_t)K_ALIGN_RIGHT);
    w->textAlignment->add("Center", 0, text_alignment_callback, (void*)(fl_intptr_t)K_ALIGN_CENTER);
    w->textAlignment->value(0);
    settings->end();

    Fl_Group* color = group(6, 336, 210, 78, "Color:");
    w->textRed = value(27, 345, 48, 21, "R:", 0, 0, 0.01);
    w->textGreen = value(96, 345, 48, 21, "G:", 0, 0, 0.01);
    w->textBlue = value(162, 345, 48, 21, "B:", 0, 0, 0.01);
    w->textAlpha = value(27, 372, 48, 21, "A:", 0, 0, 0.01);
    w->textChooseColor = colorButton(96, 372, 114, 24);
    color->end();

    panel->end();
    w->specialPage->end();
    Fl_Group::current(current);

    setCallbacks(edit_text_properties, nullptr, w->textEditor, w->textFont, w->textSize, w->textRed, w->textGreen,
                 w->textBlue, w->textAlpha, nullptr);
    w->textFindFont->callback(text_find_font_callback);
    w->textChooseColor->callback(text_choose_color_callback);
    // While another page is up the panel stays unmapped; showing "Special" maps it.
    if (w->specialPage->visible_r())
        panel->show();
}

void TextPanel::destroy(EditorWindow* w)
{
    // Local copies, because the window's pointers are cleared before the last uses below. A nested
    // destroy() then finds textPanel null and returns.
    Fl_Double_Window* panel = w->textPanel;
    Fl_Text_Editor* editor = w->textEditor;
    if (!panel)
        return;
    // Forgotten before hide(): hiding moves the focus, and the viewport's handler of that event
    // re-selects the tree item, which shows an object and so destroys panels again.
    w->textPanel = nullptr;
    w->textEditor = nullptr;
    w->textFont = nullptr;
    w->textFindFont = w->textChooseColor = nullptr;
    w->textSize = w->textRed = w->textGreen = w->textBlue = w->textAlpha = nullptr;
    w->textAlignment = nullptr;
    panel->hide();
    // The editor lets go of the shared buffer now; the buffer outlives the deferred deletion.
    editor->buffer(nullptr);
    Fl::delete_widget(panel);
}

void TextPanel::show(EditorWindow* w, KOText* text, bool fullRefresh)
{
    if (!w->textPanel || !text)
        return;
    w->textEditor->buffer(w->textBuffer);
    // A partial refresh leaves the text and font fields alone, so input not yet applied there is
    // not overwritten.
    if (fullRefresh)
    {
        w->textBuffer->text(text->getText());
        w->textFont->value(text->getFontRef() ? text->getFontRef()->getFilename() : "");
    }
    w->textSize->value(text->getSize());
    int align = text->getAlign();
    // A value outside the range K_ALIGN_LEFT to K_ALIGN_CENTER has no menu item and is shown as
    // "Left"; the object itself is not changed.
    w->textAlignment->value((align >= K_ALIGN_LEFT && align <= K_ALIGN_CENTER) ? align : K_ALIGN_LEFT);
    const KVector4& color = text->getColor();
    // x, y, z and w hold red, green, blue and alpha; apply() must build the vector in the same
    // order.
    w->textRed->value(color.x);
    w->textGreen->value(color.y);
    w->textBlue->value(color.z);
    w->textAlpha->value(color.w);
}

void TextPanel::apply(EditorWindow* w, KOText* text)
{
    if (!w->textPanel || !text)
        return;
    // Fl_Text_Buffer::text() returns a newly allocated copy, which the caller has to release with
    // free().
    char* content = w->textBuffer->text();
    text->setText(content);
    std::free(content);
    text->setSize((float)w->textSize->value());
    text->setColor(KVector4((float)w->textRed->value(), (float)w->textGreen->value(), (float)w->textBlue->value(),
                            (float)w->textAlpha->value()));
}
