/*
 * Simulates rigid bodies with Bullet and lets callers reach shapes, bodies and joints by integer
 * id alone. A caller starts the world, makes a shape, makes a body from it, joins bodies if
 * needed, then alternates updates with reads of poses and contacts. An id is looked up as an index
 * in the matching list, and a failed lookup ends the call quietly. Bodies keep pointers to shapes
 * and joints keep references to bodies, so teardown runs joints, bodies, shapes, and last the
 * world with its helpers.
 */
#include "KBulletContext.h"

#include "KQuaternion.h"
#include "KVector3.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>

namespace {

// Simulated seconds per update. It is fixed, not measured, so apparent speed depends on how often
// the caller updates. The 6 in updateSimulation is its inverse, so change both together.
const float kStepTime = 0.16666667f;
// Must stay above zero: Bullet flags a body of mass 0 as static.
const float kGhostMass = 1e-7f;
const float kSleepingThreshold = 0.2f;
// Pi / 180: a limit of 90 degrees reaches Bullet as about 1.5708 radians.
const btScalar kDegreesToRadians = btScalar(0.017453292519943295);

btVector3 toBullet(const KVector3& v)
{
    return btVector3(v.x, v.y, v.z);
}

KVector3 toEngine(const btVector3& v)
{
    return KVector3(v.x(), v.y(), v.z());
}

btQuaternion toBullet(const KQuaternion& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}

// Maps a local point p to rotation * p + position, without scale; createConstraint relies on this
// to place its pivot.
btTransform makeTransform(const KVector3& position, const KQuaternion& rotation)
{
    btTransform transform;
    transform.setIdentity();
    transform.setOrigin(toBullet(position));
    transform.setRotation(toBullet(rotation));
    return transform;
}

// The engine's Y and Z limits swap (and Y changes sign) because the joint frames are turned
// 90 degrees about X.
void swapLimits(const KVector3& lower, const KVector3& upper, btScalar scale, btVector3* swappedLower,
                btVector3* swappedUpper)
{
    *swappedLower = btVector3(lower.x, lower.z, -upper.y) * scale;
    *swappedUpper = btVector3(upper.x, upper.z, -lower.y) * scale;
}

} // namespace

KBulletContext::~KBulletContext()
{
    // Without a world the lists are empty and the pointers null, so this then does nothing.
    destroyWorld();
}

// Lets callers of the create operations pass a null id pointer; whatever was created still exists
// and lives until destroyWorld.
void KBulletContext::writeId(unsigned int* id, unsigned int value)
{
    if (id)
        *id = value;
}

// A non-null result also proves that the world exists, because objects are created only with a
// world and destroyWorld empties the list before returning. Callers therefore use m_world and
// m_dispatcher after this check without testing them.
btCollisionObject* KBulletContext::getBulletObject(unsigned int objectId) const
{
    if (objectId == 0 || objectId >= m_objects.size())
        return nullptr;
    return m_objects[objectId];
}

btCollisionShape* KBulletContext::getBulletShape(unsigned int shapeId) const
{
    if (shapeId == 0 || shapeId >= m_shapes.size())
        return nullptr;
    return m_shapes[shapeId].shape;
}

btTypedConstraint* KBulletContext::getBulletConstraint(unsigned int constraintId) const
{
    if (constraintId == 0 || constraintId >= m_constraints.size())
        return nullptr;
    return m_constraints[constraintId];
}

btRigidBody* KBulletContext::getRigidBody(unsigned int objectId) const
{
    btCollisionObject* object = getBulletObject(objectId);
    return object ? btRigidBody::upcast(object) : nullptr;
}

// m_userRecords runs parallel to m_objects, so one id indexes both; any code that grows one list
// must grow the other.
KBulletContext::UserRecord* KBulletContext::getRecord(unsigned int objectId) const
{
    if (!getBulletObject(objectId))
        return nullptr;
    return m_userRecords[objectId];
}

// Takes ownership of both pointers, which deleteShape later frees. The id is the index of the new
// last entry: with only the empty entry 0 present, the first shape gets id 1.
unsigned int KBulletContext::addShape(btCollisionShape* shape, btStridingMeshInterface* mesh)
{
    m_shapes.push_back(ShapeEntry{shape, mesh});
    return (unsigned int)(m_shapes.size() - 1);
}

