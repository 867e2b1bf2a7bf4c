/*
 * Builds and removes the light settings panel inside the editor's Special page, and moves values
 * between its fields and a light. The widget pointers are kept in EditorWindow, where a null
 * lightPanel means that there is no panel: build() makes one only in that state, and the other
 * methods then do nothing. Data goes from light to fields in show(), and from fields to light in
 * apply() and applyChecks(), the latter starting from the two check boxes.
 */
#include "LightPanel.h"

#include "EditorWindow.h"
#include "PanelFieldCallbacks.h"
#include "PanelWidgets.h"

#include "KOLight.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

#include <algorithm>

using namespace PanelWidgets;

void LightPanel::build(EditorWindow* w)
{
    if (w->lightPanel || !w->specialPage)
        return;
    // Kept so that it can be restored at the end: specialPage->end() makes the page's parent
    // current, which need not be the group the caller had open.
    Fl_Group* current = Fl_Group::current();
    w->specialPage->begin();
    // Created while the page is the open group, so it becomes a subwindow of the page. Widgets
    // inside an FLTK window are placed relative to that window, which is why the coordinates below
    // start near 0.
    Fl_Double_Window* panel = new Fl_Double_Window(w->specialPage->x() + 3, w->specialPage->y(), 258, 714);
    w->lightPanel = panel;

    Fl_Group* settings = group(5, 30, 218, 159, "Settings:");
    w->lightRadius = value(18, 51, 165, 21, "Radius:", 0, 10000000, 2);
    w->lightRed = value(18, 93, 45, 21, "Red:", 0, 0, 0.1);
    w->lightGreen = value(69, 93, 45, 21, "Green:", 0, 0, 0.1);
    w->lightBlue = value(123, 93, 45, 21, "Blue:", 0, 0, 0.1);
    w->lightChooseColor = colorButton(18, 117, 96, 24);
    w->lightIntensity = value(18, 162, 165, 21, "Intensity:", 0, 0, 0.05, true);
    settings->end();

    Fl_Group* spot = group(5, 210, 218, 126, "Spotlight:", true);
    w->lightSpot = check(15, 222, 159, 24, "Spot");
    w->lightSpotAngle = value(18, 264, 165, 21, "Spot Angle:", 0, 90, 1);
    w->lightSpotExponent = value(18, 306, 165, 21, "Spot Exponent:", 0, 10, 0.01);
    spot->end();

    Fl_Group* shadow = group(5, 357, 218, 174, "Shadow:", true);
    w->lightShadows = check(21, 369, 132, 27, "Shadows");
    w->lightShadowBias = value(21, 414, 165, 21, "Shadow Bias:", 0, 10, 0.1);
    w->lightShadowBlur = value(21, 456, 165, 21, "Shadow Blur:", 0, 64, 1);
    // A starting blur, shown until show() fills the field from a light.
    w->lightShadowBlur->value(2);
    w->lightShadowQuality = value(21, 498, 165, 21, "Shadow Quality:", 0, 4096, 5);
    shadow->end();

    panel->end();
    w->specialPage->end();
    Fl_Group::current(current);

    setCallbacks(edit_light_properties, nullptr, w->lightRadius, w->lightRed, w->lightGreen, w->lightBlue,
                 w->lightIntensity, w->lightSpotAngle, w->lightSpotExponent, w->lightShadowBias,
                 w->lightShadowBlur, w->lightShadowQuality, nullptr);
    setCallbacks(edit_light_check_callback, nullptr, w->lightSpot, w->lightShadows, nullptr);
    w->lightChooseColor->callback(light_choose_color_callback);
    // While another page is up the panel stays unmapped; showing "Special" maps it.
    if (w->specialPage->visible_r())
        panel->show();
}

void LightPanel::destroy(EditorWindow* w)
{
    if (!w->lightPanel)
        return;
    w->lightPanel->hide();
    // FLTK frees the widget later, from its event loop, so this also works from a callback of one
    // of the panel's own widgets.
    Fl::delete_widget(w->lightPanel);
    // From here build() can make a new panel, even while the old one still waits for its deletion.
    w->lightPanel = nullptr;
    w->lightRadius = w->lightRed = w->lightGreen = w->lightBlue = w->lightIntensity = nullptr;
    w->lightSpotAngle = w->lightSpotExponent = nullptr;
    w->lightShadowBias = w->lightShadowBlur = w->lightShadowQuality = nullptr;
    w->lightSpot = w->lightShadows = nullptr;
    w->lightChooseColor = nullptr;
}

// Setting value() on an FLTK widget does not run its callback, so filling the fields does not
// write back into the light.
void LightPanel::show(EditorWindow* w, KOLight* light, bool fullRefresh)
{
    if (!w->lightPanel || !light)
        return;
    if (fullRefresh)
    {
        // The check box is derived from the angle, with 180 meaning no spotlight: 45 ticks it, 180
        // clears it.
        w->lightSpot->value(light->getSpotAngle() < 180.0f ? 1 : 0);
        w->lightShadows->value(light->isCastingShadow() ? 1 : 0);
    }
    w->lightRadius->value(light->getRadius());
    w->lightRed->value(light->getColor().x);
    w->lightGreen->value(light->getColor().y);
    w->lightBlue->value(light->getColor().z);
    w->lightIntensity->value(light->getIntensity());
    w->lightSpotAngle->value(light->getSpotAngle());
    w->lightSpotExponent->value(light->getSpotExponent());
    w->lightShadowBias->value(light->getShadowBias());
    w->lightShadowBlur->value(light->getShadowBlur());
    w->lightShadowQuality->value(light->getShadowQuality());
}

void LightPanel::apply(EditorWindow* w, KOLight* light)
{
    if (!w->lightPanel || !light)
        return;
    light->setRadius((float)w->lightRadius->value());
    light->setColor(KVector3((float)w->lightRed->value(), (float)w->lightGreen->value(),
                             (float)w->lightBlue->value()));
    light->setIntensity((float)w->lightIntensity->value());
    // The check box outranks the field: when it is clear, a field showing 45 is ignored and 180 is
    // written, which show() reads back as no spotlight.
    if (w->lightSpot->value())
        light->setSpotAngle((float)std::clamp(w->lightSpotAngle->value(), 0.0, 180.0));
    else
        light->setSpotAngle(180.0f);
    light->setSpotExponent((float)std::clamp(w->lightSpotExponent->value(), 0.0, 1.0));
    light->setShadowBias((float)w->lightShadowBias->value());
    light->setShadowBlur((float)w->lightShadowBlur->value());
    // Truncation toward zero; the value is clamped first so that no float outside int converts.
    light->setShadowQuality((int)std::clamp(w->lightShadowQuality->value(), -2147483520.0, 2147483520.0));
}

void LightPanel::applyChecks(EditorWindow* w, KOLight* light)
{
    if (!w->lightPanel || !light)
        return;
    if (w->lightSpot->value())
    {
        light->setSpotAngle((float)std::clamp(w->lightSpotAngle->value(), 0.0, 180.0));
    }
    else
    {
        light->setSpotAngle(180.0f);
        // Keeps the field in step with the light, which would otherwise go on showing the old cone
        // angle.
        w->lightSpotAngle->value(180.0);
    }
    if (w->lightShadows->value())
    {
        light->castShadow(true);
        // Switching shadows on also writes the other fields, so the panel's bias, blur and quality
        // reach the light along with the flag. Switching them off writes the flag alone.
        apply(w, light);
    }
    else
    {
        light->castShadow(false);
    }
}
