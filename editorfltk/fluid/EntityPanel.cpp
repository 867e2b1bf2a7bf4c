/*
 * Builds the entity fields in a scroll area on the "Special" page and moves values between them
 * and an entity. The "Physics" check box mirrors whether the entity has a physics properties
 * object: show() sets it from that, and applyChecks() creates or deletes the object to match it.
 * applyPhysics() only writes numbers into an object that already exists. As the widget pointers
 * live in EditorWindow, a null entityPanel makes show() and both apply functions do nothing.
 */
#include "EntityPanel.h"

#include "EditorWindow.h"
#include "PanelFieldCallbacks.h"
#include "PanelWidgets.h"

#include "KMeshRef.h"
#include "KOEntity.h"
#include "KPhysicsConstraint.h"
#include "KPhysicsProperties.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

#include <algorithm>

using namespace PanelWidgets;

namespace
{
// A name's position is its shape number: it is the callback's user data and is matched with
// getCollisionShape() in show(). Reordering the names would select the wrong shape.
const char* const s_shapeNames[] = {"Box", "Sphere", "Cone", "Capsule", "Cylinder", "Convex-hull", "Triangle-mesh"};
}

void EntityPanel::build(EditorWindow* w)
{
    // At most one panel exists; a second call leaves the present one and its values alone.
    if (w->entityPanel || !w->specialPage)
        return;
    Fl_Group* current = Fl_Group::current();
    w->specialPage->begin();
    // The panel ends at the main window's bottom edge and scrolls what does not fit.
    const int panelY = w->specialPage->y() + 3;
    int height = 672;
    // The height is what remains below panelY, between 100 and 672. With panelY at 100, a window
    // 600 high gives 500, and one 150 high gives 100 instead of 50. A page outside any window
    // keeps 672.
    if (Fl_Window* main = w->specialPage->window())
        height = std::max(100, std::min(height, main->h() - panelY));
    Fl_Double_Window* panel = new Fl_Double_Window(w->specialPage->x() + 3, panelY, 261, height);
    w->entityPanel = panel;
    // The page reaches past the window's right edge: the scroll (and its bar) stops at that edge.
    int width = 240;
    // The same clamping applies sideways, between 120 and 240. With the page at x 700 in a window
    // 900 wide, 900 - 703 leaves 197.
    if (Fl_Window* main = w->specialPage->window())
        width = std::max(120, std::min(width, main->w() - (w->specialPage->x() + 3)));
    // The scroll area is a plain group, not a window, so its children still use the panel's
    // coordinates. It stays FLTK's current group until its end() call, which makes the groups
    // below its children.
    w->entityScroll = new Fl_Scroll(0, 6, width, height - 6);
    w->entityScroll->type(Fl_Scroll::VERTICAL);

    Fl_Group* settings = group(3, 27, 217, 78, "Settings:");
    w->entityMesh = new Fl_Output(16, 51, 198, 21, "Mesh:");
    w->entityMesh->align(FL_ALIGN_TOP_LEFT);
    w->entityInvisible = check(13, 78, 111, 24, "Invisible");
    w->entityEditMaterials = new Fl_Button(103, 78, 111, 21, "Edit Materials");
    settings->end();

    Fl_Group* physics = group(3, 132, 217, 249, "Physics:");
    w->entityPhysics = check(16, 147, 204, 21, "Physics");
    w->entityShape = new Fl_Choice(16, 189, 195, 27, "Shape:");
    w->entityShape->align(FL_ALIGN_TOP_LEFT);
    // Each item carries its index as user data. The count 7 appears here and in the range check in
    // show(), so a new shape needs both changed along with the name table.
    for (int i = 0; i < 7; i++)
        w->entityShape->add(s_shapeNames[i], 0, entity_shape_callback, (void*)(fl_intptr_t)i);
    w->entityShape->value(0);
    w->entityGhost = check(16, 222, 78, 21, "Ghost");
    w->entityMass = value(16, 261, 195, 21, "Mass:");
    w->entityFriction = value(16, 306, 195, 21, "Friction:");
    w->entityRestitution = value(16, 351, 195, 21, "Restitution:");
    physics->end();

    Fl_Group* damping = group(4, 406, 216, 95, "Damping:");
    w->entityLinearDamping = value(16, 429, 195, 21, "Linear:");
    w->entityAngularDamping = value(16, 471, 195, 21, "Angular:");
    damping->end();

    Fl_Group* linearFactor = group(4, 526, 216, 32, "Linear Factor:");
    w->entityLinearFactorX = value(25, 531, 51, 21, "X:", 0, 1000, 1);
    w->entityLinearFactorY = value(94, 531, 51, 21, "Y:", 0, 1000, 1);
    w->entityLinearFactorZ = value(163, 530, 51, 21, "Z:", 0, 1000, 1);
    linearFactor->end();

    w->entityAngularFactor = value(4, 582, 216, 21, "Angular Factor:");

    Fl_Group* pivot = group(4, 634, 216, 32, "Pivot:");
    w->entityPivotX = value(25, 639, 51, 21, "X:", 0, 1000, 1);
    w->entityPivotY = value(94, 639, 51, 21, "Y:", 0, 1000, 1);
    w->entityPivotZ = value(163, 638, 51, 21, "Z:", 0, 1000, 1);
    pivot->end();

    // The groups are closed from the inside out, then the caller's current group is put back so
    // that widgets created later do not end up in this panel.
    w->entityScroll->end();
    panel->end();
    w->specialPage->end();
    Fl_Group::current(current);

    // The shape choice is missing from both lists because its items received their own callback
    // when they were added.
    setCallbacks(edit_entity_check_callback, nullptr, w->entityInvisible, w->entityGhost, w->entityPhysics,
                 nullptr);
    setCallbacks(edit_entity_physics_callback, nullptr, w->entityMass, w->entityFriction, w->entityRestitution,
                 w->entityLinearDamping, w->entityAngularDamping, w->entityLinearFactorX, w->entityLinearFactorY,
                 w->entityLinearFactorZ, w->entityAngularFactor, w->entityPivotX, w->entityPivotY,
                 w->entityPivotZ, nullptr);
    w->entityEditMaterials->callback(edit_materials_callback);
    // While another page is up the panel stays unmapped; showing "Special" maps it.
    if (w->specialPage->visible_r())
        panel->show();
}