// World

void KBulletContext::initWorld(const KVector3& worldMin, const KVector3& worldMax)
{
    // Starting again discards the previous world, so ids handed out earlier must not be used
    // afterwards: the new world counts from 1 again and they could name other entries.
    destroyWorld();

    m_shapes.push_back(ShapeEntry{nullptr, nullptr});
    m_objects.push_back(nullptr);
    m_userRecords.push_back(nullptr);
    m_constraints.push_back(nullptr);

    // The dispatcher needs the configuration, and the world needs all four helpers. The world does
    // not own them, so destroyWorld deletes them itself.
    m_configuration = new btDefaultCollisionConfiguration();
    m_dispatcher = new btCollisionDispatcher(m_configuration);
    m_broadphase = new btDbvtBroadphase();
    m_solver = new btSequentialImpulseConstraintSolver();
    m_world = new btDiscreteDynamicsWorld(m_dispatcher, m_broadphase, m_solver, m_configuration);
    // Down is negative Z until setWorldGravity says otherwise.
    m_world->setGravity(btVector3(0, 0, -10));
}

void KBulletContext::destroyWorld()
{
    for (unsigned int i = 1; i < m_constraints.size(); i++)
    {
        // The delete methods write 0 through the pointer they get, so they receive a copy; passing
        // the loop counter itself would reset it.
        unsigned int id = i;
        deleteConstraint(&id);
    }
    for (unsigned int i = 1; i < m_objects.size(); i++)
    {
        unsigned int id = i;
        deleteObject(&id);
    }
    for (unsigned int i = 1; i < m_shapes.size(); i++)
    {
        unsigned int id = i;
        deleteShape(&id);
    }
    for (UserRecord* record : m_userRecords)
        delete record;
    m_userRecords.clear();
    m_shapes.clear();
    m_objects.clear();
    m_constraints.clear();

    // The world goes first because its destructor still uses the broadphase and dispatcher.
    // Setting the pointers to null afterwards lets this method run twice and keeps the m_world
    // tests elsewhere valid.
    delete m_world;
    delete m_solver;
    delete m_broadphase;
    delete m_dispatcher;
    delete m_configuration;
    m_world = nullptr;
    m_solver = nullptr;
    m_broadphase = nullptr;
    m_dispatcher = nullptr;
    m_configuration = nullptr;
}

void KBulletContext::setSimulationQuality(int quality)
{
    // Stored as given and limited only when used. It belongs to the context, not the world, so it
    // survives initWorld.
    m_quality = quality;
}

void KBulletContext::updateSimulation()
{
    if (!m_world)
        return;
    // A quality of 0 would make the sub-step length 1 / 0.
    int quality = std::max(m_quality, 1);
    // The sub-steps add up to the whole step: quality 4 gives 4 steps of 1/24 s and quality 10
    // gives 10 of 1/60 s, both 1/6 s. Higher quality costs more work but does not speed up motion.
    m_world->stepSimulation(kStepTime, quality, btScalar(1.0) / (6 * quality));
}

void KBulletContext::setWorldGravity(const KVector3& gravity)
{
    if (m_world)
        m_world->setGravity(toBullet(gravity));
}

// Objects

void KBulletContext::createGhost(unsigned int* objectId, unsigned int shapeId, const KVector3& position,
                                 const KQuaternion& rotation)
{
    unsigned int id = 0;
    // The body joins the world before it is flagged kinematic, so Bullet files it in the filter
    // group of moving bodies. Flagged earlier, it would land in the static group, which is not
    // tested against static bodies. If creation fails, id stays 0 and the flags are skipped.
    createRigidBody(&id, shapeId, position, rotation, kGhostMass);
    if (btCollisionObject* object = getBulletObject(id))
        object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    writeId(objectId, id);
}

