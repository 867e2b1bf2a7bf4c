// KBulletContext: the physics service on Bullet. It owns one discrete dynamics world and every
// shape, collision object and constraint created through it; callers hold only their ids, which
// are positions in the context's lists (entry 0 stays empty, so ids count from 1 and 0 is none).
// Deleted entries stay empty, so ids are never reused.
//
// Every operation ignores 0, out-of-range and deleted ids, and does nothing without a world
// (a create operation then writes id 0). Each object carries a record (its id and the caller's
// value) as Bullet user pointer, so ray and contact queries can report ids. Deleting a body first
// deletes the constraints that use it. A shape must outlive the objects and compound shapes that
// use it; the engine deletes objects before their shapes.
#pragma once

#include "KPhysicsContext.h"

#include <vector>

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btSequentialImpulseConstraintSolver;
class btStridingMeshInterface;
class btTypedConstraint;

class KBulletContext : public KPhysicsContext
{
public:
    KBulletContext() = default;
    ~KBulletContext() override;
    KBulletContext(const KBulletContext&) = delete;
    KBulletContext& operator=(const KBulletContext&) = delete;

    // World
    void initWorld(const KVector3& worldMin, const KVector3& worldMax) override;
    void destroyWorld() override;
    void setSimulationQuality(int quality) override;
    // One step of 0.16666667 s in max(quality, 1) fixed sub-steps of 1 / (6 quality) s.
    void updateSimulation() override;
    void setWorldGravity(const KVector3& gravity) override;

    // Objects
    // A rigid body of mass 1e-7 flagged kinematic and without contact response: it reports
    // contacts but is neither pushed nor moved by gravity.
    void createGhost(unsigned int* objectId, unsigned int shapeId, const KVector3& position,
                     const KQuaternion& rotation) override;
    void createRigidBody(unsigned int* objectId, unsigned int shapeId, const KVector3& position,
                         const KQuaternion& rotation, float mass) override;
    // Adds the body back only when it is not in the world.
    void activateObject(unsigned int objectId) override;
    void deactivateObject(unsigned int objectId) override;
    void deleteObject(unsigned int* objectId) override;
    void enableObjectKinematic(unsigned int objectId) override;
    void noObjectOperation(unsigned int objectId) override;
    void setObjectShape(unsigned int objectId, unsigned int shapeId) override;
    // A body that turns from static to moving (or back) is registered again with the world so
    // that it is simulated as its new kind.
    void setObjectMass(unsigned int objectId, float mass) override;
    void setObjectRestitution(unsigned int objectId, float restitution) override;
    void setObjectFriction(unsigned int objectId, float friction) override;
    void setObjectLinearFactor(unsigned int objectId, const KVector3& linearFactor) override;
    void setObjectAngularFactor(unsigned int objectId, float angularFactor) override;
    void setObjectDamping(unsigned int objectId, float linearDamping, float angularDamping) override;
    void setObjectTransform(unsigned int objectId, const KVector3& position, const KQuaternion& rotation) override;
    // Leaves the outputs unchanged for an object without a motion state.
    void getObjectTransform(unsigned int objectId, KVector3* position, KQuaternion* rotation) const override;
    void setObjectUserData(unsigned int objectId, unsigned int data) override;
    unsigned int getObjectUserData(unsigned int objectId) const override;
    void addObjectCentralForce(unsigned int objectId, const KVector3& force) override;
    void getObjectCentralForce(unsigned int objectId, KVector3* force) const override;
    void addObjectTorque(unsigned int objectId, const KVector3& torque) override;
    void getObjectTorque(unsigned int objectId, KVector3* torque) const override;
    void clearObjectForces(unsigned int objectId) override;

    // Queries
    // A contact manifold counts once however many touching points it holds.
    unsigned int getObjectCollisions(unsigned int objectId, unsigned int* collisionIds,
                                     unsigned int maxSize) const override;
    bool isObjectsCollision(unsigned int objectId1, unsigned int objectId2) const override;
    bool isRayHit(const KVector3& start, const KVector3& end, unsigned int* objectId, KVector3* point,
                  KVector3* normal) const override;

    // Shapes
    void createMultiShape(unsigned int* shapeId) override;
    void createBoxShape(unsigned int* shapeId, const KVector3& halfExtents) override;
    void createSphereShape(unsigned int* shapeId, float radius) override;
    void createConeShape(unsigned int* shapeId, float radius, float height) override;
    void createCapsuleShape(unsigned int* shapeId, float radius, float height) override;
    void createCylinderShape(unsigned int* shapeId, float radius, float height) override;
    // Writes id 0 for null vertices or no vertices.
    void createConvexHullShape(unsigned int* shapeId, const KVector3* vertices, unsigned int verticesNumber,
                               const KVector3& scale) override;
    // Writes id 0 for null arrays, fewer than one triangle or an index past the vertices.
    void createTriangleMeshShape(unsigned int* shapeId, const KVector3* vertices, unsigned int verticesNumber,
                                 const void* indices, unsigned int indicesNumber, K_TYPES indicesType,
                                 const KVector3& scale) override;
    void deleteShape(unsigned int* shapeId) override;
    // Does nothing unless the first shape is a compound one and the child does not contain it.
    void addChildShape(unsigned int multiShapeId, unsigned int shapeId, const KVector3& position,
                       const KQuaternion& rotation) override;

    // Constraints. The joint frames are turned 90 degrees about X, so the limits' Y and Z swap
    // (lower becomes (x, z, -upper y), upper becomes (x, z, -lower y)).
    void createConstraint(unsigned int* constraintId, unsigned int parentObjectId, unsigned int objectId,
                          const KVector3& pivot, bool disableParentCollision) override;
    void setLinearLimit(unsigned int constraintId, const KVector3& lower, const KVector3& upper) override;
    // In degrees.
    void setAngularLimit(unsigned int constraintId, const KVector3& lower, const KVector3& upper) override;
    void deleteConstraint(unsigned int* constraintId) override;

    // Direct access for code that measures or inspects the simulation; null for an empty id or
    // without a world. The context keeps ownership.
    btDiscreteDynamicsWorld* getBulletWorld() const { return m_world; }
    btCollisionObject* getBulletObject(unsigned int objectId) const;
    btCollisionShape* getBulletShape(unsigned int shapeId) const;
    btTypedConstraint* getBulletConstraint(unsigned int constraintId) const;

private:
    struct UserRecord
    {
        unsigned int objectId;
        unsigned int userData;
    };
    struct ShapeEntry
    {
        btCollisionShape* shape;
        // The index view of a triangle mesh shape, deleted with it; null for other shapes.
        btStridingMeshInterface* mesh;
    };

    btRigidBody* getRigidBody(unsigned int objectId) const;
    UserRecord* getRecord(unsigned int objectId) const;
    unsigned int addShape(btCollisionShape* shape, btStridingMeshInterface* mesh = nullptr);
    static void writeId(unsigned int* id, unsigned int value);

    int m_quality = 1;
    btDefaultCollisionConfiguration* m_configuration = nullptr;
    btCollisionDispatcher* m_dispatcher = nullptr;
    btBroadphaseInterface* m_broadphase = nullptr;
    btSequentialImpulseConstraintSolver* m_solver = nullptr;
    btDiscreteDynamicsWorld* m_world = nullptr;
    std::vector<UserRecord*> m_userRecords;
    std::vector<ShapeEntry> m_shapes;
    std::vector<btCollisionObject*> m_objects;
    std::vector<btTypedConstraint*> m_constraints;
};
