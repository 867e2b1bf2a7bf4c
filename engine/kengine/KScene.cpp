/*
 * Owns the objects of a scene and runs them through a game's frames. Each object sits in the
 * general list, in a membership set and in the list of its type, and these must change together.
 * begin() computes the matrices, builds the physics world from them, runs the scene script and
 * starts the sounds; update() then runs script, behaviours, simulation and matrices in that order,
 * and end() takes the running state down again. Physics ids live in each entity's properties,
 * while child shapes and the last known body poses are kept here, keyed by entity. Walks over the
 * parent links use marks stored on the objects instead of temporary sets.
 */
#include "KScene.h"

#include "KBehavior.h"
#include "KEngine.h"
#include "KLevel.h"
#include "KMesh.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KPhysicsConstraint.h"
#include "KPhysicsContext.h"
#include "KPhysicsProperties.h"
#include "KRenderer.h"
#include "KScriptContext.h"
#include "KSubMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

// World rotation of an object, the way its matrix holds it (scale divided out).
KQuaternion getWorldRotation(const KObject3d* object)
{
    KQuaternion rotation;
    rotation.setFromAngles(object->getTransformedRotation());
    return rotation;
}

// Position, rotation and scale of a world matrix, for an object that keeps its place when it
// loses its parent.
void setTransformFromMatrix(KObject3d* object, const KMatrix4x4& matrix)
{
    object->setPosition(matrix.getTranslationPart());
    object->setEulerRotation(matrix.getEulerAngles());
    // The length of each transformed unit axis is the scale on that axis, whatever the rotation:
    // with a scale of 2 along X, (1, 0, 0) comes out with length 2. Lengths are never negative, so
    // the sign of a mirrored axis is not kept.
    object->setScale(KVector3(matrix.getRotatedVector3(KVector3(1.0f, 0.0f, 0.0f)).getLength(),
                              matrix.getRotatedVector3(KVector3(0.0f, 1.0f, 0.0f)).getLength(),
                              matrix.getRotatedVector3(KVector3(0.0f, 0.0f, 1.0f)).getLength()));
}

// Exact, case-sensitive search in list order. When several objects share a name, the one added
// first is returned.
template <class T> T* findByName(const std::vector<T*>& list, const char* name)
{
    if (!name)
        return nullptr;
    for (T* object : list)
        if (strcmp(object->getName(), name) == 0)
            return object;
    return nullptr;
}

template <class T> T* atIndex(const std::vector<T*>& list, unsigned int index)
{
    return index < list.size() ? list[index] : nullptr;
}

// Tells whether two poses match closely enough to count as "not moved", so rounding in matrices
// and angles does not look like a move made by game code.
bool samePose(const KVector3& p1, const KQuaternion& r1, const KVector3& p2, const KQuaternion& r2)
{
    const float positionTolerance = 1e-5f;
    const float rotationTolerance = 1e-6f;
    KVector3 d = p1 - p2;
    if (std::fabs(d.x) > positionTolerance || std::fabs(d.y) > positionTolerance ||
        std::fabs(d.z) > positionTolerance)
        return false;
    // A quaternion and its negation are the same rotation, hence the inner absolute value: dot
    // products of 1 and -1 both match. For unit quaternions the dot product is the cosine of half
    // the angle between them, so 1e-6 lets through a turn of roughly 0.16 degrees.
    return std::fabs(std::fabs(r1.dotProduct(r2)) - 1.0f) <= rotationTolerance;
}

} // namespace

KScene::KScene() : m_gravity(0.0f, 0.0f, -10.0f)
{
}

KScene::~KScene()
{
    // Must come before the objects are freed, because it stops the sounds and removes the physics
    // through the lists.
    end();
    clearObjects();
}

void KScene::setGravity(const KVector3& gravity)
{
    // Stored even when the scene is not running; preparePhysics hands the stored value to the
    // world at the next begin().
    m_gravity = gravity;
    KPhysicsContext* physics = KEngine::getInstance()->getPhysicsContext();
    if (m_isRunning && physics)
        physics->setWorldGravity(m_gravity);
}

// Objects

template <class T> T* KScene::appendObject(T* object, std::vector<T*>* list)
{
    m_objects.push_back(object);
    // Inserted before the parent test below, which looks parents up in this set.
    m_members.insert(object);
    list->push_back(object);
    // A copy comes linked to its source's parent; a parent of another scene is not ours to keep.
    KObject3d* parent = object->getParent();
    // The set lookup keeps this check cheap for big scenes. A copy whose source has a parent in
    // this same scene stays linked to it.
    if (parent && !m_members.count(parent))
        object->unLink();
    return object;
}

KOCamera* KScene::addNewCamera() { return appendObject(new KOCamera(), &m_cameras); }
KOLight* KScene::addNewLight() { return appendObject(new KOLight(), &m_lights); }
KOEntity* KScene::addNewEntity(KMeshRef* meshRef) { return appendObject(new KOEntity(meshRef), &m_entities); }
KOSound* KScene::addNewSound(KSoundRef* soundRef) { return appendObject(new KOSound(soundRef), &m_sounds); }
KOText* KScene::addNewText(KFontRef* fontRef) { return appendObject(new KOText(fontRef), &m_texts); }