void KBulletContext::createRigidBody(unsigned int* objectId, unsigned int shapeId, const KVector3& position,
                                     const KQuaternion& rotation, float mass)
{
    btCollisionShape* shape = getBulletShape(shapeId);
    if (!m_world || !shape)
    {
        writeId(objectId, 0);
        return;
    }

    // The id is the index that push_back fills below, so nothing may be added to m_objects in
    // between.
    unsigned int id = (unsigned int)m_objects.size();
    // Zero inertia is right for a static body; only a body with mass asks its shape for the real
    // value.
    btVector3 inertia(0, 0, 0);
    if (mass > 0)
        shape->calculateLocalInertia(mass, inertia);

    // Holds the pose that getObjectTransform reads. Bullet does not delete it with the body, so
    // deleteObject does.
    btDefaultMotionState* motionState = new btDefaultMotionState(makeTransform(position, rotation));
    btRigidBody::btRigidBodyConstructionInfo info(mass, motionState, shape, inertia);
    btRigidBody* body = new btRigidBody(info);
    // Linear and angular speed below which a body may fall asleep. Bullet's defaults are 0.8 and
    // 1.0, so slow bodies stay simulated longer here.
    body->setSleepingThresholds(kSleepingThreshold, kSleepingThreshold);
    m_world->addRigidBody(body);

    // The id must remain the first field of the record, because getObjectIdOf reads it through an
    // untyped pointer.
    UserRecord* record = new UserRecord{id, 0};
    body->setUserPointer(record);
    m_userRecords.push_back(record);
    m_objects.push_back(body);
    writeId(objectId, id);
}

// Brings a body back at rest: besides waking it, this drops its pending forces and both
// velocities, even if it never left the world. The unforced wake leaves static and kinematic
// bodies as they are.
void KBulletContext::activateObject(unsigned int objectId)
{
    btRigidBody* body = getRigidBody(objectId);
    if (!body)
        return;
    if (!body->isInWorld())
        m_world->addRigidBody(body);
    body->activate(false);
    clearObjectForces(objectId);
}

// Takes the object out of simulation and queries but keeps its id, record and list entry, so
// activateObject can add it again.
void KBulletContext::deactivateObject(unsigned int objectId)
{
    btCollisionObject* object = getBulletObject(objectId);
    if (!object)
        return;
    if (btRigidBody* body = btRigidBody::upcast(object))
        m_world->removeRigidBody(body);
    else
        m_world->removeCollisionObject(object);
}

// Sets the caller's id to 0 on success; an id that names nothing is left unchanged.
void KBulletContext::deleteObject(unsigned int* objectId)
{
    if (!objectId)
        return;
    btCollisionObject* object = getBulletObject(*objectId);
    if (!object)
        return;

    // A constraint keeps references to both of its bodies, so it goes first.
    for (unsigned int i = 1; i < m_constraints.size(); i++)
    {
        btTypedConstraint* constraint = m_constraints[i];
        if (constraint && (&constraint->getRigidBodyA() == object || &constraint->getRigidBodyB() == object))
        {
            unsigned int constraintId = i;
            deleteConstraint(&constraintId);
        }
    }

    if (btRigidBody* body = btRigidBody::upcast(object))
    {
        delete body->getMotionState();
        m_world->removeRigidBody(body);
    }
    else
    {
        m_world->removeCollisionObject(object);
    }
    // Deleted only after its removal above, since the world would otherwise keep a dangling
    // pointer. The list entries are emptied, not erased, because erasing would shift every later
    // id.
    delete object;
    delete m_userRecords[*objectId];
    m_userRecords[*objectId] = nullptr;
    m_objects[*objectId] = nullptr;
    *objectId = 0;
}

void KBulletContext::enableObjectKinematic(unsigned int objectId)
{
    if (btCollisionObject* object = getBulletObject(objectId))
        object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
}

void KBulletContext::noObjectOperation(unsigned int objectId)
{
}

void KBulletContext::setObjectShape(unsigned int objectId, unsigned int shapeId)
{
    btCollisionObject* object = getBulletObject(objectId);
    btCollisionShape* shape = getBulletShape(shapeId);
    if (!object || !shape)
        return;
    object->setCollisionShape(shape);
    // Refreshes the broadphase box at once, so a ray test before the next update already finds the
    // new shape. A body outside the world has no handle; its box is computed when it is added
    // again.
    if (object->getBroadphaseHandle())
        m_world->updateSingleAabb(object);
}

