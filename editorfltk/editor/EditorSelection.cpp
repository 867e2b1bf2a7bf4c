// Editor: the selection list, the left-press action (gizmo grab or pick), picking by a ray from
// the editor camera against real geometry, and select all.
#include "Editor.h"

#include "EditorWindowState.h"
#include "MouseState.h"

#include "KArmature.h"
#include "KDisplay.h"
#include "KEngine.h"
#include "KLevel.h"
#include "KMaths.h"
#include "KMesh.h"
#include "KMeshTools.h"
#include "KOEntity.h"
#include "KScene.h"
#include "KSubMesh.h"

#include <algorithm>

// Keeps the list of selected objects and finds the object under the mouse. A press becomes a world
// ray, which is first tested against the gizmo of the present selection and then against the
// objects of the scene. For each object pickObject chooses a mesh and a matrix, and rayMeshHit
// tests the ray against the triangles; the nearest hit is toggled in the list. The list holds
// plain pointers, so it has to be cleared when its objects go away. Testing a skinned entity also
// poses the armature of its mesh and overwrites a shared vertex buffer.
bool Editor::isSelected(const KObject3d* object) const
{
    return std::find(m_selection.begin(), m_selection.end(), object) != m_selection.end();
}

// Keeps an object from being listed twice, which comparing the list's size with the scene's in
// selectAll depends on.
void Editor::toggleSelection(KObject3d* object)
{
    if (!object)
        return;
    auto it = std::find(m_selection.begin(), m_selection.end(), object);
    if (it != m_selection.end())
        m_selection.erase(it);
    else
        m_selection.push_back(object);
}

void Editor::selectAll()
{
    KScene* scene = m_level ? m_level->getCurrentScene() : nullptr;
    size_t selected = m_selection.size();
    m_selection.clear();
    // With everything selected already, the list stays empty, so calling this again switches
    // between all and nothing.
    if (!scene || selected == scene->getObjectsNumber())
        return;
    // Every object once, appended directly: toggling each would search the growing selection.
    m_selection.reserve(scene->getObjectsNumber());
    for (unsigned int i = 0; i < scene->getObjectsNumber(); ++i)
        m_selection.push_back(scene->getObjectByIndex(i));
}

void Editor::getMouseRay(KVector3* start, KVector3* end) const
{
    MouseState* mouse = MouseState::getInstance();
    float height = (float)EditorWindowState::getInstance()->viewportHeight;
    // Mouse rows count from the top and the unprojection from the bottom, so Y is flipped: row 100
    // of a 600 high view becomes 500. A depth of 1 asks for the far plane.
    KVector3 farPoint = m_camera.getUnProjectedPoint(KVector3(mouse->x, height - mouse->y, 1.0f));
    // Orthographic rays are parallel: they start on the near plane under the mouse.
    *start = m_camera.isOrtho() ? m_camera.getUnProjectedPoint(KVector3(mouse->x, height - mouse->y, 0.0f))
                                : m_camera.getTransformedPosition();
    // The end is set by the clipping range and not by the far point, so the ray has the same
    // length wherever the mouse is.
    KVector3 direction = (farPoint - *start).getNormalized();
    *end = *start + direction * (m_camera.getClippingFar() - m_camera.getClippingNear());
}

void Editor::selectObjects(KScene* scene, bool additive)
{
    KVector3 start, end;
    getMouseRay(&start, &end);
    m_lastPressOnNothing = false;

    if (!additive && !m_selection.empty())
    {
        // A press on the gizmo grabs it, so the selection must survive. An additive press skips
        // this test and can pick an object behind the gizmo.
        if (testAxis(&m_camera, start, end, getGizmoPosition(), getGizmoSize()) != 0)
            return;
    }
    if (!additive)
        m_selection.clear();

    // After the list was cleared, toggling selects just this object; an additive press on a
    // selected object takes it out.
    if (KObject3d* object = pickObject(scene, start, end, nullptr))
        toggleSelection(object);
    else
        m_lastPressOnNothing = true;
}

// Unlike selectObjects it never clears the list, and it gives way to the gizmo whenever something
// is selected. The object hit is toggled, so one that was not selected is added.
void Editor::selectObjectsRemoving(KScene* scene)
{
    KVector3 start, end;
    getMouseRay(&start, &end);
    m_lastPressOnNothing = false;
    if (!m_selection.empty() && testAxis(&m_camera, start, end, getGizmoPosition(), getGizmoSize()) != 0)
        return;
    if (KObject3d* object = pickObject(scene, start, end, nullptr))
        toggleSelection(object);
    else
        m_lastPressOnNothing = true;
}

