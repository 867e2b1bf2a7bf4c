/*
 * Fills a set of inputs from a KOSound and writes them back to it. The widgets hang off the
 * EditorWindow, and its soundPanel pointer tells whether they exist: build() sets it, destroy()
 * clears it, and show() and apply() return early without it. Values go through the sound's getters
 * in show() and through its setters in apply().
 */
#include "SoundPanel.h"

#include "EditorWindow.h"
#include "PanelFieldCallbacks.h"
#include "PanelWidgets.h"

#include "KOSound.h"
#include "KSoundRef.h"

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

using namespace PanelWidgets;

void SoundPanel::build(EditorWindow* w)
{
    if (w->soundPanel || !w->specialPage)
        return;
    // FLTK puts each new widget into the current group, so the caller's group is saved here and
    // restored after building; otherwise widgets the caller creates next could land in the wrong
    // parent.
    Fl_Group* current = Fl_Group::current();
    w->specialPage->begin();
    Fl_Double_Window* panel = new Fl_Double_Window(w->specialPage->x() + 3, w->specialPage->y(), 258, 720);
    w->soundPanel = panel;

    Fl_Group* settings = group(5, 24, 218, 279, "Settings:");
    w->soundFile = new Fl_Output(12, 51, 204, 21, "Sound file:");
    w->soundFile->align(FL_ALIGN_TOP_LEFT);
    w->soundLoop = check(12, 78, 204, 21, "Loop");
    w->soundPitch = value(15, 120, 87, 21, "Pitch:");
    // Starting values until show() runs: an apply() before that would write pitch 1, gain 1,
    // radius 10 and rolloff 1.
    w->soundPitch->value(1);
    w->soundGain = value(15, 162, 87, 21, "Gain:");
    w->soundGain->value(1);
    w->soundRadius = value(15, 204, 87, 21, "Radius:");
    w->soundRadius->value(10);
    w->soundRolloff = value(15, 249, 87, 21, "Rolloff:");
    w->soundRolloff->value(1);
    w->soundRelative = check(15, 276, 204, 21, "Relative");
    settings->end();

    panel->end();
    w->specialPage->end();
    Fl_Group::current(current);

    // The file field is left out because an Fl_Output cannot be edited by the user.
    setCallbacks(edit_sound_properties, nullptr, w->soundLoop, w->soundPitch, w->soundGain, w->soundRadius,
                 w->soundRolloff, w->soundRelative, nullptr);
    // While another page is up the panel stays unmapped; showing "Special" maps it.
    if (w->specialPage->visible_r())
        panel->show();
}

void SoundPanel::destroy(EditorWindow* w)
{
    if (!w->soundPanel)
        return;
    w->soundPanel->hide();
    // Deletion is deferred to the event loop, so the panel may be destroyed from a callback of one
    // of its own widgets.
    Fl::delete_widget(w->soundPanel);
    w->soundPanel = nullptr;
    w->soundFile = nullptr;
    w->soundLoop = w->soundRelative = nullptr;
    w->soundPitch = w->soundGain = w->soundRadius = w->soundRolloff = nullptr;
}

void SoundPanel::show(EditorWindow* w, KOSound* sound, bool fullRefresh)
{
    if (!w->soundPanel || !sound)
        return;
    w->soundFile->value(sound->getSoundRef() ? sound->getSoundRef()->getFilename() : "");
    w->soundPitch->value(sound->getPitch());
    w->soundGain->value(sound->getGain());
    w->soundRadius->value(sound->getRadius());
    w->soundRolloff->value(sound->getRolloff());
    if (fullRefresh)
    {
        w->soundLoop->value(sound->isLooping() ? 1 : 0);
        w->soundRelative->value(sound->isRelative() ? 1 : 0);
    }
}

void SoundPanel::apply(EditorWindow* w, KOSound* sound)
{
    if (!w->soundPanel || !sound)
        return;
    sound->setPitch((float)w->soundPitch->value());
    sound->setGain((float)w->soundGain->value());
    sound->setRadius((float)w->soundRadius->value());
    sound->setRolloff((float)w->soundRolloff->value());
    sound->setLooping(w->soundLoop->value() != 0);
    sound->setRelative(w->soundRelative->value() != 0);
}