void KBulletContext::setObjectMass(unsigned int objectId, float mass)
{
    btRigidBody* body = getRigidBody(objectId);
    if (!body)
        return;

    // The world files static bodies apart (filter group, no gravity, not integrated), so a body
    // whose kind changes is taken out and added again as its new kind.
    bool wasStatic = body->isStaticObject();
    // Compares the kind before and after, so it must run before setMassProps changes the static
    // flag. Going from mass 0 to 5 gives true != false and registers again; going from 5 to 8
    // gives false != false and leaves the body in place.
    bool reRegister = body->isInWorld() && wasStatic != (mass == 0);
    if (reRegister)
        m_world->removeRigidBody(body);
    body->setMassProps(mass, btVector3(0, 0, 0));
    body->updateInertiaTensor();
    if (reRegister)
    {
        // Comes after setMassProps because addRigidBody picks the filter group from the body's new
        // kind.
        m_world->addRigidBody(body);
        body->activate(true);
    }
}

void KBulletContext::setObjectRestitution(unsigned int objectId, float restitution)
{
    if (btCollisionObject* object = getBulletObject(objectId))
        object->setRestitution(restitution);
}

void KBulletContext::setObjectFriction(unsigned int objectId, float friction)
{
    if (btCollisionObject* object = getBulletObject(objectId))
        object->setFriction(friction);
}

// Bullet multiplies forces and impulses by this per axis, so 0 on an axis blocks pushes along it
// and 1 leaves them whole.
void KBulletContext::setObjectLinearFactor(unsigned int objectId, const KVector3& linearFactor)
{
    if (btRigidBody* body = getRigidBody(objectId))
        body->setLinearFactor(toBullet(linearFactor));
}

// One factor serves all three axes; 0 keeps forces and impulses from turning the body.
void KBulletContext::setObjectAngularFactor(unsigned int objectId, float angularFactor)
{
    if (btRigidBody* body = getRigidBody(objectId))
        body->setAngularFactor(angularFactor);
}

void KBulletContext::setObjectDamping(unsigned int objectId, float linearDamping, float angularDamping)
{
    if (btRigidBody* body = getRigidBody(objectId))
        body->setDamping(linearDamping, angularDamping);
}

void KBulletContext::setObjectTransform(unsigned int objectId, const KVector3& position, const KQuaternion& rotation)
{
    btCollisionObject* object = getBulletObject(objectId);
    if (!object)
        return;

    btTransform transform = makeTransform(position, rotation);
    btRigidBody* body = btRigidBody::upcast(object);
    if (body && body->getMotionState())
    {
        // Drops the contacts cached for the old place, so the contact queries do not report them
        // before the next update.
        if (body->isKinematicObject() && body->getBroadphaseHandle())
            m_broadphase->getOverlappingPairCache()->cleanProxyFromPairs(body->getBroadphaseHandle(), m_dispatcher);
        if (!body->isStaticObject())
            body->activate(true);
        // Both copies of the pose are needed. getObjectTransform reads the motion state, and
        // Bullet takes a kinematic body's pose from it on each step, while other bodies are
        // simulated from the transform in the body itself.
        body->getMotionState()->setWorldTransform(transform);
        body->setCenterOfMassTransform(transform);
    }
    else if (btGhostObject::upcast(object))
    {
        if (object->getBroadphaseHandle())
            m_broadphase->getOverlappingPairCache()->cleanProxyFromPairs(object->getBroadphaseHandle(), m_dispatcher);
        object->setWorldTransform(transform);
        object->activate(true);
    }
}

// Reads the motion state, which Bullet updates for awake moving bodies during a step, so the pose
// is that of the last update or the last setObjectTransform. Either output may be null.
void KBulletContext::getObjectTransform(unsigned int objectId, KVector3* position, KQuaternion* rotation) const
{
    btRigidBody* body = getRigidBody(objectId);
    if (!body || !body->getMotionState())
        return;
    btTransform transform;
    body->getMotionState()->getWorldTransform(transform);
    if (position)
        *position = toEngine(transform.getOrigin());
    if (rotation)
    {
        btQuaternion q = transform.getRotation();
        *rotation = KQuaternion(q.x(), q.y(), q.z(), q.w());
    }
}

