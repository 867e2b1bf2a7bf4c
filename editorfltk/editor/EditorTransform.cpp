// Editor: the transform tools. A press on the gizmo of the active tool grabs an axis (or, on a
// selected object, the free handle) and records the drag state; every following left-drag step
// moves, turns or scales the selection by the mouse movement. Children of selected objects
// follow their ancestors and are not changed themselves.
#include "Editor.h"

#include "EditorUi.h"
#include "EditorWindowState.h"
#include "MouseState.h"

#include "KEngine.h"
#include "KLevel.h"
#include "KMaths.h"
#include "KOEntity.h"
#include "KScene.h"

#include <cmath>
#include <unordered_map>

namespace
{
// Index 0 to 2 stands for x, y and z; the picked axis numbers 1 to 3 are this index plus one.
const KVector3 AXES[3] = {KVector3(1.0f, 0.0f, 0.0f), KVector3(0.0f, 1.0f, 0.0f), KVector3(0.0f, 0.0f, 1.0f)};

// Scale components at or below this are treated as flattened: dividing by them would put
// infinities and NaN into the level.
const float MIN_SCALE = 1e-6f;

// One NaN or infinite component is enough to reject the whole vector; the drag steps use this to
// keep such values out of the objects.
bool isFinite(const KVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}

void Editor::setTransformModeByCode(char code)
{
    switch (code)
    {
    case 't': m_transformMode = TRANSFORM_TRANSLATE; break;
    case 'r': m_transformMode = TRANSFORM_ROTATE; break;
    case 's': m_transformMode = TRANSFORM_SCALE; break;
    // An unknown code keeps the present mode and asks for no redraw.
    default: return;
    }
    if (m_ui)
        m_ui->redrawViewport();
}

// The plain mean of the world positions, with followers counted like the rest. An empty selection
// gives the origin, which also avoids dividing by zero.
KVector3 Editor::computeSelectionCenter() const
{
    if (m_selection.empty())
        return KVector3(0.0f, 0.0f, 0.0f);
    KVector3 sum;
    for (const KObject3d* object : m_selection)
        sum += object->getTransformedPosition();
    return sum / (float)m_selection.size();
}

KMatrix4x4 Editor::getGizmoMatrix(const KVector3& gizmoPosition, float gizmoSize) const
{
    KMatrix4x4 matrix;
    // Scaling takes the object's own axes whatever the transform space is, because setScale works
    // on the object's own x, y and z; with several objects selected there is no common frame, so
    // the gizmo stays unrotated. Moving and turning use the frame of the first selected object,
    // and only in local space.
    bool local = m_transformMode == TRANSFORM_SCALE ? m_selection.size() == 1
                                                    : m_transformSpace == SPACE_LOCAL && !m_selection.empty();
    if (local)
    {
        // getEulerAngles divides the scale out and leaves a flattened column as it is.
        KVector3 angles = m_selection[0]->getMatrix()->getEulerAngles();
        if (isFinite(angles))
            matrix.setRotationEuler(angles);
    }
    matrix.setTranslationPart(gizmoPosition);
    matrix.scale(KVector3(gizmoSize));
    return matrix;
}

KVector2 Editor::projectToScreen(const KVector3& point) const
{
    KVector3 window = m_camera.getProjectedPoint(point);
    // Mouse positions count y from the top and projected points from the bottom, so y is flipped:
    // in a viewport 600 high, a projected y of 100 becomes 500.
    return KVector2(window.x, getViewportHeight() - window.y);
}

// Records what the move and scale drags need from the press. The free and plane handles pass a
// zero axis, since they only need the mouse and centre values; the plane handles then set the axis
// and normal themselves.
void Editor::axisDragSetup(const KVector3& axis, const KVector3& gizmoPosition)
{
    m_dragAxis = axis;
    KVector3 cameraVector = m_camera.getMatrix()->getRotatedVector3(KVector3(1.0f, 1.0f, 1.0f));
    // The normal is perpendicular to the axis, so the drag plane contains the axis and a mouse ray
    // can be intersected with it to find a place along the axis.
    m_dragPlaneNormal = getTriangleNormal(KVector3(0.0f, 0.0f, 0.0f), axis, cameraVector);
    m_gizmoScreenCenter = projectToScreen(gizmoPosition);
    KVector2 axisEnd = projectToScreen(gizmoPosition + axis * 100.0f);
    m_axisScreenDir = (axisEnd - m_gizmoScreenCenter).getNormalized();
    MouseState* mouse = MouseState::getInstance();
    m_pressMouse = KVector2(mouse->x, mouse->y);
    // translateDrag subtracts this offset so the selection does not jump to the cursor. With the
    // centre at (400, 300) and a press at (430, 300) the offset is (30, 0); a mouse at x 450 then
    // aims the centre at 420, a move of 20 pixels.
    m_pressOffset = m_pressMouse - m_gizmoScreenCenter;
}

void Editor::rotationDragSetup(const KVector3& axis, const KVector3& start, const KVector3& end, float distance,
                               const KVector3& gizmoPosition)
{
    m_dragAxis = axis;
    KVector3 grabbed = start + (end - start).getNormalized() * distance;
    // The triangle spans the radius to the grabbed point and the rotation axis, so its normal is
    // the tangent of the circle at that point.
    KVector3 tangent = getTriangleNormal(gizmoPosition, grabbed, gizmoPosition + axis);
    MouseState* mouse = MouseState::getInstance();
    m_pressMouse = KVector2(mouse->x, mouse->y);
    m_gizmoScreenCenter = projectToScreen(gizmoPosition);
    // The tangent as a direction on the screen: rotateDrag adds the mouse movement along it to the
    // angle, so pulling along the circle turns and pulling across it does nothing.
    m_axisScreenDir = (projectToScreen(grabbed - tangent * 100.0f) - m_pressMouse).getNormalized();
}

// Returns and stores what the ray grabbed: 0 nothing, 1 to 3 the x, y or z axis, 4 the free
// handle, 5 to 7 a plane handle. It is more than a test, since a hit also records the drag data
// and begins the drag.
int Editor::testAxis(KOCamera* camera, const KVector3& start, const KVector3& end, const KVector3& gizmoPosition,
                     float gizmoSize)
{
    (void)camera; // the axis tests always work in the editor camera's view
    KScene* scene = m_level ? m_level->getCurrentScene() : nullptr;
    int result = 0;

    if (m_transformMode == TRANSFORM_ROTATE)
    {
        KMatrix4x4 matrix = getGizmoMatrix(gizmoPosition, gizmoSize);
        // Only the near half of each circle counts.
        float limit = (gizmoPosition - start).getLength() * 1.1f;
        // Circles are tried in the order z, y, x and the first hit within the limit wins, unlike
        // the arrows below, where the nearest one does.
        const GuiEntity circles[3] = {GUI_ZCIRCLE, GUI_YCIRCLE, GUI_XCIRCLE};
        for (int i = 0; i < 3 && result == 0; ++i)
        {
            KOEntity* circle = m_guiEntities[circles[i]];
            float distance = 0.0f;
            if (!circle || !rayMeshHit(circle->getMesh(), matrix, start, end, nullptr, &distance) ||
                distance >= limit)
                continue;
            // Turns the loop index into an axis number: i = 0 is the z circle and gives 3, whose
            // direction is AXES[2].
            int axis = 3 - i;
            // The gizmo matrix also carries the gizmo size, so the rotated axis has to be
            // normalized before it can serve as a rotation axis.
            rotationDragSetup(matrix.getRotatedVector3(AXES[axis - 1]).getNormalized(), start, end, distance,
                              gizmoPosition);
            beginTransformDrag();
            result = axis;
        }
    }
    else
    {
        KMatrix4x4 matrix = getGizmoMatrix(gizmoPosition, gizmoSize);
        KVector3 axes[3];
        for (int i = 0; i < 3; ++i)
            axes[i] = matrix.getRotatedVector3(AXES[i]).getNormalized();
        const GuiEntity arrows[3] = {GUI_Z, GUI_Y, GUI_X};
        float best = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            KOEntity* arrow = m_guiEntities[arrows[i]];
            float distance = 0.0f;
            // The drawing hides an axis seen end-on; it cannot be grabbed either.
            if (!arrow || !arrow->isVisible() ||
                !rayMeshHit(arrow->getMesh(), matrix, start, end, nullptr, &distance))
                continue;
            // Arrows can overlap on the screen, so the hit closest to the ray's start is kept; the
            // drag is set up only after the loop, once for the winner.
            if (result == 0 || distance < best)
            {
                result = 3 - i;
                best = distance;
            }
        }
        if (result != 0)
        {
            axisDragSetup(axes[result - 1], gizmoPosition);
            beginTransformDrag();
        }
        else if (m_transformMode == TRANSFORM_TRANSLATE)
        {
            // The plane handles between the arrows: the drag normal is the plane's own.
            float distance = 0.0f;
            int plane = testPlaneHandles(matrix, start, end, &distance);
            if (plane)
            {
                // The index of the axis each plane stands on: handle 5 has the normal z, 6 has y
                // and 7 has x.
                const int normals[3] = {2, 1, 0};
                axisDragSetup(KVector3(0.0f, 0.0f, 0.0f), gizmoPosition);
                m_dragAxis = axes[normals[plane - 5]];
                m_dragPlaneNormal = m_dragAxis;
                beginTransformDrag();
                result = plane;
            }
        }
    }