KOCamera* KScene::addNewCamera(const KOCamera& camera) { return appendObject(new KOCamera(camera), &m_cameras); }
KOLight* KScene::addNewLight(const KOLight& light) { return appendObject(new KOLight(light), &m_lights); }
KOEntity* KScene::addNewEntity(const KOEntity& entity) { return appendObject(new KOEntity(entity), &m_entities); }
KOSound* KScene::addNewSound(const KOSound& sound) { return appendObject(new KOSound(sound), &m_sounds); }
KOText* KScene::addNewText(const KOText& text) { return appendObject(new KOText(text), &m_texts); }

void KScene::deleteObject(KObject3d* object)
{
    if (object)
        deleteObjects(std::vector<KObject3d*>{object});
}

// Removes a batch of objects in stages whose order matters: mark them, drop constraints that hang
// on them, record the world matrices of their children, unlink, remove from the lists, and free
// last. Null entries, duplicates and objects of other scenes are skipped, but each non-null
// pointer must still point to a live object since its mark is read.
void KScene::deleteObjects(const std::vector<KObject3d*>& objects)
{
    // Marks: every object of the scene "kept", then the listed ones of the scene "doomed"; one
    // pass over the lists removes them all, however many there are.
    const unsigned int kept = nextWalkMarks();
    // nextWalkMarks reserves two consecutive values per call, so kept + 1 belongs to this walk
    // alone.
    const unsigned int doomed = kept + 1;
    for (KObject3d* object : m_objects)
        object->setWalkMark(kept);
    std::vector<KObject3d*> order;
    order.reserve(objects.size());
    for (KObject3d* object : objects)
        if (object && object->getWalkMark() == kept)
        {
            // Changing the mark at once also filters duplicates: a second entry for the same
            // object no longer reads as kept.
            object->setWalkMark(doomed);
            order.push_back(object);
        }
    if (order.empty())
        return;

    // Constraints of the other entities held by a doomed entity, looked up while every name is
    // still there.
    KPhysicsContext* physics = KEngine::getInstance()->getPhysicsContext();
    for (KOEntity* entity : m_entities)
    {
        KPhysicsProperties* properties = entity->getPhysicsProperties();
        KPhysicsConstraint* constraint = properties ? properties->getConstraint() : nullptr;
        // Doomed entities are passed over here because deleteEntityPhysics removes their own
        // constraints further down.
        if (entity->getWalkMark() == doomed || !constraint || !constraint->getConstraintId())
            continue;
        KObject3d* parent = getObjectByName(constraint->getParentName());
        if (!parent || parent->getWalkMark() != doomed)
            continue;
        if (physics)
            physics->deleteConstraint(constraint->getConstraintIdPointer());
        // Zero means "no constraint" throughout; it is set even without a physics context so that
        // no stale id stays behind.
        constraint->setConstraintId(0);
    }

    // The world matrices of the children that lose their parent, from the local transforms up
    // their chains (not the possibly stale stored matrices), all taken before any link changes;
    // each ancestor's matrix is computed once however many children share it.
    std::unordered_map<const KObject3d*, KMatrix4x4> worlds;
    std::vector<const KObject3d*> climb;
    for (KObject3d* object : order)
        for (unsigned int i = 0; i < object->getChildsNumber(); i++)
        {
            climb.clear();
            const KObject3d* o = object->getChild(i);
            // Climbs until an ancestor with a known matrix or the top of the chain. For a doomed A
            // with children B and C, B's climb collects B, A and A's ancestors; C's climb then
            // stops at once at A and collects only C.
            for (; o && worlds.find(o) == worlds.end(); o = o->getParent())
                climb.push_back(o);
            KMatrix4x4 world = o ? worlds[o] : KMatrix4x4();
            // Walks back from the highest ancestor to the child, as each world matrix is its
            // parent's world matrix times its own local one. If the climb reached the top, the
            // first object here has no parent and its local matrix is already its world matrix.
            for (auto it = climb.rbegin(); it != climb.rend(); ++it)
            {
                world = (*it)->getParent() ? world * (*it)->computeLocalMatrix() : (*it)->computeLocalMatrix();
                worlds[*it] = world;
            }
        }

    for (KObject3d* object : order)
    {
        // Ends because unLink takes the child out of this object's list. Children that are doomed
        // themselves go through the same steps, which does no harm as they are freed below.
        while (object->getChildsNumber() > 0)
        {
            KObject3d* child = object->getChild(object->getChildsNumber() - 1);
            // Unlinked before the transform is written: without a parent, position, rotation and
            // scale are read as world values, so the recorded world matrix can be stored directly.
            child->unLink();
            setTransformFromMatrix(child, worlds[child]);
            child->updateMatrix();
        }
        object->unLink();
        if (object->getType() == K_OBJECT3D_ENTITY)
        {
            KOEntity* entity = static_cast<KOEntity*>(object);
            // Needs the entity's properties and its entry in m_childShapes, so it runs while the
            // entity still exists.
            deleteEntityPhysics(entity);
            m_physicsPoses.erase(entity);
        }
    }

    // Keeps the same camera current after the list closes up. With cameras A, B, C, D and C
    // current (index 2), deleting A counts 1 and gives index 1, which is C again. If C itself is
    // deleted, the index falls on D, or past the end, where getCurrentCamera uses the first
    // camera.
    unsigned int camerasBefore = 0;
    for (unsigned int i = 0; i < m_currentCamera && i < m_cameras.size(); i++)
        if (m_cameras[i]->getWalkMark() == doomed)
            camerasBefore++;
    m_currentCamera -= camerasBefore;

    auto removeDoomed = [doomed](auto* list) {
        // The predicate reads the mark from each object, which is why nothing may be freed until
        // all the lists have been filtered. remove_if keeps the order of the survivors.
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [doomed](const KObject3d* o) { return o->getWalkMark() == doomed; }),
                    list->end());
    };
    removeDoomed(&m_objects);
    for (KObject3d* object : order)
        m_members.erase(object);
    removeDoomed(&m_cameras);
    removeDoomed(&m_lights);
    removeDoomed(&m_entities);
    removeDoomed(&m_sounds);
    removeDoomed(&m_texts);
    // By now no list, set or parent link of the scene refers to these objects.
    for (KObject3d* object : order)
        delete object;
}