void KBulletContext::setObjectUserData(unsigned int objectId, unsigned int data)
{
    if (UserRecord* record = getRecord(objectId))
        record->userData = data;
}

// 0 means either no such object or a value never set; callers that must tell these apart should
// store non-zero values.
unsigned int KBulletContext::getObjectUserData(unsigned int objectId) const
{
    UserRecord* record = getRecord(objectId);
    return record ? record->userData : 0;
}

void KBulletContext::addObjectCentralForce(unsigned int objectId, const KVector3& force)
{
    if (btRigidBody* body = getRigidBody(objectId))
    {
        // Woken first because Bullet does not move sleeping bodies. Forces add up until the next
        // updateSimulation, which applies them over its sub-steps and then clears them, so a
        // lasting push must be added before every update.
        body->activate();
        body->applyCentralForce(toBullet(force));
    }
}

void KBulletContext::getObjectCentralForce(unsigned int objectId, KVector3* force) const
{
    btRigidBody* body = getRigidBody(objectId);
    // The sum added since the last update; it reads zero right after one.
    if (body && force)
        *force = toEngine(body->getTotalForce());
}

void KBulletContext::addObjectTorque(unsigned int objectId, const KVector3& torque)
{
    if (btRigidBody* body = getRigidBody(objectId))
    {
        body->activate();
        body->applyTorque(toBullet(torque));
    }
}

void KBulletContext::getObjectTorque(unsigned int objectId, KVector3* torque) const
{
    btRigidBody* body = getRigidBody(objectId);
    if (body && torque)
        *torque = toEngine(body->getTotalTorque());
}

// Stops the body completely: the velocities go to zero along with the accumulated force and
// torque.
void KBulletContext::clearObjectForces(unsigned int objectId)
{
    if (btRigidBody* body = getRigidBody(objectId))
    {
        body->clearForces();
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    }
}

// Queries

namespace {

// Bullet keeps a manifold, and even contact points, for bodies that are merely close. Only a
// negative distance, meaning overlap, counts: points at 0.01 and -0.002 give true, while a single
// point at 0.01 or exactly 0 gives false.
bool isTouching(const btPersistentManifold* manifold)
{
    for (int i = 0; i < manifold->getNumContacts(); i++)
    {
        if (manifold->getContactPoint(i).getDistance() < 0)
            return true;
    }
    return false;
}

// True when shape is part, at any depth, of the compound container (or is the container).
bool isPartOf(const btCollisionShape* shape, const btCollisionShape* container)
{
    if (shape == container)
        return true;
    if (!container->isCompound())
        return false;
    const btCompoundShape* compound = static_cast<const btCompoundShape*>(container);
    for (int i = 0; i < compound->getNumChildShapes(); i++)
    {
        if (isPartOf(shape, compound->getChildShape(i)))
            return true;
    }
    return false;
}

unsigned int getObjectIdOf(const btCollisionObject* object)
{
    const void* record = object->getUserPointer();
    // Reads the first field of the context's user record as the id. An object without a record
    // yields 0, the id for none.
    return record ? *(const unsigned int*)record : 0;
}

} // namespace

// Returns the full number found, even beyond maxSize: with three touching manifolds and maxSize 2
// it writes two ids and returns 3. A null array just counts. Manifolds date from the last update,
// and an object that shares several with this one is listed once for each.
unsigned int KBulletContext::getObjectCollisions(unsigned int objectId, unsigned int* collisionIds,
                                                 unsigned int maxSize) const
{
    btCollisionObject* object = getBulletObject(objectId);
    if (!object)
        return 0;

    unsigned int count = 0;
    int manifolds = m_dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; i++)
    {
        const btPersistentManifold* manifold = m_dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* other;
        // The object may be on either side of a manifold, so both are checked and the opposite one
        // is reported.
        if (manifold->getBody0() == object)
            other = manifold->getBody1();
        else if (manifold->getBody1() == object)
            other = manifold->getBody0();
        else
            continue;
        if (!isTouching(manifold))
            continue;
        if (collisionIds && count < maxSize)
            collisionIds[count] = getObjectIdOf(other);
        count++;
    }
    return count;
}