    // With no gizmo part hit, a press on an object that is already selected grabs the free handle,
    // in all three modes. A press on an unselected object leaves the result 0.
    if (result == 0)
    {
        KObject3d* object = pickObject(scene, start, end, nullptr);
        if (object && isSelected(object))
        {
            axisDragSetup(KVector3(0.0f, 0.0f, 0.0f), gizmoPosition);
            beginTransformDrag();
            result = 4;
        }
    }
    m_pickedAxis = result;
    return result;
}

// Keeps the selected objects that have no selected ancestor, in selection order. With A selected,
// its child B not, and B's child C selected, the walk from C passes B and stops at A: C is left
// out and B is remembered as lying below a selected object.
std::vector<KObject3d*> Editor::selectionWithoutFollowers() const
{
    // Per object reached: whether it or one of its ancestors is selected, each object settled
    // once however many selected descendants share it.
    std::unordered_map<const KObject3d*, bool> selectedAbove;
    selectedAbove.reserve(m_selection.size() * 2);
    for (const KObject3d* object : m_selection)
        selectedAbove[object] = true;
    std::vector<const KObject3d*> chain;
    std::vector<KObject3d*> roots;
    for (KObject3d* object : m_selection)
    {
        chain.clear();
        // The walk starts at the parent because the object itself is in the map as selected and
        // would otherwise count as its own ancestor.
        const KObject3d* o = object->getParent();
        for (; o && selectedAbove.find(o) == selectedAbove.end(); o = o->getParent())
            chain.push_back(o);
        // A null o means the walk passed the topmost parent without meeting a settled object, so
        // nothing above is selected.
        bool above = o && selectedAbove[o];
        for (const KObject3d* c : chain)
            selectedAbove[c] = above;
        if (!above)
            roots.push_back(object);
    }
    return roots;
}

