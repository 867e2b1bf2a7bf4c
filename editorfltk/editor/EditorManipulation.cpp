// Editor: what the transform tools add to a plain drag: snapping to steps, local or global gizmo
// axes, plane handles, a drag session that Escape cancels without an undo step and that typed
// numbers drive exactly, box select, and the place where new objects appear.
#include "Editor.h"

#include "EditorUi.h"
#include "EditorWindowState.h"
#include "LineBatch.h"

#include "KEngine.h"
#include "KLevel.h"
#include "KMaths.h"
#include "KOEntity.h"
#include "KOText.h"
#include "KRenderingContext.h"
#include "KScene.h"
#include "KVector4.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
const KVector3 AXES[3] = {KVector3(1.0f, 0.0f, 0.0f), KVector3(0.0f, 1.0f, 0.0f), KVector3(0.0f, 0.0f, 1.0f)};

// Plane handles: squares from PLANE_NEAR to PLANE_FAR along both of their axes, in gizmo units
// (the arrows run from 0.3 to 0.9). Index 0 is XY (handle 5), 1 XZ (6), 2 YZ (7).
const float PLANE_NEAR = 0.25f;
const float PLANE_FAR = 0.5f;
const int PLANE_AXES[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}}; // first, second, normal
}

// Returns the unit direction of one gizmo axis, or a zero vector for an index outside 0 to 2. Only
// the rotation of the gizmo matrix matters here, hence the zero position and unit scale.
KVector3 Editor::getGizmoAxis(int axis) const
{
    if (axis < 0 || axis > 2)
        return KVector3(0.0f, 0.0f, 0.0f);
    KMatrix4x4 matrix = getGizmoMatrix(KVector3(0.0f, 0.0f, 0.0f), 1.0f);
    return matrix.getRotatedVector3(AXES[axis]).getNormalized();
}

void Editor::beginTransformDrag()
{
    // Nothing is recorded yet: the drag becomes one undo step when it ends having moved.
    m_dragMoved = false;
    // The start state has to exist before m_dragging is set, because typeDragCharacter and
    // cancelTransformDrag go back to it during a drag.
    recordDragStart();
    m_dragging = true;
}

// Entries are stored in selection order, which dragMatchesSelection relies on. The last field is
// true for selected objects that selectionWithoutFollowers left out.
void Editor::recordDragStart()
{
    m_dragStart.clear();
    std::vector<KObject3d*> leaders = selectionWithoutFollowers();
    // Sorted by address only so that binary_search below works; the order has no other meaning.
    std::sort(leaders.begin(), leaders.end());
    for (KObject3d* object : m_selection)
        m_dragStart.push_back({object, object->getPosition(), object->getRotation(), object->getScale(),
                               object->getTransformedPosition(),
                               !std::binary_search(leaders.begin(), leaders.end(), object)});
    m_dragStartCenter = computeSelectionCenter();
    m_dragAngle = 0.0f;
    m_dragAppliedAngle = 0.0f;
    m_dragScale = 1.0f;
    m_typedOffset.clear();
}

// Dereferences the recorded object pointers, so callers first make sure with dragMatchesSelection
// that the selection is still the one recorded.
void Editor::restoreDragStart()
{
    for (const DragStart& start : m_dragStart)
    {
        start.object->setPosition(start.position);
        start.object->setRotation(start.rotation);
        start.object->setScale(start.scale);
        start.object->updateMatrix();
    }
    // A child may have been restored before its parent, so the matrices of the whole scene are
    // updated once all local values are back.
    if (KScene* scene = m_level ? m_level->getCurrentScene() : nullptr)
        scene->updateObjectsMatrices();
}

// Compares pointers by position without dereferencing them, so it can be asked even when a
// recorded object is gone. The same objects in another order count as a mismatch.
bool Editor::dragMatchesSelection() const
{
    if (m_dragStart.size() != m_selection.size())
        return false;
    for (size_t i = 0; i < m_selection.size(); ++i)
        if (m_dragStart[i].object != m_selection[i])
            return false;
    return true;
}

// Returns true only when the drag had moved something and was recorded as an undo step. A click
// without movement leaves the history alone.
bool Editor::endTransformDrag()
{
    m_dragging = false;
    m_typedOffset.clear();
    if (!m_dragMoved)
        return false;
    m_dragMoved = false;
    recordChange();
    return true;
}

