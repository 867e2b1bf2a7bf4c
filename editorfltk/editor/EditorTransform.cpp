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
const KVector3 AXES[3] = {KVector3(1.0f, 0.0f, 0.0f), KVector3(0.0f, 1.0f, 0.0f), KVector3(0.0f, 0.0f, 1.0f)};

// Scale components at or below this are treated as flattened: dividing by them would put
// infinities and NaN into the level.
const float MIN_SCALE = 1e-6f;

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
    default: return;
    }
    if (m_ui)
        m_ui->redrawViewport();
}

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
    if (m_transformMode == TRANSFORM_SCALE && m_selection.size() == 1)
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
    return KVector2(window.x, getViewportHeight() - window.y);
}

void Editor::axisDragSetup(const KVector3& axis, const KVector3& gizmoPosition)
{
    KVector3 cameraVector = m_camera.getMatrix()->getRotatedVector3(KVector3(1.0f, 1.0f, 1.0f));
    m_dragPlaneNormal = getTriangleNormal(KVector3(0.0f, 0.0f, 0.0f), axis, cameraVector);
    m_gizmoScreenCenter = projectToScreen(gizmoPosition);
    KVector2 axisEnd = projectToScreen(gizmoPosition + axis * 100.0f);
    m_axisScreenDir = (axisEnd - m_gizmoScreenCenter).getNormalized();
    MouseState* mouse = MouseState::getInstance();
    m_pressMouse = KVector2(mouse->x, mouse->y);
    m_pressOffset = m_pressMouse - m_gizmoScreenCenter;
}

void Editor::rotationDragSetup(const KVector3& axis, const KVector3& start, const KVector3& end, float distance,
                               const KVector3& gizmoPosition)
{
    KVector3 grabbed = start + (end - start).getNormalized() * distance;
    KVector3 tangent = getTriangleNormal(gizmoPosition, grabbed, gizmoPosition + axis);
    MouseState* mouse = MouseState::getInstance();
    m_pressMouse = KVector2(mouse->x, mouse->y);
    m_gizmoScreenCenter = projectToScreen(gizmoPosition);
    m_axisScreenDir = (projectToScreen(grabbed - tangent * 100.0f) - m_pressMouse).getNormalized();
}

int Editor::testAxis(KOCamera* camera, const KVector3& start, const KVector3& end, const KVector3& gizmoPosition,
                     float gizmoSize)
{
    (void)camera; // the axis tests always work in the editor camera's view
    KScene* scene = m_level ? m_level->getCurrentScene() : nullptr;
    int result = 0;

    if (m_transformMode == TRANSFORM_ROTATE)
    {
        KMatrix4x4 matrix;
        matrix.setTranslationPart(gizmoPosition);
        matrix.scale(KVector3(gizmoSize));
        // Only the near half of each circle counts.
        float limit = (gizmoPosition - start).getLength() * 1.1f;
        const GuiEntity circles[3] = {GUI_ZCIRCLE, GUI_YCIRCLE, GUI_XCIRCLE};
        for (int i = 0; i < 3 && result == 0; ++i)
        {
            KOEntity* circle = m_guiEntities[circles[i]];
            float distance = 0.0f;
            if (!circle || !rayMeshHit(circle->getMesh(), matrix, start, end, nullptr, &distance) ||
                distance >= limit)
                continue;
            int axis = 3 - i;
            rotationDragSetup(AXES[axis - 1], start, end, distance, gizmoPosition);
            saveSnapshot();
            result = axis;
        }
    }
    else
    {
        KMatrix4x4 matrix = getGizmoMatrix(gizmoPosition, gizmoSize);
        KVector3 axes[3];
        for (int i = 0; i < 3; ++i)
            axes[i] = m_transformMode == TRANSFORM_SCALE
                          ? matrix.getRotatedVector3(AXES[i]).getNormalized()
                          : AXES[i];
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
            if (result == 0 || distance < best)
            {
                result = 3 - i;
                best = distance;
            }
        }
        if (result != 0)
        {
            axisDragSetup(axes[result - 1], gizmoPosition);
            saveSnapshot();
        }
    }

    if (result == 0)
    {
        KObject3d* object = pickObject(scene, start, end, nullptr);
        if (object && isSelected(object))
        {
            axisDragSetup(KVector3(0.0f, 0.0f, 0.0f), gizmoPosition);
            saveSnapshot();
            result = 4;
        }
    }
    m_pickedAxis = result;
    return result;
}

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
        const KObject3d* o = object->getParent();
        for (; o && selectedAbove.find(o) == selectedAbove.end(); o = o->getParent())
            chain.push_back(o);
        bool above = o && selectedAbove[o];
        for (const KObject3d* c : chain)
            selectedAbove[c] = above;
        if (!above)
            roots.push_back(object);
    }
    return roots;
}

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