bool KBulletContext::isObjectsCollision(unsigned int objectId1, unsigned int objectId2) const
{
    btCollisionObject* object1 = getBulletObject(objectId1);
    btCollisionObject* object2 = getBulletObject(objectId2);
    if (!object1 || !object2)
        return false;

    int manifolds = m_dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; i++)
    {
        const btPersistentManifold* manifold = m_dispatcher->getManifoldByIndexInternal(i);
        // Accepts the pair in either order, so swapping the two ids gives the same answer.
        bool pair = (manifold->getBody0() == object1 && manifold->getBody1() == object2) ||
                    (manifold->getBody0() == object2 && manifold->getBody1() == object1);
        if (pair && isTouching(manifold))
            return true;
    }
    return false;
}

bool KBulletContext::isRayHit(const KVector3& start, const KVector3& end, unsigned int* objectId, KVector3* point,
                              KVector3* normal) const
{
    // Tested directly because no id lookup comes first to prove that a world exists.
    if (!m_world)
        return false;
    btVector3 from = toBullet(start);
    btVector3 to = toBullet(end);
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    // Finds the hit nearest to start on the segment from start to end. On a miss the outputs keep
    // their old values, so callers must check the result first.
    m_world->rayTest(from, to, callback);
    if (!callback.hasHit())
        return false;

    if (objectId)
        *objectId = getObjectIdOf(callback.m_collisionObject);
    if (point)
        *point = toEngine(callback.m_hitPointWorld);
    if (normal)
        *normal = toEngine(callback.m_hitNormalWorld);
    return true;
}

// Shapes

void KBulletContext::createMultiShape(unsigned int* shapeId)
{
    // The shape is allocated only when a world exists, so none is left without an owner. The true
    // argument makes Bullet keep a tree of the children's bounding boxes.
    writeId(shapeId, m_world ? addShape(new btCompoundShape(true)) : 0);
}

void KBulletContext::createBoxShape(unsigned int* shapeId, const KVector3& halfExtents)
{
    // Half extents: (1, 1, 1) makes a box two units wide on each axis.
    writeId(shapeId, m_world ? addShape(new btBoxShape(toBullet(halfExtents))) : 0);
}

void KBulletContext::createSphereShape(unsigned int* shapeId, float radius)
{
    writeId(shapeId, m_world ? addShape(new btSphereShape(radius)) : 0);
}

void KBulletContext::createConeShape(unsigned int* shapeId, float radius, float height)
{
    // The cone stands along Y and height is its full height.
    writeId(shapeId, m_world ? addShape(new btConeShape(radius, height)) : 0);
}

void KBulletContext::createCapsuleShape(unsigned int* shapeId, float radius, float height)
{
    // Height is the distance between the centres of the two end caps: radius 0.5 and height 1 make
    // a capsule 2 long, along Y.
    writeId(shapeId, m_world ? addShape(new btCapsuleShape(radius, height)) : 0);
}

void KBulletContext::createCylinderShape(unsigned int* shapeId, float radius, float height)
{
    // Bullet wants half extents, hence the halved height: radius 0.5 and height 2 become (0.5, 1,
    // 0.5), with the axis along Y.
    writeId(shapeId, m_world ? addShape(new btCylinderShape(btVector3(radius, height * 0.5f, radius))) : 0);
}

void KBulletContext::createConvexHullShape(unsigned int* shapeId, const KVector3* vertices,
                                           unsigned int verticesNumber, const KVector3& scale)
{
    if (!m_world || !vertices || verticesNumber == 0)
    {
        writeId(shapeId, 0);
        return;
    }
    // The cast below reads the vectors as raw scalars. A Bullet build with double scalars, or an
    // extra field in KVector3, stops the build here instead of giving wrong points.
    static_assert(sizeof(KVector3) == 3 * sizeof(btScalar), "points are read as packed btScalar triples");
    btConvexHullShape* shape =
        new btConvexHullShape((const btScalar*)vertices, (int)verticesNumber, (int)sizeof(KVector3));
    shape->setLocalScaling(toBullet(scale));
    writeId(shapeId, addShape(shape));
}