void KScene::clearObjects()
{
    // Runs first because it finds the ids to release through m_entities and their properties.
    clearPhysics();
    // Children first would not matter for the lists, but unlinking every object before freeing
    // any keeps each destructor from touching an object already freed.
    for (KObject3d* object : m_objects)
        object->unLink();
    for (KObject3d* object : m_objects)
        delete object;
    m_objects.clear();
    m_members.clear();
    m_cameras.clear();
    m_lights.clear();
    m_entities.clear();
    m_sounds.clear();
    m_texts.clear();
    m_physicsPoses.clear();
    // The first camera added afterwards becomes the current one.
    m_currentCamera = 0;
}

KObject3d* KScene::getObjectByIndex(unsigned int index) const { return atIndex(m_objects, index); }
KObject3d* KScene::getObjectByName(const char* name) const { return findByName(m_objects, name); }

// Membership and position in one call: with a null index it only tells whether the object belongs
// to the scene, without scanning the list. When it returns false, *index is left as it was.
bool KScene::getObjectIndex(const KObject3d* object, unsigned int* index) const
{
    if (!object || !m_members.count(object))
        return false;
    if (!index)
        return true;
    auto found = std::find(m_objects.begin(), m_objects.end(), object);
    if (found == m_objects.end())
        return false;
    *index = (unsigned int)(found - m_objects.begin());
    return true;
}

KOCamera* KScene::getCameraByIndex(unsigned int index) const { return atIndex(m_cameras, index); }
KOLight* KScene::getLightByIndex(unsigned int index) const { return atIndex(m_lights, index); }
KOEntity* KScene::getEntityByIndex(unsigned int index) const { return atIndex(m_entities, index); }
KOSound* KScene::getSoundByIndex(unsigned int index) const { return atIndex(m_sounds, index); }
KOText* KScene::getTextByIndex(unsigned int index) const { return atIndex(m_texts, index); }
KOCamera* KScene::getCameraByName(const char* name) const { return findByName(m_cameras, name); }
KOLight* KScene::getLightByName(const char* name) const { return findByName(m_lights, name); }
KOEntity* KScene::getEntityByName(const char* name) const { return findByName(m_entities, name); }
KOSound* KScene::getSoundByName(const char* name) const { return findByName(m_sounds, name); }
KOText* KScene::getTextByName(const char* name) const { return findByName(m_texts, name); }

KOCamera* KScene::getCurrentCamera() const
{
    if (m_cameras.empty())
        return nullptr;
    // An index past the end can remain after cameras were deleted; the first camera then stands
    // in, so the result is null only for a scene without cameras.
    return m_currentCamera < m_cameras.size() ? m_cameras[m_currentCamera] : m_cameras[0];
}

// A null camera or one of another scene is refused and the current camera stays as it was.
bool KScene::setCurrentCamera(const KOCamera* camera)
{
    auto found = std::find(m_cameras.begin(), m_cameras.end(), camera);
    if (!camera || found == m_cameras.end())
        return false;
    m_currentCamera = (unsigned int)(found - m_cameras.begin());
    return true;
}

// Matrices, drawing, objects' frame step