void Editor::translateDrag()
{
    m_selectionCenter = computeSelectionCenter();
    MouseState* mouse = MouseState::getInstance();
    float height = getViewportHeight();
    KVector3 cameraPosition = m_camera.getTransformedPosition();
    KVector2 target(mouse->x - m_pressOffset.x, mouse->y - m_pressOffset.y);

    KVector3 delta;
    if (m_pickedAxis == 4)
    {
        KVector3 farPoint = m_camera.getUnProjectedPoint(KVector3(target.x, height - target.y, 1.0f));
        KVector3 forward = m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
        KVector3 point;
        // No intersection: this step moves nothing.
        if (!isRayPlaneIntersection(cameraPosition, farPoint - cameraPosition, m_selectionCenter, forward, &point))
            return;
        delta = point - m_selectionCenter;
    }
    else
    {
        const KVector3& axis = AXES[m_pickedAxis - 1];
        KVector2 perpendicular(-m_axisScreenDir.y, m_axisScreenDir.x);
        KVector2 onLine = target - perpendicular * (target - m_gizmoScreenCenter).dotProduct(perpendicular);
        KVector3 through = m_camera.getUnProjectedPoint(KVector3(onLine.x, height - onLine.y, 0.499238f));
        KVector3 point;
        if (!isRayPlaneIntersection(cameraPosition, through - cameraPosition, m_selectionCenter, m_dragPlaneNormal,
                                    &point))
            return;
        delta = axis * (point - m_selectionCenter).dotProduct(axis);
    }
    if (!isFinite(delta))
        return;

    for (KObject3d* object : selectionWithoutFollowers())
    {
        setWorldPosition(object, object->getTransformedPosition() + delta);
        object->updateMatrix();
    }
}

void Editor::rotateDrag()
{
    MouseState* mouse = MouseState::getInstance();
    float angle;
    KVector3 axis;
    if (m_pickedAxis == 4)
    {
        KVector2 n = (m_pressMouse - m_gizmoScreenCenter).getNormalized();
        angle = n.x * mouse->dy - n.y * mouse->dx;
        axis = (m_selectionCenter - m_camera.getTransformedPosition()).getNormalized();
    }
    else
    {
        angle = mouse->dx * m_axisScreenDir.x + mouse->dy * m_axisScreenDir.y;
        axis = AXES[m_pickedAxis - 1];
    }
    if (!std::isfinite(angle) || angle == 0.0f)
        return;

    for (KObject3d* object : selectionWithoutFollowers())
    {
        KVector3 offset = object->getTransformedPosition() - m_selectionCenter;
        offset.rotateAxis(angle, axis);
        setWorldPosition(object, m_selectionCenter + offset);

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
        if (isFinite(local))
            object->addAxisAngleRotation(local, angle);
        object->updateMatrix();
    }
}

void Editor::scaleDrag()
{
    MouseState* mouse = MouseState::getInstance();
    if (m_pickedAxis == 4)
    {
        KVector2 n = (m_pressMouse - m_gizmoScreenCenter).getNormalized();
        float f = 1.0f + (n.x * mouse->dx + n.y * mouse->dy) * 0.01f;
        if (!std::isfinite(f))
            return;
        for (KObject3d* object : selectionWithoutFollowers())
        {
            KVector3 position = object->getTransformedPosition();
            setWorldPosition(object, m_selectionCenter + (position - m_selectionCenter) * f);
            KVector3 scale = object->getScale() * f;
            if (isFinite(scale))
                object->setScale(scale);
            object->updateMatrix();
        }
        return;
    }

    float f = 1.0f + (m_axisScreenDir.x * mouse->dx + m_axisScreenDir.y * mouse->dy) * 0.01f;
    if (!std::isfinite(f))
        return;
    for (KObject3d* object : m_selection)
    {
        KVector3 scale = object->getScale();
        if (m_pickedAxis == 1)
            scale.x *= f;
        else if (m_pickedAxis == 2)
            scale.y *= f;
        else
            scale.z *= f;
        if (isFinite(scale))
            object->setScale(scale);
        object->updateMatrix();
    }
}