void Editor::cancelTransformDrag()
{
    // With a changed selection the recorded state no longer applies, so the drag is dropped
    // without moving any object.
    if (!m_dragging || !dragMatchesSelection())
    {
        m_dragging = false;
        return;
    }
    // Back to the grab's state, which is the newest step already: nothing to record.
    restoreDragStart();
    m_dragMoved = false;
    m_dragging = false;
    m_pickedAxis = 0;
    m_typedOffset.clear();
    m_selectionCenter = computeSelectionCenter();
    if (m_ui)
        m_ui->redrawViewport();
}

float Editor::typedValue(bool* typed) const
{
    *typed = false;
    if (m_typedOffset.empty() || m_typedOffset == "-" || m_typedOffset == "." || m_typedOffset == "-.")
        return 0.0f;
    char* end = nullptr;
    float value = std::strtof(m_typedOffset.c_str(), &end);
    // The whole text must be a number, and a string of digits too long for a float overflows to
    // infinity and is refused.
    if (!end || *end != 0 || !std::isfinite(value))
        return 0.0f;
    *typed = true;
    return value;
}

// Returns true when the character was used. Typing works only during a drag on a single axis (1 to
// 3), not on plane handles. Typing 1, -, 5 builds "1", "-1", "-15"; a second decimal point is
// refused, and backspace on empty text is still accepted.
bool Editor::typeDragCharacter(char c)
{
    if (!m_dragging || m_pickedAxis < 1 || m_pickedAxis > 3 || !dragMatchesSelection())
        return false;
    if (c == '\b')
    {
        if (!m_typedOffset.empty())
            m_typedOffset.pop_back();
    }
    else if (c == '-')
    {
        // Minus flips the sign wherever it is typed.
        if (!m_typedOffset.empty() && m_typedOffset[0] == '-')
            m_typedOffset.erase(0, 1);
        else
            m_typedOffset.insert(0, 1, '-');
    }
    else if ((c >= '0' && c <= '9') || (c == '.' && m_typedOffset.find('.') == std::string::npos))
        m_typedOffset += c;
    else
        return false;
    // The typed value replaces the mouse's: start again from the grab and apply it.
    restoreDragStart();
    // restoreDragStart puts back the objects but not these running totals, so they return to the
    // neutral values recordDragStart gives them.
    m_dragAngle = 0.0f;
    m_dragAppliedAngle = 0.0f;
    m_dragScale = 1.0f;
    transformSelection();
    return true;
}

// Confirms the typed value by ending the drag the normal way, so it becomes one undo step if
// anything moved, then releases the axis.
void Editor::applyTypedOffset()
{
    if (!m_dragging)
        return;
    endTransformDrag();
    m_pickedAxis = 0;
}

// Returns the nearest plane handle hit by the segment from start to end (5 to 7), or 0. *distance
// is written only on a hit. The segment is taken into gizmo space, where each handle lies in a
// coordinate plane through the origin. A segment from (0.4, 0.3, 2) to (0.4, 0.3, -2) in that
// space meets XY at t = 0.5, inside the 0.25 to 0.5 square, so the result is 5.
int Editor::testPlaneHandles(const KMatrix4x4& gizmo, const KVector3& start, const KVector3& end,
                             float* distance) const
{
    // A matrix with determinant zero has no inverse to bring the segment into gizmo space.
    if (gizmo.getDeterminant() == 0.0f)
        return 0;
    KMatrix4x4 inverse = gizmo.getInverse();
    KVector3 a = inverse * start;
    KVector3 b = inverse * end;
    KVector3 direction = b - a;
    KVector3 view = (gizmo.getTranslationPart() - m_camera.getTransformedPosition()).getNormalized();
    int result = 0;
    float best = 0.0f;
    for (int p = 0; p < 3; ++p)
    {
        int u = PLANE_AXES[p][0], v = PLANE_AXES[p][1], n = PLANE_AXES[p][2];
        // A plane seen edge-on is neither drawn nor grabbed.
        if (std::fabs(view.dotProduct(gizmo.getRotatedVector3(AXES[n]).getNormalized())) < 0.15f)
            continue;
        // Reads x, y and z as an array so the axis numbers can index them; this needs the three
        // floats to stay adjacent and in that order in KVector3.
        const float* da = &direction.x;
        const float* pa = &a.x;
        if (std::fabs(da[n]) < 1e-9f)
            continue;
        // The plane is where coordinate n is zero. A t outside 0 to 1 lies off the segment.
        float t = -pa[n] / da[n];
        if (t < 0.0f || t > 1.0f)
            continue;
        float cu = pa[u] + da[u] * t, cv = pa[v] + da[v] * t;
        if (cu < PLANE_NEAR || cu > PLANE_FAR || cv < PLANE_NEAR || cv > PLANE_FAR)
            continue;
        // An affine transform keeps ratios along a line, so the t found in gizmo space also
        // measures the world segment and gives a world distance.
        float d = (end - start).getLength() * t;
        if (result == 0 || d < best)
        {
            result = 5 + p;
            best = d;
        }
    }
    if (result)
        *distance = best;
    return result;
}

