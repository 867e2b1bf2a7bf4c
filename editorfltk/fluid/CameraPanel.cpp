/*
 * Builds the camera fields on the "Special" page, fills them from a camera and writes edited
 * values back. The widget pointers live in EditorWindow, and a non-null cameraPanel stands for all
 * of them being set, so each function tests it before touching a field. Numbers and check boxes
 * have separate callbacks and separate write-back functions.
 */
#include "CameraPanel.h"

#include "EditorWindow.h"
#include "PanelFieldCallbacks.h"
#include "PanelWidgets.h"

#include "KOCamera.h"

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

using namespace PanelWidgets;

void CameraPanel::build(EditorWindow* w)
{
    if (w->cameraPanel || !w->specialPage)
        return;
    // Constructing a group makes it FLTK's current group, which adopts widgets created next. The
    // caller's group is saved here and restored at the end, or its later widgets would land in the
    // wrong parent.
    Fl_Group* current = Fl_Group::current();
    w->specialPage->begin();
    // The panel is a subwindow, so the coordinates of the fields below count from its own corner,
    // not from the main window's.
    Fl_Double_Window* panel = new Fl_Double_Window(w->specialPage->x() + 3, w->specialPage->y(), 258, 660);
    w->cameraPanel = panel;

    Fl_Group* clear = group(5, 27, 218, 42, "Clear Color:");
    w->cameraClearRed = value(33, 39, 36, 18, "R:", 0, 0, 0.01);
    w->cameraClearGreen = value(93, 39, 36, 18, "G:", 0, 0, 0.01);
    w->cameraClearBlue = value(156, 39, 36, 18, "B:", 0, 0, 0.01);
    clear->end();

    Fl_Group* settings = group(5, 96, 218, 171, "Settings:");
    w->cameraFov = value(15, 120, 117, 21, "FOV:");
    w->cameraClippingNear = value(15, 165, 117, 21, "Clipping Near:");
    w->cameraClippingFar = value(15, 210, 117, 21, "Clipping Far:");
    w->cameraOrtho = check(15, 237, 84, 24, "Ortho");
    settings->end();

    Fl_Group* fog = group(5, 321, 218, 81, "Fog:");
    w->cameraFog = check(12, 327, 87, 21, "Fog");
    w->cameraFogDistance = value(15, 372, 117, 21, "Fog Distance:");
    fog->end();

    panel->end();
    w->specialPage->end();
    Fl_Group::current(current);

    setCallbacks(edit_camera_properties, nullptr, w->cameraClearRed, w->cameraClearGreen, w->cameraClearBlue,
                 w->cameraFov, w->cameraClippingNear, w->cameraClippingFar, w->cameraFogDistance, nullptr);
    setCallbacks(edit_camera_properties_chk_btn, nullptr, w->cameraOrtho, w->cameraFog, nullptr);
    // While another page is up the panel stays unmapped; showing "Special" maps it.
    if (w->specialPage->visible_r())
        panel->show();
}

void CameraPanel::destroy(EditorWindow* w)
{
    if (!w->cameraPanel)
        return;
    w->cameraPanel->hide();
    // delete_widget() postpones the deletion until the event loop runs again, so a callback of one
    // of the panel's own widgets can still finish. The fields go with the panel, which is why
    // their pointers are cleared too.
    Fl::delete_widget(w->cameraPanel);
    w->cameraPanel = nullptr;
    w->cameraClearRed = w->cameraClearGreen = w->cameraClearBlue = nullptr;
    w->cameraFov = w->cameraClippingNear = w->cameraClippingFar = w->cameraFogDistance = nullptr;
    w->cameraOrtho = w->cameraFog = nullptr;
}

void CameraPanel::show(EditorWindow* w, KOCamera* camera, bool fullRefresh)
{
    if (!w->cameraPanel || !camera)
        return;
    const KVector3& clear = camera->getClearColor();
    // Setting value() from code runs no callback, so filling the fields does not write back into
    // the camera.
    w->cameraClearRed->value(clear.x);
    w->cameraClearGreen->value(clear.y);
    w->cameraClearBlue->value(clear.z);
    w->cameraFov->value(camera->getFov());
    w->cameraClippingNear->value(camera->getClippingNear());
    w->cameraClippingFar->value(camera->getClippingFar());
    w->cameraFogDistance->value(camera->getFogDistance());
    if (fullRefresh)
    {
        w->cameraOrtho->value(camera->isOrtho() ? 1 : 0);
        w->cameraFog->value(camera->hasFog() ? 1 : 0);
    }
}

void CameraPanel::apply(EditorWindow* w, KOCamera* camera)
{
    if (!w->cameraPanel || !camera)
        return;
    // One edit writes all these fields, not just the changed one. They must already show this
    // camera's values, or another camera's numbers would be copied into it.
    camera->setClearColor(KVector3((float)w->cameraClearRed->value(), (float)w->cameraClearGreen->value(),
                                   (float)w->cameraClearBlue->value()));
    camera->setFov((float)w->cameraFov->value());
    camera->setClippingNear((float)w->cameraClippingNear->value());
    camera->setClippingFar((float)w->cameraClippingFar->value());
    camera->setFogDistance((float)w->cameraFogDistance->value());
}

void CameraPanel::applyChecks(EditorWindow* w, KOCamera* camera)
{
    if (!w->cameraPanel || !camera)
        return;
    camera->enableOrtho(w->cameraOrtho->value() != 0);
    camera->enableFog(w->cameraFog->value() != 0);
}