unsigned int KScene::nextWalkMarks()
{
    // Two marks per walk, shared by every scene: "in this scene, not visited" and "visited".
    // Marks left by older walks (on this or another scene's objects) never equal new ones until
    // the counter wraps, and then every object of this scene is reset first.
    static unsigned int counter = 0;
    // The first call returns 2, so that walk uses 2 and 3, the next one 4 and 5. Marks 0 and 1 are
    // never handed out.
    counter += 2;
    // Unsigned overflow brings the counter from its highest even value to 0, which this test
    // catches; numbering then restarts at 2 with the marks of this scene cleared.
    if (counter < 2)
    {
        counter = 2;
        for (KObject3d* object : m_objects)
            object->setWalkMark(0);
    }
    return counter;
}

// Brings the stored matrices up to date with parents always before children, whatever the order of
// the object list. Code that reads transformed positions or rotations, such as the physics steps,
// relies on this having run after the last change.
void KScene::updateObjectsMatrices()
{
    const unsigned int pending = nextWalkMarks();
    const unsigned int done = pending + 1;
    // Roots are updated at once; the linked objects wait for a second pass over them alone, so a
    // flat scene is walked once.
    std::vector<KObject3d*>& linked = m_walkLinked;
    // The two work vectors are members so that their capacity is reused from frame to frame.
    linked.clear();
    for (KObject3d* object : m_objects)
    {
        if (object->getParent())
        {
            object->setWalkMark(pending);
            linked.push_back(object);
        }
        else
        {
            object->updateMatrix();
            object->setWalkMark(done);
        }
    }

    // Each object's not yet updated ancestors of this scene are updated first, top down; every
    // object is updated once, so the pass is linear however deep the hierarchy. A parent that is
    // not in the scene is used as it is.
    std::vector<KObject3d*>& chain = m_walkStack;
    for (KObject3d* object : linked)
    {
        if (object->getWalkMark() != pending)
            continue;
        chain.clear();
        // Stops at the first ancestor that is already updated or lies outside the scene. For a
        // root A, its child B and B's child C, listed as C, B, A, the first pass updates A; C then
        // collects C and B, and B is skipped when its own turn comes.
        for (KObject3d* o = object; o && o->getWalkMark() == pending; o = o->getParent())
            chain.push_back(o);
        // The chain was collected from child to ancestor, so it is run backwards to have each
        // parent's matrix ready before its child uses it.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        {
            (*it)->updateMatrix();
            (*it)->setWalkMark(done);
        }
    }
    // Emptied so that no pointers to objects deleted later stay in the work vectors.
    chain.clear();
    linked.clear();
}

void KScene::draw(KOCamera* camera)
{
    KRenderer* renderer = KEngine::getInstance()->getRenderer();
    // Without a renderer or a camera nothing is drawn and no error is raised.
    if (renderer && camera)
        renderer->drawScene(this, camera);
}

void KScene::drawObjectsBehaviors()
{
    for (KObject3d* object : m_objects)
        if (object->isActive())
            object->drawBehaviors();
}

void KScene::updateObjects()
{
    // By index against the live count: behaviours may clone objects into the scene meanwhile.
    size_t count = m_objects.size();
    // Objects appended during the loop lie past count and get their first update next frame. The
    // second test ends the loop if the list has become shorter meanwhile.
    for (size_t i = 0; i < count && i < m_objects.size(); i++)
    {
        KObject3d* object = m_objects[i];
        if (object->isActive())
            object->update();
    }
}

// Physics

void KScene::deleteEntityPhysics(KOEntity* entity)
{
    // Releases an entity's own constraint, body and shapes, from user to used: the constraint
    // holds the body, the body uses the shape, and a multi shape refers to its child shapes.
    // Constraints that other entities tie to this one are not touched; the callers deal with
    // those.
    KPhysicsProperties* properties = entity->getPhysicsProperties();
    if (!properties)
        return;
    KPhysicsContext* physics = KEngine::getInstance()->getPhysicsContext();
    KPhysicsConstraint* constraint = properties->getConstraint();

    if (physics)
    {
        if (constraint && constraint->getConstraintId())
            physics->deleteConstraint(constraint->getConstraintIdPointer());
        if (properties->getCollisionObjectId())
            physics->deleteObject(properties->getCollisionObjectIdPointer());
        if (properties->getShapeId())
            physics->deleteShape(properties->getShapeIdPointer());
        auto children = m_childShapes.find(entity);
        if (children != m_childShapes.end())
        {
            for (unsigned int& id : children->second)
                physics->deleteShape(&id);
        }
    }
    // Done outside the context check, like the zeroing below, so the bookkeeping is reset even
    // when there is no physics context.
    m_childShapes.erase(entity);
    if (constraint)
        constraint->setConstraintId(0);
    properties->setCollisionObjectId(0);
    properties->setShapeId(0);
}

// Removes the constraints of other entities that name this one as parent, needed before its body
// goes away. The parent is resolved by name as in prepareConstraints, so both pick the same object
// when names repeat.
void KScene::deleteConstraintsOnParent(KOEntity* parent)
{
    KPhysicsContext* physics = KEngine::getInstance()->getPhysicsContext();
    for (KOEntity* entity : m_entities)
    {
        KPhysicsProperties* properties = entity->getPhysicsProperties();
        KPhysicsConstraint* constraint = properties ? properties->getConstraint() : nullptr;
        if (entity == parent || !constraint || !constraint->getConstraintId())
            continue;
        if (getObjectByName(constraint->getParentName()) != parent)
            continue;
        if (physics)
            physics->deleteConstraint(constraint->getConstraintIdPointer());
        constraint->setConstraintId(0);
    }
}