void EntityPanel::destroy(EditorWindow* w)
{
    if (!w->entityPanel)
        return;
    w->entityPanel->hide();
    // Deletion waits for the event loop, so this may run inside a callback of one of the panel's
    // widgets. The children are deleted with the panel, so their pointers are cleared at once to
    // keep later calls from reaching them.
    Fl::delete_widget(w->entityPanel);
    w->entityPanel = nullptr;
    w->entityScroll = nullptr;
    w->entityMesh = nullptr;
    w->entityInvisible = w->entityPhysics = w->entityGhost = nullptr;
    w->entityEditMaterials = nullptr;
    w->entityShape = nullptr;
    w->entityMass = w->entityFriction = w->entityRestitution = nullptr;
    w->entityLinearDamping = w->entityAngularDamping = nullptr;
    w->entityLinearFactorX = w->entityLinearFactorY = w->entityLinearFactorZ = nullptr;
    w->entityAngularFactor = nullptr;
    w->entityPivotX = w->entityPivotY = w->entityPivotZ = nullptr;
}

void EntityPanel::show(EditorWindow* w, KOEntity* entity, bool fullRefresh)
{
    if (!w->entityPanel || !entity)
        return;
    w->entityMesh->value(entity->getMeshRef() ? entity->getMeshRef()->getFilename() : "");
    if (fullRefresh)
        w->entityInvisible->value(entity->isInvisible() ? 1 : 0);

    KPhysicsProperties* physics = entity->getPhysicsProperties();
    Fl_Value_Input* pivot[3] = {w->entityPivotX, w->entityPivotY, w->entityPivotZ};
    // The pivot belongs to the constraint, not to the physics properties, so it needs both objects
    // to exist.
    bool hasConstraint = physics && physics->getConstraint();
    if (physics)
    {
        w->entityMass->value(physics->getMass());
        w->entityFriction->value(physics->getFriction());
        w->entityRestitution->value(physics->getRestitution());
        w->entityAngularDamping->value(physics->getAngularDamping());
        w->entityLinearDamping->value(physics->getLinearDamping());
        w->entityLinearFactorX->value(physics->getLinearFactor().x);
        w->entityLinearFactorY->value(physics->getLinearFactor().y);
        w->entityLinearFactorZ->value(physics->getLinearFactor().z);
        w->entityAngularFactor->value(physics->getAngularFactor());
        // Without a constraint the pivot fields keep their old numbers, but the loop at the end
        // deactivates them.
        if (hasConstraint)
        {
            const KVector3& p = physics->getConstraint()->getPivot();
            pivot[0]->value(p.x);
            pivot[1]->value(p.y);
            pivot[2]->value(p.z);
        }
        if (fullRefresh)
        {
            w->entityGhost->value(physics->isGhost() ? 1 : 0);
            w->entityPhysics->value(1);
            int shape = physics->getCollisionShape();
            // A shape number outside the table leaves the choice as it was.
            if (shape >= 0 && shape < 7)
                w->entityShape->value(shape);
        }
    }
    else if (fullRefresh)
    {
        w->entityPhysics->value(0);
    }
    // This runs on partial refreshes too, so the pivot fields follow a constraint that was added
    // or removed since the last call.
    for (Fl_Value_Input* field : pivot)
    {
        if (hasConstraint)
            field->activate();
        else
            field->deactivate();
    }
}