// Objects store their position relative to the parent, so a world position is first taken into the
// parent's frame. A position that is not finite is dropped and the object stays where it is.
void Editor::setWorldPosition(KObject3d* object, const KVector3& position)
{
    if (!isFinite(position))
        return;
    if (KObject3d* parent = object->getParent())
        object->setPosition(parent->getInversePosition(position));
    else
        object->setPosition(position);
}

void Editor::transformSelection()
{
    if (m_selection.empty() || m_pickedAxis == 0)
        return;
    if (m_dragging && !dragMatchesSelection())
        m_dragging = false; // the selection changed since the grab: that drag is over
    // Comes after the selection check, so a drag dropped there is recorded anew within the same
    // step.
    if (!m_dragging)
        recordDragStart();
    m_dragMoved = true;
    switch (m_transformMode)
    {
    case TRANSFORM_TRANSLATE: translateDrag(); break;
    case TRANSFORM_ROTATE: rotateDrag(); break;
    case TRANSFORM_SCALE: scaleDrag(); break;
    }
    // Children of moved objects take their new world place at once (the next step reads it).
    if (KScene* scene = m_level ? m_level->getCurrentScene() : nullptr)
        scene->updateObjectsMatrices();
}

namespace
{
float snapTo(float value, float step)
{
    // Written as a negation so that a NaN step, like a zero or negative one, switches snapping off
    // instead of reaching the division.
    if (!(step > 0.0f))
        return value;
    // With a step of 0.25, a value of 0.6 is 2.4 steps, rounds to 2 and gives 0.5.
    float snapped = std::round(value / step) * step;
    // 0.30000001 rather than 0.3 would show in the level: round to the step's own decimals.
    float decimals = std::pow(10.0f, std::ceil(std::fmax(0.0f, -std::log10(step))) + 1.0f);
    // For the step 0.25, -log10 is about 0.6, so decimals is 100 and the result keeps two
    // decimals.
    return std::round(snapped * decimals) / decimals;
}
}