// Builds the shape chosen in the entity's properties and stores its id there; parts of a multi
// shape are remembered in m_childShapes. The old shape is deleted first, so no body may still be
// using it: prepareCollisionObject deletes the body before calling this. Returns false when no
// shape results, for example for an entity without a mesh when a mesh shape is asked for.
bool KScene::prepareCollisionShape(KOEntity* entity)
{
    KPhysicsContext* physics = KEngine::getInstance()->getPhysicsContext();
    KPhysicsProperties* properties = entity ? entity->getPhysicsProperties() : nullptr;
    if (!physics || !properties)
        return false;

    if (properties->getShapeId())
        physics->deleteShape(properties->getShapeIdPointer());
    // The child shapes go after the multi shape that refers to them.
    auto oldChildren = m_childShapes.find(entity);
    if (oldChildren != m_childShapes.end())
    {
        for (unsigned int& id : oldChildren->second)
            physics->deleteShape(&id);
        m_childShapes.erase(oldChildren);
    }

    // Shapes are built in world units: the box is scaled by the entity's world scale, and mesh
    // shapes take that scale as their local scaling.
    KVector3 scale = entity->getTransformedScale();
    const KBox3d* box = entity->getBoundingBox();
    KVector3 size = (box->max - box->min) * scale;
    // A box whose max lies below its min would give negative extents; these become 0.
    size = KVector3(std::max(size.x, 0.0f), std::max(size.y, 0.0f), std::max(size.z, 0.0f));
    KVector3 center = box->getCenter() * scale;
    // Shapes that stand along Z take the wider of the two horizontal extents, so a footprint of 2
    // by 4 gives a radius of 2.
    float radiusXY = std::max(size.x, size.y) * 0.5f;

    // Cones, capsules and cylinders stand along the shape's Y axis; a quarter turn about X stands
    // them along the engine's up axis Z.
    KQuaternion standUp;
    standUp.setFromAngles(90.0f, 0.0f, 0.0f);
    KQuaternion noRotation;

    unsigned int shape = 0;
    KQuaternion childRotation;
    bool primitive = true;
    switch (properties->getCollisionShape())
    {
    case K_COLLISION_SHAPE_BOX:
        // The box shape is given half extents, measured from its centre.
        physics->createBoxShape(&shape, size * 0.5f);
        break;
    case K_COLLISION_SHAPE_SPHERE:
        // Half the largest extent: a box of 2 by 4 by 6 gives a radius of 3.
        physics->createSphereShape(&shape, std::max(std::max(size.x, size.y), size.z) * 0.5f);
        break;
    case K_COLLISION_SHAPE_CONE:
        physics->createConeShape(&shape, radiusXY, size.z);
        childRotation = standUp;
        break;
    case K_COLLISION_SHAPE_CAPSULE:
        // The capsule's height is the distance between its two sphere centres.
        physics->createCapsuleShape(&shape, radiusXY, std::max(size.z - 2.0f * radiusXY, 0.0f));
        // The two end caps add one radius each. A size of 2 by 2 by 6 gives radius 1 and height 4,
        // in total 6 again; when the box is lower than it is wide, the height is 0 and a sphere
        // remains.
        childRotation = standUp;
        break;
    case K_COLLISION_SHAPE_CYLINDER:
        physics->createCylinderShape(&shape, radiusXY, size.z);
        childRotation = standUp;
        break;
    case K_COLLISION_SHAPE_CONVEX_HULL:
    case K_COLLISION_SHAPE_TRIANGLE_MESH:
        primitive = false;
        break;
    default:
        return false;
    }

    if (primitive)
    {
        if (!shape)
            return false;
        // The offset matters for entities whose origin is not in the middle of their box. With a
        // box from 0 to 2 in Z and a scale of 3, the shape is 6 high and its centre lies 3 above
        // the origin.
        bool centered = std::fabs(center.x) < 1e-6f && std::fabs(center.y) < 1e-6f && std::fabs(center.z) < 1e-6f;
        // Only an unshifted, unrotated shape can serve directly. Cones, capsules and cylinders
        // carry the quarter turn, so they go through a multi shape even when centred.
        if (centered && childRotation == noRotation)
        {
            properties->setShapeId(shape);
            return true;
        }
        unsigned int multi = 0;
        physics->createMultiShape(&multi);
        if (!multi)
        {
            // The shape has not been recorded anywhere yet, so it must be deleted here or its id
            // would be lost.
            physics->deleteShape(&shape);
            return false;
        }
        physics->addChildShape(multi, shape, center, childRotation);
        properties->setShapeId(multi);
        // The properties hold just the multi shape's id; this entry is how the child is found
        // again for deletion.
        m_childShapes[entity].push_back(shape);
        return true;
    }

    KMesh* mesh = entity->getMesh();
    if (!mesh)
        return false;

    if (properties->getCollisionShape() == K_COLLISION_SHAPE_CONVEX_HULL)
    {
        // The vertices of all submeshes are merged into a single hull. This array ends with the
        // block, so the context must be done with it when the create call returns, unlike the
        // arrays of the triangle mesh below.
        std::vector<KVector3> points;
        for (unsigned int i = 0; i < mesh->getSubMeshsNumber(); i++)
        {
            KSubMesh* subMesh = mesh->getSubMesh(i);
            const KVector3* vertices = subMesh->getVertices();
            if (vertices)
                points.insert(points.end(), vertices, vertices + subMesh->getVerticesSize());
        }
        if (points.empty())
            return false;
        physics->createConvexHullShape(&shape, points.data(), (unsigned int)points.size(), scale);
        if (!shape)
            return false;
        properties->setShapeId(shape);
        return true;
    }

    // Triangle mesh: the context keeps pointers into the submeshes' arrays, which the level's
    // mesh reference keeps alive while the scene runs.
    std::vector<unsigned int> parts;
    for (unsigned int i = 0; i < mesh->getSubMeshsNumber(); i++)
    {
        KSubMesh* subMesh = mesh->getSubMesh(i);
        // Fewer than three indices cannot form a triangle; such submeshes are left out without
        // failing the whole mesh.
        if (!subMesh->getVertices() || !subMesh->getIndices() || subMesh->getIndicesSize() < 3)
            continue;
        unsigned int part = 0;
        physics->createTriangleMeshShape(&part, subMesh->getVertices(), subMesh->getVerticesSize(),
                                         subMesh->getIndices(), subMesh->getIndicesSize(),
                                         subMesh->getIndicesType(), scale);
        if (part)
            parts.push_back(part);
    }
    if (parts.empty())
        return false;
    // A single part needs no multi shape and becomes the entity's shape itself, with no entry in
    // m_childShapes.
    if (parts.size() == 1)
    {
        properties->setShapeId(parts[0]);
        return true;
    }
    unsigned int multi = 0;
    physics->createMultiShape(&multi);
    if (!multi)
    {
        for (unsigned int& id : parts)
            physics->deleteShape(&id);
        return false;
    }
    // Parts sit at the origin unrotated: their vertices are already in the entity's space and each
    // part was created with the scale.
    for (unsigned int part : parts)
        physics->addChildShape(multi, part, KVector3(), noRotation);
    properties->setShapeId(multi);
    m_childShapes[entity] = parts;
    return true;
}