void EntityPanel::applyChecks(EditorWindow* w, KOEntity* entity)
{
    if (!w->entityPanel || !entity)
        return;
    entity->setInvisible(w->entityInvisible->value() != 0);
    KPhysicsProperties* physics = entity->getPhysicsProperties();
    // The box is compared with the object's existence. Box off with an object deletes it, box on
    // without one creates it, box on with one updates the ghost flag, and box off without one
    // changes nothing.
    if (physics)
    {
        if (!w->entityPhysics->value())
        {
            entity->deletePhysicsProperties();
            // The local pointer refers to the deleted properties, so the ghost flag must not be
            // set after this.
            return;
        }
        physics->setGhost(w->entityGhost->value() != 0);
    }
    else if (w->entityPhysics->value())
    {
        // The result is used at once, so createPhysicsProperties() has to return an object. Only
        // the ghost flag is copied into it; mass, friction and the other numbers wait for
        // applyPhysics().
        physics = entity->createPhysicsProperties();
        physics->setGhost(w->entityGhost->value() != 0);
    }
}

void EntityPanel::applyPhysics(EditorWindow* w, KOEntity* entity)
{
    if (!w->entityPanel || !entity)
        return;
    KPhysicsProperties* physics = entity->getPhysicsProperties();
    // Editing a number never switches physics on; without a properties object the edit is dropped.
    if (!physics)
        return;
    // All the numbers are written whichever field changed, so show() must have filled the fields
    // from this same entity beforehand.
    physics->setMass((float)w->entityMass->value());
    physics->setFriction((float)w->entityFriction->value());
    physics->setRestitution((float)w->entityRestitution->value());
    physics->setAngularDamping((float)w->entityAngularDamping->value());
    physics->setLinearDamping((float)w->entityLinearDamping->value());
    physics->setLinearFactor(KVector3((float)w->entityLinearFactorX->value(), (float)w->entityLinearFactorY->value(),
                                      (float)w->entityLinearFactorZ->value()));
    physics->setAngularFactor((float)w->entityAngularFactor->value());
    // The pivot is written under the same condition that activates its fields in show(), so
    // numbers left in inactive fields are not applied.
    if (KPhysicsConstraint* constraint = physics->getConstraint())
        constraint->setPivot(KVector3((float)w->entityPivotX->value(), (float)w->entityPivotY->value(),
                                      (float)w->entityPivotZ->value()));
}