// Returns the object nearest to the start of the ray, or null. hitPoint may be null and is written
// only when something is hit.
KObject3d* Editor::pickObject(KScene* scene, const KVector3& rayStart, const KVector3& rayEnd, KVector3* hitPoint)
{
    if (!scene)
        return nullptr;
    // These may be missing; objects that need a missing shape then end up without a mesh and are
    // skipped.
    KMesh* sphere = m_guiEntities[GUI_SPHERE] ? m_guiEntities[GUI_SPHERE]->getMesh() : nullptr;
    KMesh* cameraMesh = m_guiEntities[GUI_CAMERA] ? m_guiEntities[GUI_CAMERA]->getMesh() : nullptr;
    KMesh* plane = m_guiEntities[GUI_PLANE] ? m_guiEntities[GUI_PLANE]->getMesh() : nullptr;

    KObject3d* best = nullptr;
    float bestDistance = 0.0f;
    for (unsigned int i = 0; i < scene->getObjectsNumber(); ++i)
    {
        KObject3d* object = scene->getObjectByIndex(i);
        KMesh* mesh = nullptr;
        // A copy, because the cases below scale or extend it for the test and the object itself
        // must not change.
        KMatrix4x4 matrix = *object->getMatrix();
        KOEntity* entity = nullptr;
        switch (object->getType())
        {
        case K_OBJECT3D_CAMERA:
        case K_OBJECT3D_LIGHT:
        case K_OBJECT3D_SOUND:
        {
            // Icons keep their size on screen, so their test shapes grow with the distance.
            float s = getIconScale(object->getTransformedPosition());
            // A scale near zero would flatten the test shape, so such an icon can not be picked.
            if (s < 0.001f)
                continue;
            if (object->getType() == K_OBJECT3D_SOUND)
                s *= 1.75f;
            mesh = object->getType() == K_OBJECT3D_CAMERA ? cameraMesh : sphere;
            matrix.scale(KVector3(s));
            break;
        }
        case K_OBJECT3D_ENTITY:
            // Set for entities only, which makes rayMeshHit pose an armature for them and not for
            // icons or texts.
            entity = static_cast<KOEntity*>(object);
            mesh = entity->getMesh();
            break;
        case K_OBJECT3D_TEXT:
        {
            KOText* text = static_cast<KOText*>(object);
            KBox3d box = *text->getBoundingBox();
            bool emptyBox = box.min.x == 0.0f && box.min.y == 0.0f && box.max.x == 0.0f && box.max.y == 0.0f;
            if (emptyBox || !text->isActive())
            {
                // A text that is empty or inactive has no visible letters to hit, so the box of
                // the icon text, in the same font, takes its place.
                m_textIcon.setFontRef(text->getFontRef());
                box = *m_textIcon.getBoundingBox();
            }
            // Lays the flat plane over the text: moved to the minimum corner and stretched to the
            // box. A box from (10, 20) to (110, 50) gives scales of 100 and 30. Z keeps a scale of
            // 1, since a 0 would leave the matrix without an inverse.
            KMatrix4x4 boxMatrix;
            boxMatrix.setTranslationPart(box.min);
            boxMatrix.scale(KVector3(box.max.x - box.min.x, box.max.y - box.min.y, 1.0f));
            matrix = matrix * boxMatrix;
            mesh = plane;
            break;
        }
        default:
            continue;
        }
        if (!mesh)
            continue;
        float distance = 0.0f;
        if (!rayMeshHit(mesh, matrix, rayStart, rayEnd, entity, &distance))
            continue;
        // "<=": of two objects at the same distance the later one in the scene wins.
        if (!best || distance <= bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    // The distance is a world length, so walking that far along the unit direction from the start
    // gives the point.
    if (best && hitPoint)
        *hitPoint = rayStart + (rayEnd - rayStart).getNormalized() * bestDistance;
    return best;
}

// Takes the two ends of the ray into the space of the mesh, which saves transforming its vertices,
// and searches there for the nearest triangle. The distance it hands back is measured in world
// space, so hits on differently scaled objects can be compared.
bool Editor::rayMeshHit(KMesh* mesh, const KMatrix4x4& matrix, const KVector3& start, const KVector3& end,
                        KOEntity* entity, float* distance)
{
    if (!mesh)
        return false;

    // A flattened matrix (a scale of 0) has no inverse: nothing can be hit on such a shape.
    if (matrix.getDeterminant() == 0.0f)
        return false;
    KMatrix4x4 inverse = matrix.getInverse();
    KVector3 localStart = inverse * start;
    KVector3 localEnd = inverse * end;
    // The entity's box first: a missed one costs no skinning and no triangle.
    const KBox3d* meshBox = mesh->getBoundingBox();
    if (!isEdgeToBoxCollision(localStart, localEnd, meshBox->min, meshBox->max))
        return false;

    KArmature* armature = entity ? mesh->getArmature() : nullptr;
    if (armature)
    {
        // The armature belongs to the mesh and not to the entity, so it is set to this entity's
        // frame before its bones are used. Without an animation only the bone links and skin
        // matrices are brought up to date.
        if (KArmatureAnim* animation = mesh->getArmatureAnim())
            animateArmature(armature, animation, entity->getCurrentFrame());
        else
        {
            armature->processBonesLinking();
            armature->updateBonesSkinMatrix();
        }
    }

    // Only hits within the segment count.
    float best = (localEnd - localStart).getSquaredLength();
    bool hit = false;
    KVector3 bestPoint;
    for (unsigned int s = 0; s < mesh->getSubMeshsNumber(); ++s)
    {
        KSubMesh* sub = mesh->getSubMesh(s);
        const KVector3* vertices = sub->getVertices();
        unsigned int verticesNumber = sub->getVerticesSize();
        if (!vertices || verticesNumber == 0)
            continue;
        const KBox3d* subBox = sub->getBoundingBox();
        if (!isEdgeToBoxCollision(localStart, localEnd, subBox->min, subBox->max))
            continue;
        bool skinned = armature && sub->getSkinData();
        if (skinned)
        {
            // Grows to the largest submesh met and is reused by later calls, so picking does not
            // allocate each time.
            if (m_skinScratch.size() < verticesNumber)
                m_skinScratch.resize(verticesNumber);
            computeSkinning(armature, sub->getSkinData(), vertices, nullptr, nullptr, m_skinScratch.data(), nullptr,
                            nullptr, verticesNumber);
            // From here on the skinned positions replace the stored ones. They last until the next
            // skinned submesh overwrites the buffer.
            vertices = m_skinScratch.data();
        }
        // The submesh's hierarchy (refit to the skinned pose) finds the same nearest hit as the
        // plain loops below while looking at a few triangles only.
        KTriangleBvh* bvh = sub->getTriangleBvh(skinned ? vertices : nullptr);

        const void* indices = sub->getIndices();
        // Displays count in indices when there are any, otherwise in vertices, and so does this
        // upper bound.
        unsigned int limit = indices ? sub->getIndicesSize() : verticesNumber;
        for (unsigned int d = 0; d < sub->getDisplaysNumber(); ++d)
        {
            KDisplay* display = sub->getDisplay(d);
            if (display->getPrimitiveType() != K_PRIMITIVE_TRIANGLES)
                continue;
            unsigned int begin = display->getBegin();
            // Without this check limit - begin would wrap around to a huge unsigned number.
            if (begin > limit)
                continue;
            // Cuts a display that runs past the end: with a limit of 300, a begin of 240 and a
            // size of 90, only 60 are tested.
            unsigned int size = std::min(display->getSize(), limit - begin);
            K_CULL_MODES cull = display->getCullMode();
            // A display without culling goes through both passes, so it can be hit from either
            // side; the other two modes each take one pass.
            for (int pass = 0; pass < 2; ++pass)
            {
                // Pass 0: triangles as they face (back culled or no culling); pass 1: reversed
                // facing (front culled or no culling).
                bool invert = pass == 1;
                if (!invert && cull != K_CULL_BACK && cull != K_CULL_NONE)
                    continue;
                if (invert && cull != K_CULL_FRONT && cull != K_CULL_NONE)
                    continue;
                KVector3 point;
                bool found;
                double t;
                // The hierarchy works on whole triangles, so a display that begins inside one,
                // such as at 4, takes the plain loops instead.
                if (bvh && begin % 3 == 0)
                {
                    found = bvh->nearestHit(localStart, localEnd, vertices, begin, size, invert, &t);
                    if (found)
                        point = getEdgePoint(localStart, localEnd, t);
                }
                else if (!indices)
                    found = getNearestRaytracedPosition(localStart, localEnd, vertices + begin, size, &point, invert);
                else if (sub->getIndicesType() == K_UINT)
                    found = getNearestRaytracedPosition(localStart, localEnd, (const unsigned int*)indices + begin,
                                                        size, vertices, verticesNumber, &point, invert);
                else
                    found = getNearestRaytracedPosition(localStart, localEnd,
                                                        (const unsigned short*)indices + begin, size, vertices,
                                                        verticesNumber, &point, invert);
                if (!found)
                    continue;
                // Squared lengths suffice for comparing and save a square root. Along one ray the
                // matrix keeps the order of points, so the nearest hit here is also the nearest in
                // the world.
                float squared = (point - localStart).getSquaredLength();
                if (squared < best)
                {
                    best = squared;
                    bestPoint = point;
                    hit = true;
                }
            }
        }
    }
    if (!hit)
        return false;
    // Brings the point back to world space before measuring: under a uniform scale of 2, a local
    // distance of 3 becomes 6.
    if (distance)
        *distance = (matrix * bestPoint - start).getLength();
    return true;
}