// Works out the whole displacement since the grab and adds it to the recorded start positions, so
// rounding and snapping do not build up from step to step.
void Editor::translateDrag()
{
    MouseState* mouse = MouseState::getInstance();
    float height = getViewportHeight();
    // Where the gizmo centre should now appear on the screen.
    KVector2 target(mouse->x - m_pressOffset.x, mouse->y - m_pressOffset.y);
    bool typed = false;
    float typedAmount = typedValue(&typed);
    bool planeHandle = m_pickedAxis >= 5 && m_pickedAxis <= 7;

    // The ray of a window point: from the camera, or along the view for an orthographic camera.
    auto rayAt = [&](const KVector2& point, float depth, KVector3* origin, KVector3* direction) {
        KVector3 through = m_camera.getUnProjectedPoint(KVector3(point.x, height - point.y, depth));
        *origin = m_camera.isOrtho() ? m_camera.getUnProjectedPoint(KVector3(point.x, height - point.y, 0.0f))
                                     : m_camera.getTransformedPosition();
        *direction = through - *origin;
    };

    KVector3 total;
    if (m_pickedAxis == 4 || planeHandle)
    {
        KVector3 origin, direction, point;
        rayAt(target, 1.0f, &origin, &direction);
        // The free handle drags in the plane through the start centre that faces the camera, so
        // the selection keeps its depth.
        KVector3 normal = planeHandle ? m_dragPlaneNormal
                                      : m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
        // No intersection: this step moves nothing.
        if (!isRayPlaneIntersection(origin, direction, m_dragStartCenter, normal, &point))
            return;
        total = point - m_dragStartCenter;
    }
    else if (typed)
        total = m_dragAxis * typedAmount;
    else
    {
        KVector2 perpendicular(-m_axisScreenDir.y, m_axisScreenDir.x);
        // Drops the part of the movement across the axis as drawn. With the axis along (1, 0), the
        // centre at (400, 300) and the target at (420, 310), the point becomes (420, 300).
        KVector2 onLine = target - perpendicular * (target - m_gizmoScreenCenter).dotProduct(perpendicular);
        KVector3 origin, direction, point;
        rayAt(onLine, 0.499238f, &origin, &direction);
        if (!isRayPlaneIntersection(origin, direction, m_dragStartCenter, m_dragPlaneNormal, &point))
            return;
        // The plane hit is projected onto the axis, which has length 1, so nothing but the amount
        // along it remains.
        total = m_dragAxis * (point - m_dragStartCenter).dotProduct(m_dragAxis);
    }
    if (!isFinite(total))
        return;

    // A typed amount is taken exactly and never rounded to the grid.
    bool snap = snapOn(m_snap.translate) && !typed;
    float step = m_snap.gridStep;
    // Which world axes the drag moves (a local drag snaps its amounts instead).
    bool moves[3] = {true, true, true};
    // Only coordinates the drag can change may be snapped; otherwise dragging the global x arrow
    // would also pull an off-grid y and z onto the grid. For a plane handle the test is reversed,
    // as its normal is the one direction that stays still.
    if (m_pickedAxis != 4)
        for (int i = 0; i < 3; ++i)
        {
            float along = planeHandle ? 1.0f - std::fabs(m_dragPlaneNormal.dotProduct(AXES[i]))
                                      : std::fabs(m_dragAxis.dotProduct(AXES[i]));
            moves[i] = along > 1e-4f;
        }
    // The free handle snaps on the world axes even in local space, as it has no gizmo axis of its
    // own.
    bool worldAligned = m_pickedAxis == 4 || m_transformSpace == SPACE_GLOBAL;
    if (snap && !worldAligned)
    {
        // Multiples of the step along the rotated axes.
        if (planeHandle)
        {
            // The two axes lying in the plane: handle 5 takes 0 and 1, 6 takes 0 and 2, 7 takes 1
            // and 2.
            KVector3 u = getGizmoAxis(m_pickedAxis == 7 ? 1 : 0);
            KVector3 v = getGizmoAxis(m_pickedAxis == 5 ? 1 : 2);
            total = u * snapTo(total.dotProduct(u), step) + v * snapTo(total.dotProduct(v), step);
        }
        else
            total = m_dragAxis * snapTo(total.dotProduct(m_dragAxis), step);
    }

    for (const DragStart& start : m_dragStart)
    {
        KObject3d* object = start.object;
        // A follower is carried along by its selected ancestor; moving it here too would move it
        // twice.
        if (start.follows)
            continue;
        setWorldPosition(object, start.worldPosition + total);
        if (snap && worldAligned)
        {
            // The rounded value is the stored position, which for a child is relative to its
            // parent.
            KVector3 position = object->getPosition();
            float* p = &position.x;
            for (int i = 0; i < 3; ++i)
                if (moves[i])
                    p[i] = snapTo(p[i], step);
            object->setPosition(position);
        }
        object->updateMatrix();
    }
    // The start centre stays fixed for the whole drag, while this one follows the objects.
    m_selectionCenter = computeSelectionCenter();
}