// Creates or replaces the entity's body or ghost at its current world pose, so the matrices must
// be up to date. Constraints removed along with an old body are not rebuilt here; that takes a
// call to prepareConstraints for each entity concerned, once both bodies exist.
bool KScene::prepareCollisionObject(KOEntity* entity)
{
    KPhysicsContext* physics = KEngine::getInstance()->getPhysicsContext();
    KPhysicsProperties* properties = entity ? entity->getPhysicsProperties() : nullptr;
    if (!physics || !properties)
        return false;

    // The old object goes with every constraint that holds it.
    if (properties->getCollisionObjectId())
    {
        deleteConstraintsOnParent(entity);
        KPhysicsConstraint* constraint = properties->getConstraint();
        if (constraint && constraint->getConstraintId())
            physics->deleteConstraint(constraint->getConstraintIdPointer());
        physics->deleteObject(properties->getCollisionObjectIdPointer());
    }

    // Comes after the old body is deleted, since this call deletes the shape that body was using.
    if (!prepareCollisionShape(entity))
        return false;

    KVector3 position = entity->getTransformedPosition();
    KQuaternion rotation = getWorldRotation(entity);
    unsigned int object = 0;
    if (properties->isGhost())
        physics->createGhost(&object, properties->getShapeId(), position, rotation);
    else
        physics->createRigidBody(&object, properties->getShapeId(), position, rotation, properties->getMass());
    if (!object)
        return false;
    properties->setCollisionObjectId(object);

    physics->setObjectRestitution(object, properties->getRestitution());
    physics->setObjectFriction(object, properties->getFriction());
    physics->setObjectLinearFactor(object, properties->getLinearFactor());
    physics->setObjectAngularFactor(object, properties->getAngularFactor());
    physics->setObjectDamping(object, properties->getLinearDamping(), properties->getAngularDamping());
    if (!entity->isActive())
        physics->deactivateObject(object);

    // Records the pose the body was created with, so the next syncPhysicsBefore does not take it
    // for a move. An entry here also tells update() that there are bodies to sync.
    m_physicsPoses[entity] = PhysicsPose{position, rotation};
    return true;
}