void KBulletContext::createTriangleMeshShape(unsigned int* shapeId, const KVector3* vertices,
                                             unsigned int verticesNumber, const void* indices,
                                             unsigned int indicesNumber, K_TYPES indicesType,
                                             const KVector3& scale)
{
    // Rounds down: 8 indices make 2 triangles, and the last two indices are neither checked nor
    // used.
    unsigned int triangles = indicesNumber / 3;
    if (!m_world || !vertices || !indices || verticesNumber == 0 || triangles == 0)
    {
        writeId(shapeId, 0);
        return;
    }

    // Bullet reads vertices through the indices without bounds checks.
    bool shortIndices = indicesType == K_USHORT;
    for (unsigned int i = 0; i < triangles * 3; i++)
    {
        // Any type other than K_USHORT is read as unsigned int, so the caller's array must have
        // that width.
        unsigned int index = shortIndices ? ((const unsigned short*)indices)[i] : ((const unsigned int*)indices)[i];
        if (index >= verticesNumber)
        {
            writeId(shapeId, 0);
            return;
        }
    }

    // This only points at the caller's vertex and index arrays. Bullet reads them again during
    // collision tests, so they must stay in place and unchanged as long as the shape lives.
    btIndexedMesh part;
    part.m_numTriangles = (int)triangles;
    part.m_triangleIndexBase = (const unsigned char*)indices;
    // Bytes from one triangle to the next: 6 for short indices, 12 for int ones.
    part.m_triangleIndexStride = shortIndices ? 3 * sizeof(unsigned short) : 3 * sizeof(unsigned int);
    part.m_numVertices = (int)verticesNumber;
    part.m_vertexBase = (const unsigned char*)vertices;
    part.m_vertexStride = sizeof(KVector3);
    part.m_vertexType = PHY_FLOAT;

    btTriangleIndexVertexArray* mesh = new btTriangleIndexVertexArray();
    mesh->addIndexedMesh(part, shortIndices ? PHY_SHORT : PHY_INTEGER);
    btBvhTriangleMeshShape* shape = new btBvhTriangleMeshShape(mesh, true, true);
    shape->setLocalScaling(toBullet(scale));
    // The shape does not own its mesh view, so both go into one entry and are freed together.
    writeId(shapeId, addShape(shape, mesh));
}

void KBulletContext::deleteShape(unsigned int* shapeId)
{
    if (!shapeId || !getBulletShape(*shapeId))
        return;
    ShapeEntry& entry = m_shapes[*shapeId];
    // The shape refers to the mesh view, so it is deleted first.
    delete entry.shape;
    delete entry.mesh;
    entry = ShapeEntry{nullptr, nullptr};
    *shapeId = 0;
}

void KBulletContext::addChildShape(unsigned int multiShapeId, unsigned int shapeId, const KVector3& position,
                                   const KQuaternion& rotation)
{
    btCollisionShape* multiShape = getBulletShape(multiShapeId);
    btCollisionShape* shape = getBulletShape(shapeId);
    // A compound inside itself, at any depth, would make Bullet recurse without end.
    if (!multiShape || !shape || !multiShape->isCompound() || isPartOf(multiShape, shape))
        return;
    // The pose is relative to the compound's own frame. The compound stores a pointer to the
    // child, not a copy.
    static_cast<btCompoundShape*>(multiShape)->addChildShape(makeTransform(position, rotation), shape);
}

// Constraints