// Turns by increments: the mouse movement adds up in m_dragAngle, and each step applies just the
// difference from the angle already applied.
void Editor::rotateDrag()
{
    MouseState* mouse = MouseState::getInstance();
    float angle;
    KVector3 axis;
    if (m_pickedAxis == 4)
    {
        KVector2 n = (m_pressMouse - m_gizmoScreenCenter).getNormalized();
        // The part of the movement at right angles to the line from the centre to the press. With
        // n = (1, 0), moving 5 pixels down gives 5 and moving along n gives 0.
        angle = n.x * mouse->dy - n.y * mouse->dx;
        // The axis runs from the camera through the centre, so the selection turns about the line
        // of sight; an orthographic view has one common direction instead.
        axis = (m_dragStartCenter - m_camera.getTransformedPosition()).getNormalized();
        if (m_camera.isOrtho())
            axis = m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
    }
    else
    {
        angle = mouse->dx * m_axisScreenDir.x + mouse->dy * m_axisScreenDir.y;
        axis = m_dragAxis;
    }
    if (!std::isfinite(angle))
        return;
    bool typed = false;
    float typedAngle = typedValue(&typed);
    if (typed)
        m_dragAngle = typedAngle;
    else
        m_dragAngle += angle;
    // The unsnapped sum is kept, so small movements are not lost. With a step of 15, an angle of 4
    // snaps to 0 and nothing turns, 8 snaps to 15 and turns by 15, and 12 gives 15 again, a delta
    // of 0.
    float targetAngle = snapOn(m_snap.rotate) && !typed ? snapTo(m_dragAngle, m_snap.angleStep) : m_dragAngle;
    float delta = targetAngle - m_dragAppliedAngle;
    if (delta == 0.0f)
        return;
    m_dragAppliedAngle = targetAngle;

    for (const DragStart& start : m_dragStart)
    {
        KObject3d* object = start.object;
        if (start.follows)
            continue;
        // Uses the present position, not the recorded one, because delta is only the turn since
        // the last applied step. The pivot stays the start centre.
        KVector3 offset = object->getTransformedPosition() - m_dragStartCenter;
        offset.rotateAxis(delta, axis);
        setWorldPosition(object, m_dragStartCenter + offset);

        // The world axis in the object's own frame: the transposed 3x3 part gives it multiplied
        // by the scale, which is divided out again where it is not flattened.
        KVector3 local = object->getMatrix()->getInverseRotatedVector3(axis);
        KVector3 scale = object->getMatrix()->getScale();
        if (scale.x > MIN_SCALE)
            local.x /= scale.x;
        if (scale.y > MIN_SCALE)
            local.y /= scale.y;
        if (scale.z > MIN_SCALE)
            local.z /= scale.z;
        // If the axis is not finite, the object still keeps its new place but is not turned.
        if (isFinite(local))
            object->addAxisAngleRotation(local, delta);
        object->updateMatrix();
    }
}