// Ties the entity to the parent entity named in its constraint. Both need a collision object
// already; if the parent is absent, is the entity itself or is not an entity, or if either body is
// missing, it returns false and creates nothing.
bool KScene::prepareConstraints(KOEntity* entity)
{
    KPhysicsContext* physics = KEngine::getInstance()->getPhysicsContext();
    KPhysicsProperties* properties = entity ? entity->getPhysicsProperties() : nullptr;
    KPhysicsConstraint* constraint = properties ? properties->getConstraint() : nullptr;
    if (!physics || !constraint)
        return false;

    if (constraint->getConstraintId())
        physics->deleteConstraint(constraint->getConstraintIdPointer());

    // The search covers objects of every type and takes the first match, so a light that has the
    // same name and was added earlier makes this fail at the type test.
    KObject3d* parentObject = getObjectByName(constraint->getParentName());
    if (!parentObject || parentObject == entity || parentObject->getType() != K_OBJECT3D_ENTITY)
        return false;
    KPhysicsProperties* parentProperties = static_cast<KOEntity*>(parentObject)->getPhysicsProperties();
    if (!parentProperties || !parentProperties->getCollisionObjectId() || !properties->getCollisionObjectId())
        return false;

    unsigned int id = 0;
    physics->createConstraint(&id, parentProperties->getCollisionObjectId(), properties->getCollisionObjectId(),
                              constraint->getPivot(), constraint->isParentCollisionDisabled());
    if (!id)
        return false;
    constraint->setConstraintId(id);
    // The limits are set through the new id, so they can only follow a successful creation.
    physics->setLinearLimit(id, constraint->getLowerLinearLimit(), constraint->getUpperLinearLimit());
    physics->setAngularLimit(id, constraint->getLowerAngularLimit(), constraint->getUpperAngularLimit());
    return true;
}

void KScene::preparePhysics()
{
    KPhysicsContext* physics = KEngine::getInstance()->getPhysicsContext();
    if (!physics)
        return;
    // Releases what an earlier run left before the world is set up again.
    clearPhysics();

    // World bounds: every entity's box in world space.
    bool any = false;
    // With no entities the world spans -1 to 1 on each axis; otherwise the first corner replaces
    // these values, so they do not widen the real bounds.
    KVector3 worldMin(-1.0f), worldMax(1.0f);
    for (KOEntity* entity : m_entities)
    {
        KVector3 corners[8];
        // All eight corners are transformed, because under rotation the box's min and max corners
        // alone no longer give the extremes.
        entity->getBoundingBox()->getCorners(corners);
        for (const KVector3& corner : corners)
        {
            KVector3 point = entity->getTransformedVector(corner);
            if (!any)
            {
                worldMin = worldMax = point;
                any = true;
            }
            worldMin = KVector3(std::min(worldMin.x, point.x), std::min(worldMin.y, point.y), std::min(worldMin.z, point.z));
            worldMax = KVector3(std::max(worldMax.x, point.x), std::max(worldMax.y, point.y), std::max(worldMax.z, point.z));
        }
    }

    // The world and its gravity are set before any body is added to it.
    physics->initWorld(worldMin, worldMax);
    physics->setWorldGravity(m_gravity);
    for (KOEntity* entity : m_entities)
        if (entity->getPhysicsProperties())
            prepareCollisionObject(entity);
    // A separate pass, since a constraint needs the bodies of both entities and its parent may
    // come later in the list.
    for (KOEntity* entity : m_entities)
        if (entity->getPhysicsProperties() && entity->getPhysicsProperties()->getConstraint())
            prepareConstraints(entity);
}

// Removes every constraint in a first pass and bodies and shapes in a second. A constraint joins
// the bodies of two entities, so going entity by entity could delete a body that a later entity's
// constraint still holds.
void KScene::clearPhysics()
{
    for (KOEntity* entity : m_entities)
    {
        KPhysicsProperties* properties = entity->getPhysicsProperties();
        KPhysicsConstraint* constraint = properties ? properties->getConstraint() : nullptr;
        KPhysicsContext* physics = KEngine::getInstance()->getPhysicsContext();
        if (constraint && constraint->getConstraintId())
        {
            if (physics)
                physics->deleteConstraint(constraint->getConstraintIdPointer());
            constraint->setConstraintId(0);
        }
    }
    // The constraint ids are 0 by now, so this deletes just bodies and shapes.
    for (KOEntity* entity : m_entities)
        deleteEntityPhysics(entity);
    m_childShapes.clear();
    m_physicsPoses.clear();
}