void Editor::drawPlaneHandles(const KMatrix4x4& gizmo)
{
    KRenderingContext* render = KEngine::getInstance()->getRenderingContext();
    LineBatch* batch = LineBatch::getInstance();
    KVector3 view = (gizmo.getTranslationPart() - m_camera.getTransformedPosition()).getNormalized();
    const KVector3 colors[3] = {KVector3(0.0f, 0.0f, 1.0f), KVector3(0.0f, 1.0f, 0.0f), KVector3(1.0f, 0.0f, 0.0f)};
    render->enableBlending();
    render->setBlendMode(K_BLEND_ALPHA);
    render->disableCullFace();
    for (int p = 0; p < 3; ++p)
    {
        int u = PLANE_AXES[p][0], v = PLANE_AXES[p][1], n = PLANE_AXES[p][2];
        // Same 0.15 limit as in testPlaneHandles, hiding planes within about 8.6 degrees of
        // edge-on. Change both together, or handles would be grabbed unseen or seen but not
        // grabbed.
        if (std::fabs(view.dotProduct(gizmo.getRotatedVector3(AXES[n]).getNormalized())) < 0.15f)
            continue;
        // The corners go round the square in order, which both the triangle fan and the line loop
        // need. They are in gizmo units; the pushed matrix places them in the world.
        KVector3 corners[4] = {AXES[u] * PLANE_NEAR + AXES[v] * PLANE_NEAR, AXES[u] * PLANE_FAR + AXES[v] * PLANE_NEAR,
                               AXES[u] * PLANE_FAR + AXES[v] * PLANE_FAR, AXES[u] * PLANE_NEAR + AXES[v] * PLANE_FAR};
        bool picked = m_pickedAxis == 5 + p && m_dragging;
        const KVector3& c = picked ? KVector3(1.0f, 1.0f, 0.0f) : colors[p];
        render->pushMatrix();
        render->multMatrix(gizmo);
        render->setColor4(KVector4(c.x, c.y, c.z, 0.35f));
        batch->begin(K_PRIMITIVE_TRIANGLE_FAN);
        for (const KVector3& corner : corners)
            batch->addVertex(corner);
        batch->draw(render);
        // Lighter than the arrows, so the axes stay the only lines in the full axis colours.
        render->setColor4(KVector4(c.x, c.y, c.z, 0.7f));
        batch->begin(K_PRIMITIVE_LINE_LOOP);
        for (const KVector3& corner : corners)
            batch->addVertex(corner);
        batch->draw(render);
        render->popMatrix();
    }
}