// The mouse steps multiply into one factor, m_dragScale, which is applied to the scale recorded at
// the grab, so snapped results are not scaled again.
void Editor::scaleDrag()
{
    MouseState* mouse = MouseState::getInstance();
    bool typed = false;
    float typedFactor = typedValue(&typed);
    float f;
    if (m_pickedAxis == 4)
    {
        KVector2 n = (m_pressMouse - m_gizmoScreenCenter).getNormalized();
        // One pixel away from the centre is one percent: 10 pixels give 1.1, and another 10 make
        // it 1.21 in total.
        f = 1.0f + (n.x * mouse->dx + n.y * mouse->dy) * 0.01f;
    }
    else
        f = 1.0f + (m_axisScreenDir.x * mouse->dx + m_axisScreenDir.y * mouse->dy) * 0.01f;
    if (!std::isfinite(f))
        return;
    m_dragScale = typed ? typedFactor : m_dragScale * f;
    bool snap = snapOn(m_snap.scale) && !typed;
    auto scaled = [&](float value) {
        // The resulting scale is snapped, not the factor: a start scale of 2 with the factor 1.3
        // and a step of 0.5 gives 2.6, which becomes 2.5.
        float result = value * m_dragScale;
        return snap ? snapTo(result, m_snap.scaleStep) : result;
    };

    for (const DragStart& start : m_dragStart)
    {
        KObject3d* object = start.object;
        KVector3 scale = start.scale;
        if (m_pickedAxis == 4)
        {
            if (start.follows)
                continue;
            // The free handle also spreads the objects from the centre: with the centre at x 10,
            // an object that started at 14 goes to 16 for a factor of 1.5. The axis handles leave
            // positions alone.
            setWorldPosition(object, m_dragStartCenter + (start.worldPosition - m_dragStartCenter) * m_dragScale);
            scale = KVector3(scaled(scale.x), scaled(scale.y), scaled(scale.z));
        }
        else if (m_pickedAxis == 1)
            scale.x = scaled(scale.x);
        else if (m_pickedAxis == 2)
            scale.y = scaled(scale.y);
        else
            scale.z = scaled(scale.z);
        if (isFinite(scale))
            object->setScale(scale);
        object->updateMatrix();
    }
}
