// Editor: camera navigation beyond the fly keys: framing the selection or the scene, orbit and
// pan about a pivot, zoom towards the point under the cursor, key steps that follow the view's
// scale, and the preset views with their orthographic cameras.
#include "Editor.h"

#include "EditorUi.h"
#include "EditorWindowState.h"
#include "MouseState.h"

#include "KBox3d.h"
#include "KLevel.h"
#include "KMaths.h"
#include "KOEntity.h"
#include "KOText.h"
#include "KScene.h"

#include <algorithm>
#include <cmath>

namespace
{
// The framed box fills this fraction of the view.
const float FRAME_FILL = 2.0f / 3.0f;
// An orthographic camera stands this far behind its pivot, so nothing in front is clipped.
const float ORTHO_STANDOFF = 10000.0f;
// Fraction of the distance one wheel notch moves.
const float ZOOM_STEP = 0.1f;

bool isFinite(const KVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Grows box by the world box of a local box placed by matrix (centre and half extents).
void addBox(const KMatrix4x4& m, const KBox3d& local, KVector3* min, KVector3* max)
{
    KVector3 c = (local.min + local.max) * 0.5f;
    KVector3 e = (local.max - local.min) * 0.5f;
    KVector3 wc = m * c;
    // The absolute rotation and scale terms give the half extents of the enclosing axis-aligned
    // box. Half extents (2, 1, 0.5) turned 90 degrees about Z become (1, 2, 0.5); without the
    // absolute values, negative terms would shrink the box.
    KVector3 we(std::fabs(m.entries[0]) * e.x + std::fabs(m.entries[4]) * e.y + std::fabs(m.entries[8]) * e.z,
                std::fabs(m.entries[1]) * e.x + std::fabs(m.entries[5]) * e.y + std::fabs(m.entries[9]) * e.z,
                std::fabs(m.entries[2]) * e.x + std::fabs(m.entries[6]) * e.y + std::fabs(m.entries[10]) * e.z);
    KVector3 lo = wc - we, hi = wc + we;
    min->x = std::min(min->x, lo.x);
    min->y = std::min(min->y, lo.y);
    min->z = std::min(min->z, lo.z);
    max->x = std::max(max->x, hi.x);
    max->y = std::max(max->y, hi.y);
    max->z = std::max(max->z, hi.z);
}

void addObject(const KObject3d* object, KVector3* min, KVector3* max)
{
    const KMatrix4x4& matrix = *object->getMatrix();
    const KBox3d* box = nullptr;
    int type = const_cast<KObject3d*>(object)->getType();
    if (type == K_OBJECT3D_ENTITY)
        box = static_cast<const KOEntity*>(object)->getBoundingBox();
    else if (type == K_OBJECT3D_TEXT)
        box = static_cast<const KOText*>(object)->getBoundingBox();
    // A box whose min exceeds its max holds nothing. Such objects, and types without a box, use a
    // default KBox3d at their own matrix so they still count in the framing.
    if (box && box->min.x <= box->max.x && box->min.y <= box->max.y && box->min.z <= box->max.z)
        addBox(matrix, *box, min, max);
    else
        addBox(matrix, KBox3d(), min, max);
}
}

// Returns false and leaves *box untouched when there is nothing to frame or a bound is not finite.
bool Editor::getFramingBox(bool selectionOnly, KBox3d* box) const
{
    const float inf = INFINITY;
    // Starts inside out, so the first object added sets both corners whatever its place.
    KVector3 min(inf, inf, inf), max(-inf, -inf, -inf);
    if (selectionOnly)
        for (const KObject3d* object : m_selection)
            addObject(object, &min, &max);
    else if (KScene* scene = m_level ? m_level->getCurrentScene() : nullptr)
        for (unsigned int i = 0; i < scene->getObjectsNumber(); ++i)
            addObject(scene->getObjectByIndex(i), &min, &max);
    // With nothing added min is still above max. The negated comparison also catches NaN, for
    // which every ordering test is false.
    if (!(min.x <= max.x) || !isFinite(min) || !isFinite(max))
        return false;
    *box = KBox3d(min, max);
    return true;
}

// Frames the selection, or the whole scene when nothing is selected. The camera keeps its
// direction and only moves, or in orthographic mode also changes its view height.
void Editor::frameSelection()
{
    KBox3d box;
    if (!getFramingBox(!m_selection.empty(), &box))
        return;
    KVector3 center = box.getCenter();
    // Points and flat boxes still get a view of a few units around them.
    float radius = std::max((box.max - box.min).getLength() * 0.5f, 1.0f);
    KVector3 forward = m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
    m_navigationPivot = center;
    if (m_camera.isOrtho())
    {
        // For an orthographic camera the fov is the view's height in world units: a radius of 4
        // gives 8 / (2/3) = 12.
        m_camera.setFov(2.0f * radius / FRAME_FILL);
        // The distance at which the perspective camera would see the same height, so switching
        // projection keeps the apparent size. A height of 12 with a 60 degree field gives about
        // 10.4.
        m_pivotDistance = m_camera.getFov() * 0.5f / std::tan(m_perspectiveFov * 0.5f * K_DEG_TO_RAD);
        m_camera.setPosition(center - forward * (ORTHO_STANDOFF + radius));
    }
    else
    {
        // The narrower of the two fields of view decides.
        const int* viewport = m_camera.getCurrentViewport();
        float aspect = viewport[3] > 0 ? (float)viewport[2] / (float)viewport[3] : 1.0f;
        float halfTan = std::tan(m_camera.getFov() * 0.5f * K_DEG_TO_RAD) * std::min(aspect, 1.0f);
        // With radius 2, a 90 degree field and a wide viewport, halfTan is 1 and the camera stands
        // 2 / (2/3) = 3 away.
        m_pivotDistance = radius / (halfTan * FRAME_FILL);
        m_camera.setPosition(center - forward * m_pivotDistance);
    }
    m_camera.updateMatrix();
    if (m_ui)
        m_ui->redrawViewport();
}

// An empty selection makes frameSelection take the whole scene, so the real one is swapped out for
// the call and put back afterwards.
void Editor::frameScene()
{
    std::vector<KObject3d*> selection;
    selection.swap(m_selection);
    frameSelection();
    m_selection.swap(selection);
}

KVector3 Editor::pointInFront() const
{
    KVector3 forward = m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
    return m_camera.getTransformedPosition() + forward * m_pivotDistance;
}

bool Editor::pointUnderCursor(KVector3* point)
{
    KScene* scene = m_level ? m_level->getCurrentScene() : nullptr;
    KVector3 start, end;
    getMouseRay(&start, &end);
    return pickObject(scene, start, end, point) != nullptr;
}

// Chooses what orbit and pan turn about: the selection's centre, else the surface under the
// cursor, else the point in front. Call it before orbitCamera or panCamera, which read
// m_navigationPivot.
void Editor::beginNavigationDrag()
{
    KVector3 pivot;
    if (!m_selection.empty())
        pivot = computeSelectionCenter();
    else if (!pointUnderCursor(&pivot))
        pivot = pointInFront();
    m_navigationPivot = pivot;
    KVector3 forward = m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
    // Depth is measured along the view direction, not straight to the pivot. A pivot behind the
    // near plane, or an orthographic camera standing far back, leaves m_pivotDistance as it was.
    float depth = (pivot - m_camera.getTransformedPosition()).dotProduct(forward);
    if (!m_camera.isOrtho() && depth > m_camera.getClippingNear())
        m_pivotDistance = depth;
}

void Editor::orbitCamera(float dx, float dy)
{
    float speed = EditorWindowState::getInstance()->rotationSpeed;
    // The offset from the pivot is taken in the camera's own axes before the turn and brought back
    // to world axes after it, so the pivot keeps its place on screen.
    KVector3 local = m_camera.getMatrix()->getInverseRotatedVector3(m_camera.getTransformedPosition() -
                                                                     m_navigationPivot);
    KVector3 angles = m_camera.getEulerRotation() + KVector3(dy * 0.5f * speed, 0.0f, dx * 0.5f * speed);
    m_camera.setEulerRotation(angles);
    // The new rotation must reach the matrix before it is used to turn the offset back.
    m_camera.updateMatrix();
    KVector3 position = m_navigationPivot + m_camera.getMatrix()->getRotatedVector3(local);
    if (isFinite(position))
        m_camera.setPosition(position);
    m_camera.updateMatrix();
    if (m_viewPreset != VIEW_PERSPECTIVE && !m_camera.isOrtho())
        m_viewPreset = VIEW_PERSPECTIVE;
}

// Moves the camera so that points at the pivot's depth keep pace with the mouse: unit is the world
// size of one pixel there. A 90 degree field, depth 300 and height 600 give 1 unit per pixel.
void Editor::panCamera(float dx, float dy)
{
    float height = getViewportHeight();
    float unit;
    if (m_camera.isOrtho())
        unit = m_camera.getFov() / height;
    else
    {
        KVector3 forward = m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
        float depth = (m_navigationPivot - m_camera.getTransformedPosition()).dotProduct(forward);
        // A pivot behind the camera would give a negative scale and reverse the pan.
        if (depth <= m_camera.getClippingNear())
            depth = m_pivotDistance;
        unit = 2.0f * depth * std::tan(m_camera.getFov() * 0.5f * K_DEG_TO_RAD) / height;
    }
    KVector3 right = m_camera.getUniformRotatedVector(KVector3(1.0f, 0.0f, 0.0f));
    KVector3 up = m_camera.getUniformRotatedVector(KVector3(0.0f, 1.0f, 0.0f));
    KVector3 offset = (right * -dx + up * dy) * unit;
    if (!isFinite(offset))
        return;
    m_camera.setPosition(m_camera.getPosition() + offset);
    // The pivot travels with the camera, so a later orbit turns about the same place on screen.
    m_navigationPivot += offset;
    m_camera.updateMatrix();
}

void Editor::zoomAtCursor(float amount)
{
    if (amount == 0.0f || !std::isfinite(amount))
        return;
    KVector3 start, end;
    getMouseRay(&start, &end);
    KVector3 target;
    if (!pointUnderCursor(&target))
    {
        // The ground plane when the ray meets it in front, else the pivot distance on the ray.
        KVector3 direction = (end - start).getNormalized();
        KVector3 ground;
        float along = 0.0f;
        if (isRayPlaneIntersection(start, direction, KVector3(0.0f, 0.0f, 0.0f), KVector3(0.0f, 0.0f, 1.0f),
                                   &ground))
            along = (ground - start).dotProduct(direction);
        // A ground point behind the camera or beyond the far plane would send the zoom the wrong
        // way or much too far; along also stays 0 when the ray misses the plane.
        if (along > 0.0f && along < m_camera.getClippingFar())
            target = ground;
        else
            target = start + direction * m_pivotDistance;
    }
    // An amount of -1 gives 0.9 and moves closer, +1 gives about 1.11 and moves away. Opposite
    // amounts multiply to 1, so they cancel out.
    float factor = std::pow(1.0f - ZOOM_STEP, -amount);
    KVector3 position = m_camera.getTransformedPosition();
    KVector3 offset = position - target;
    if (m_camera.isOrtho())
    {
        KVector3 forward = m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
        // Only the sideways part of the offset is scaled. The part along the view stays, which
        // keeps the camera's standoff, and the fov does the zooming.
        KVector3 depth = forward * offset.dotProduct(forward);
        position = target + depth + (offset - depth) * factor;
        m_camera.setFov(m_camera.getFov() * factor);
    }
    else
    {
        position = target + offset * factor;
        // The floor keeps the distance above zero, from which multiplying by a factor could never
        // recover.
        m_pivotDistance = std::max(m_pivotDistance * factor, 0.01f);
    }
    if (!isFinite(position))
        return;
    m_camera.setPosition(position);
    m_camera.updateMatrix();
}

// Shows the pivot at the size a perspective camera would from distance: 10 units and 60 degrees
// give a height of about 11.5. The rotation must already be in the camera's matrix, since forward
// is read from it.
void Editor::placeOrthographic(const KVector3& pivot, float distance)
{
    KVector3 forward = m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
    // Must come before enableOrtho. Once the camera is orthographic its fov is a height, which
    // would overwrite the saved angle.
    if (!m_camera.isOrtho())
        m_perspectiveFov = m_camera.getFov();
    m_camera.enableOrtho(true);
    m_camera.setFov(2.0f * distance * std::tan(m_perspectiveFov * 0.5f * K_DEG_TO_RAD));
    m_camera.setPosition(pivot - forward * ORTHO_STANDOFF);
    m_camera.updateMatrix();
}

void Editor::setViewPreset(ViewPreset preset)
{
    KVector3 pivot = m_selection.empty() ? pointInFront() : computeSelectionCenter();
    // Reverses placeOrthographic's height formula, since the distance to an orthographic camera
    // says nothing about the view's scale.
    float distance = m_camera.isOrtho()
                         ? m_camera.getFov() * 0.5f / std::tan(m_perspectiveFov * 0.5f * K_DEG_TO_RAD)
                         : (pivot - m_camera.getTransformedPosition()).getLength();
    if (m_camera.isOrtho() && m_selection.empty())
    {
        // The orthographic camera stands far back: its pivot is the point in front at the standoff.
        KVector3 forward = m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
        pivot = m_camera.getTransformedPosition() + forward * ORTHO_STANDOFF;
    }
    // Catches NaN as well as zero, as when the camera stands exactly on the pivot.
    if (!(distance > 0.0f) || !std::isfinite(distance))
        distance = m_pivotDistance;
    m_pivotDistance = distance;
    m_navigationPivot = pivot;

    switch (preset)
    {
    // Unrotated, the camera looks along -Z, straight down on the ground plane zoomAtCursor uses;
    // the other two presets tip it 90 degrees about X to look level.
    case VIEW_TOP: m_camera.setEulerRotation(KVector3(0.0f, 0.0f, 0.0f)); break;
    case VIEW_FRONT: m_camera.setEulerRotation(KVector3(90.0f, 0.0f, 0.0f)); break;
    case VIEW_RIGHT: m_camera.setEulerRotation(KVector3(90.0f, 0.0f, 90.0f)); break;
    case VIEW_PERSPECTIVE: break;
    }
    m_camera.updateMatrix();
    m_viewPreset = preset;
    if (preset == VIEW_PERSPECTIVE)
    {
        if (m_camera.isOrtho())
        {
            // The projection and the fov change together, because the same field is a height in
            // one mode and an angle in the other.
            m_camera.enableOrtho(false);
            m_camera.setFov(m_perspectiveFov);
        }
        KVector3 forward = m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
        m_camera.setPosition(pivot - forward * distance);
        m_camera.updateMatrix();
    }
    else
        placeOrthographic(pivot, distance);
    if (m_ui)
        m_ui->redrawViewport();
}

// Going to orthographic keeps the camera's rotation and m_viewPreset; going back runs through
// setViewPreset, which restores the saved field of view.
void Editor::toggleOrthographic()
{
    if (m_camera.isOrtho())
    {
        setViewPreset(VIEW_PERSPECTIVE);
        return;
    }
    KVector3 pivot = m_selection.empty() ? pointInFront() : computeSelectionCenter();
    float distance = (pivot - m_camera.getTransformedPosition()).getLength();
    if (!(distance > 0.0f))
        distance = m_pivotDistance;
    m_navigationPivot = pivot;
    m_pivotDistance = distance;
    placeOrthographic(pivot, distance);
    if (m_ui)
        m_ui->redrawViewport();
}

// A speed set by the user wins. Otherwise the step is a hundredth of the viewing distance, at
// least 0.01: an object 250 away gives 2.5.
float Editor::getKeyStep() const
{
    EditorWindowState* state = EditorWindowState::getInstance();
    if (state->translationSpeedSetByUser)
        return state->translationSpeed;
    float distance = m_pivotDistance;
    if (!m_selection.empty())
    {
        float d = (computeSelectionCenter() - m_camera.getTransformedPosition()).getLength();
        // An orthographic camera's real distance is mostly its standoff, which would give steps of
        // about 100, so m_pivotDistance stays in use.
        if (!m_camera.isOrtho() && d > 0.0f)
            distance = d;
    }
    return std::max(distance * 0.01f, 0.01f);
}

// Each key is kept once, in order of first press, so repeats while it is pending add nothing.
void Editor::noteKeyPress(char key)
{
    if (m_pendingKeys.find(key) == std::string::npos)
        m_pendingKeys += key;
}