// Carries entity poses to the bodies before the simulation step. It reads the stored matrices, so
// updateObjectsMatrices must have run, and it uses the physics context without a null check, which
// update() makes.
void KScene::syncPhysicsBefore()
{
    KPhysicsContext* physics = KEngine::getInstance()->getPhysicsContext();
    for (KOEntity* entity : m_entities)
    {
        KPhysicsProperties* properties = entity->getPhysicsProperties();
        if (!properties || !properties->getCollisionObjectId() || !entity->isActive())
            continue;
        KVector3 position = entity->getTransformedPosition();
        KQuaternion rotation = getWorldRotation(entity);
        auto pose = m_physicsPoses.find(entity);
        // Ghosts follow their entity; other bodies are placed only when game code moved them.
        bool moved = pose == m_physicsPoses.end() ||
                     !samePose(position, rotation, pose->second.position, pose->second.rotation);
        if (properties->isGhost() || moved)
        {
            physics->setObjectTransform(properties->getCollisionObjectId(), position, rotation);
            // The stored pose becomes the reference for the next comparison, so one move by game
            // code places the body once.
            m_physicsPoses[entity] = PhysicsPose{position, rotation};
        }
    }
}

// Copies the simulated pose of moving bodies back to their entities. Ghosts and bodies with a mass
// of 0 or less are left out, as their entities are not driven by the simulation.
void KScene::syncPhysicsAfter()
{
    KPhysicsContext* physics = KEngine::getInstance()->getPhysicsContext();
    for (KOEntity* entity : m_entities)
    {
        KPhysicsProperties* properties = entity->getPhysicsProperties();
        if (!properties || !properties->getCollisionObjectId() || !entity->isActive() ||
            properties->isGhost() || properties->getMass() <= 0.0f)
            continue;

        KVector3 position;
        KQuaternion rotation;
        physics->getObjectTransform(properties->getCollisionObjectId(), &position, &rotation);
        if (KObject3d* parent = entity->getParent())
        {
            // Back into the parent's frame.
            position = parent->getInversePosition(position);
            // World rotation is parent times local, so local is the parent's inverse times world:
            // with the parent turned 90 degrees about Z and the body 120, the entity gets 30.
            rotation = getWorldRotation(parent).getInverse() * rotation;
        }
        entity->setPosition(position);
        entity->setRotation(rotation);
        entity->updateMatrix();
        // Stores the pose as read back from the entity, not the one the simulation returned. The
        // next syncPhysicsBefore reads it the same way, so conversion rounding does not pass for a
        // move.
        m_physicsPoses[entity] = PhysicsPose{entity->getTransformedPosition(), getWorldRotation(entity)};
    }
}

// Game time

void KScene::begin()
{
    if (m_isRunning)
        return;
    KEngine* engine = KEngine::getInstance();
    // Set before the script runs, so a setGravity call made from it reaches the physics world at
    // once.
    m_isRunning = true;
    m_isUpdating = false;
    m_currentFrame = 0;

    // Bodies and world bounds are taken from the stored matrices, so these must be current first.
    updateObjectsMatrices();
    preparePhysics();

    if (KScriptContext* script = engine->getScriptContext())
    {
        std::string filename = engine->getFullFilename(getScriptFilename());
        // Runs once the bodies exist. A null filename is passed when the scene has no script to
        // load.
        script->runScript(filename.empty() ? nullptr : filename.c_str());
    }

    for (KOSound* sound : m_sounds)
        if (sound->isActive() && sound->getSoundRef())
            sound->play();
}

// Advances the scene by one frame. The m_isUpdating flag turns a nested call, for example from a
// script or behaviour, into a no-op.
void KScene::update()
{
    if (!m_isRunning || m_isUpdating)
        return;
    KEngine* engine = KEngine::getInstance();
    m_isUpdating = true;

    if (KScriptContext* script = engine->getScriptContext())
        script->callFunction("onSceneUpdate");

    updateObjects();

    if (KPhysicsContext* physics = engine->getPhysicsContext())
    {
        // What game code moved this frame must be in the matrices the bodies are placed from;
        // without any collision object there is nothing to place or read back.
        bool bodies = !m_physicsPoses.empty();
        if (bodies)
        {
            updateObjectsMatrices();
            syncPhysicsBefore();
        }
        // Steps the simulation even when there are no bodies; only the syncing around it is
        // skipped.
        physics->updateSimulation();
        if (bodies)
            syncPhysicsAfter();
    }

    // Needed again after the simulation: children of moved bodies still have matrices from before
    // the step, and without physics this is the frame's only matrix pass.
    updateObjectsMatrices();
    m_currentFrame++;
    // Cleared before the scene request below, so the frame counts as finished when the level acts
    // on it.
    m_isUpdating = false;

    // A scene change asked for during the frame (by the scene script or a behaviour) happens now
    // that no script of this scene is running any more.
    if (KLevel* level = engine->getLevel())
        if (level->getCurrentScene() == this)
            level->updateSceneRequest();
}

// Undoes begin() and does nothing when the scene is not running, so the destructor can call it in
// any state. Objects stay in the scene, and begin() can start it again.
void KScene::end()
{
    if (!m_isRunning)
        return;
    KEngine* engine = KEngine::getInstance();
    // Every sound is stopped, not just those started by begin(), since game code may have played
    // others.
    for (KOSound* sound : m_sounds)
        sound->stop();
    clearPhysics();
    if (KScriptContext* script = engine->getScriptContext())
        script->runScript(nullptr);
    m_isRunning = false;
    m_isUpdating = false;
}