// Tests one point per object, not its outline: an object that overlaps the rectangle with its
// centre outside is not taken. The corners may come in any order.
void Editor::selectInRectangle(KScene* scene, const KVector2& corner1, const KVector2& corner2, BoxSelectMode mode)
{
    if (!scene)
        return;
    float x0 = std::min(corner1.x, corner2.x), x1 = std::max(corner1.x, corner2.x);
    float y0 = std::min(corner1.y, corner2.y), y1 = std::max(corner1.y, corner2.y);
    // Rows of the window counted from the bottom, as the projection gives them.
    float height = getViewportHeight();
    // The drag counts rows from the top, so the limits swap as they flip: with a height of 600,
    // rows 100 to 250 become 350 to 500.
    float bottom = height - y1, top = height - y0;

    std::vector<KObject3d*> inside;
    unsigned int count = scene->getObjectsNumber();
    for (unsigned int i = 0; i < count; ++i)
    {
        KObject3d* object = scene->getObjectByIndex(i);
        const KBox3d* box = nullptr;
        int type = object->getType();
        if (type == K_OBJECT3D_ENTITY)
            box = static_cast<KOEntity*>(object)->getBoundingBox();
        else if (type == K_OBJECT3D_TEXT)
            box = static_cast<KOText*>(object)->getBoundingBox();
        // The box centre can be far from the object's origin. Objects without a box are tested by
        // their position.
        KVector3 centre = box ? (*object->getMatrix()) * box->getCenter() : object->getTransformedPosition();
        KVector3 window = m_camera.getProjectedPoint(centre);
        // Without this depth test, points outside the visible depth range could still project into
        // the rectangle.
        if (window.z <= 0.0f || window.z >= 1.0f)
            continue;
        if (window.x >= x0 && window.x <= x1 && window.y >= bottom && window.y <= top)
            inside.push_back(object);
    }

    std::vector<KObject3d*> selection;
    if (mode == BOX_REPLACE)
        selection = inside;
    else
    {
        // Adding and removing both keep the existing order of the selection. Added objects go to
        // the end in scene order, and those already selected are not added twice.
        selection = m_selection;
        // A sorted copy keeps the membership tests linear in the sizes.
        std::vector<KObject3d*> sortedInside = inside;
        std::sort(sortedInside.begin(), sortedInside.end());
        if (mode == BOX_REMOVE)
            selection.erase(std::remove_if(selection.begin(), selection.end(),
                                           [&](KObject3d* o) {
                                               return std::binary_search(sortedInside.begin(), sortedInside.end(), o);
                                           }),
                            selection.end());
        else
        {
            std::vector<KObject3d*> sortedSelection = selection;
            std::sort(sortedSelection.begin(), sortedSelection.end());
            for (KObject3d* object : inside)
                if (!std::binary_search(sortedSelection.begin(), sortedSelection.end(), object))
                    selection.push_back(object);
        }
    }
    // Selecting is no undo step.
    m_selection.swap(selection);
}

// Only stores the corners; drawSelectionRectangle draws them. They are viewport pixels with row 0
// at the top.
void Editor::showSelectionRectangle(const KVector2& corner1, const KVector2& corner2)
{
    m_rectangleShown = true;
    m_rectangle[0] = corner1;
    m_rectangle[1] = corner2;
}

void Editor::drawSelectionRectangle()
{
    if (!m_rectangleShown)
        return;
    KRenderingContext* render = KEngine::getInstance()->getRenderingContext();
    const int* viewport = m_camera.getCurrentViewport();
    // Falls back to the window's width while the camera has no viewport yet.
    float width = viewport[2] > 0 ? (float)viewport[2] : (float)EditorWindowState::getInstance()->viewportWidth;
    float height = getViewportHeight();
    render->setMatrixMode(K_MATRIX_PROJECTION);
    render->pushMatrix();
    render->loadIdentity();
    // Height is passed before 0 so that y grows downwards and the stored mouse corners can be
    // drawn unchanged.
    render->setOrtho(0.0f, width, height, 0.0f, -1.0f, 1.0f);
    render->setMatrixMode(K_MATRIX_MODELVIEW);
    render->pushMatrix();
    render->loadIdentity();
    render->disableDepthTest();
    render->enableBlending();
    render->setBlendMode(K_BLEND_ALPHA);
    render->disableCullFace();

    const KVector2& a = m_rectangle[0];
    const KVector2& b = m_rectangle[1];
    KVector3 corners[4] = {KVector3(a.x, a.y, 0.0f), KVector3(b.x, a.y, 0.0f), KVector3(b.x, b.y, 0.0f),
                           KVector3(a.x, b.y, 0.0f)};
    LineBatch* batch = LineBatch::getInstance();
    render->setColor4(KVector4(1.0f, 1.0f, 1.0f, 0.15f));
    batch->begin(K_PRIMITIVE_TRIANGLE_FAN);
    for (const KVector3& corner : corners)
        batch->addVertex(corner);
    batch->draw(render);
    render->setColor4(KVector4(1.0f, 1.0f, 1.0f, 0.9f));
    batch->begin(K_PRIMITIVE_LINE_LOOP);
    for (const KVector3& corner : corners)
        batch->addVertex(corner);
    batch->draw(render);

    // Modelview is the current mode here, so its matrix is popped first; the projection needs a
    // mode switch before its own pop. The mode is then left at modelview.
    render->popMatrix();
    render->setMatrixMode(K_MATRIX_PROJECTION);
    render->popMatrix();
    render->setMatrixMode(K_MATRIX_MODELVIEW);
}

// New objects appear m_pivotDistance ahead of the camera, so framing or zooming also changes how
// far away they are placed.
KVector3 Editor::getPlacementPoint() const
{
    return pointInFront();
}