void KBulletContext::createConstraint(unsigned int* constraintId, unsigned int parentObjectId, unsigned int objectId,
                                      const KVector3& pivot, bool disableParentCollision)
{
    btRigidBody* parent = getRigidBody(parentObjectId);
    btRigidBody* object = getRigidBody(objectId);
    if (!parent || !object || parent == object)
    {
        writeId(constraintId, 0);
        return;
    }

    // Keeps jointed bodies from falling asleep. Bullet's ordinary activation calls do not replace
    // this state, so it stays after the constraint is deleted.
    parent->setActivationState(DISABLE_DEACTIVATION);
    object->setActivationState(DISABLE_DEACTIVATION);

    btTransform turn;
    turn.setIdentity();
    btQuaternion turnRotation;
    // The last argument is the angle about X. The turned frame's Y lies along the object's Z and
    // its Z along the object's negative Y, which is why swapLimits reorders the limits.
    turnRotation.setEulerZYX(0, 0, SIMD_HALF_PI);
    turn.setRotation(turnRotation);

    KVector3 parentPosition, objectPosition;
    KQuaternion parentRotation, objectRotation;
    getObjectTransform(parentObjectId, &parentPosition, &parentRotation);
    getObjectTransform(objectId, &objectPosition, &objectRotation);
    btTransform parentTransform = makeTransform(parentPosition, parentRotation);
    btTransform objectTransform = makeTransform(objectPosition, objectRotation);
    // The pivot is given in the object's local space and becomes a world point here: an unrotated
    // object at (5, 0, 0) with pivot (0, 0, 1) gives (5, 0, 1).
    objectTransform.setOrigin(objectTransform(toBullet(pivot)));

    // Both frames describe the same place in the world, so the joint starts without any offset.
    // With an unrotated parent at (2, 0, 0), the example above gives (3, 0, 1) in the parent and
    // (0, 0, 1) in the object.
    btTransform frameInParent = parentTransform.inverse() * objectTransform * turn;
    btTransform frameInObject(turnRotation, toBullet(pivot));

    // The final true measures linear limits along the parent's frame rather than the object's.
    btGeneric6DofSpringConstraint* constraint =
        new btGeneric6DofSpringConstraint(*parent, *object, frameInParent, frameInObject, true);
    m_world->addConstraint(constraint, disableParentCollision);
    m_constraints.push_back(constraint);
    writeId(constraintId, (unsigned int)(m_constraints.size() - 1));
}

void KBulletContext::setLinearLimit(unsigned int constraintId, const KVector3& lower, const KVector3& upper)
{
    // The unchecked cast holds because createConstraint is the only place that fills m_constraints
    // with joints, and it makes just this type. Adding another joint type needs a type check here
    // and in setAngularLimit.
    btGeneric6DofSpringConstraint* constraint =
        static_cast<btGeneric6DofSpringConstraint*>(getBulletConstraint(constraintId));
    if (!constraint)
        return;
    btVector3 swappedLower, swappedUpper;
    // Bullet locks an axis whose bounds are equal and frees one whose lower bound exceeds the
    // upper; the swap keeps both meanings. A Y range of -1 to 3 becomes -3 to 1 on the frame's Z.
    swapLimits(lower, upper, 1, &swappedLower, &swappedUpper);
    constraint->setLinearLowerLimit(swappedLower);
    constraint->setLinearUpperLimit(swappedUpper);
}

void KBulletContext::setAngularLimit(unsigned int constraintId, const KVector3& lower, const KVector3& upper)
{
    btGeneric6DofSpringConstraint* constraint =
        static_cast<btGeneric6DofSpringConstraint*>(getBulletConstraint(constraintId));
    if (!constraint)
        return;
    btVector3 swappedLower, swappedUpper;
    // Converts to radians while swapping: Y from -30 to 45 degrees becomes about -0.785 to 0.524
    // on the frame's Z.
    swapLimits(lower, upper, kDegreesToRadians, &swappedLower, &swappedUpper);
    constraint->setAngularLowerLimit(swappedLower);
    constraint->setAngularUpperLimit(swappedUpper);
}

void KBulletContext::deleteConstraint(unsigned int* constraintId)
{
    if (!constraintId)
        return;
    btTypedConstraint* constraint = getBulletConstraint(*constraintId);
    if (!constraint)
        return;
    // Removal also updates both joined bodies, so they must still exist at this point;
    // deleteObject and destroyWorld delete constraints before bodies for this reason.
    m_world->removeConstraint(constraint);
    delete constraint;
    m_constraints[*constraintId] = nullptr;
    *constraintId = 0;
}
