// KPhysicsContext: the engine's abstract physics service. Scenes build collision objects and
// constraints from their entities' physics properties and step the simulation through it, and
// scripts push and query bodies through it; KBulletContext implements it on Bullet. The
// declaration order of the operations is part of the interface and must not change.
//
// Handles: shapes, objects and constraints are 32-bit ids owned by the context. They count from 1
// after initWorld, are never reused, and 0 means none; the delete operations take the caller's id
// variable and set it to 0. An operation on an id whose item was deleted does nothing. A caller
// that passes arrays to a shape keeps them alive as long as the shape (see
// createTriangleMeshShape).
//
// Conventions: the world is Z-up, rotations are quaternions, angles are in degrees. Out arguments
// are pointers the operation writes. Operations on rigid-body properties do nothing for an object
// that is not a rigid body.
#pragma once

#include "KTypes.h"

class KQuaternion;
class KVector3;

// The engine's collision shape codes, as stored in an entity's physics properties and in level
// files; a scene maps each one to the matching create...Shape operation.
enum K_COLLISION_SHAPE_TYPE : int
{
    K_COLLISION_SHAPE_BOX = 0,
    K_COLLISION_SHAPE_SPHERE = 1,
    K_COLLISION_SHAPE_CONE = 2,
    K_COLLISION_SHAPE_CAPSULE = 3,
    K_COLLISION_SHAPE_CYLINDER = 4,
    K_COLLISION_SHAPE_CONVEX_HULL = 5,
    K_COLLISION_SHAPE_TRIANGLE_MESH = 6
};

class KPhysicsContext
{
public:
    // An implementation destroys its world here.
    virtual ~KPhysicsContext() {}

    // World
    // Destroys any previous world, then builds an empty one with gravity (0, 0, -10); the bounds
    // are a hint an implementation may ignore.
    virtual void initWorld(const KVector3& worldMin, const KVector3& worldMax) = 0;
    // Deletes every constraint, object and shape; afterwards only initWorld, destroyWorld and
    // setSimulationQuality may be called.
    virtual void destroyWorld() = 0;
    // Number of fixed sub-steps per simulation step; values below 1 count as 1.
    virtual void setSimulationQuality(int quality) = 0;
    // Advances the world by one step of 1/6 second.
    virtual void updateSimulation() = 0;
    virtual void setWorldGravity(const KVector3& gravity) = 0;

    // Objects
    // A body of negligible mass that moves only when placed and never pushes or is pushed.
    virtual void createGhost(unsigned int* objectId, unsigned int shapeId, const KVector3& position,
                             const KQuaternion& rotation) = 0;
    // Mass 0 makes a static body.
    virtual void createRigidBody(unsigned int* objectId, unsigned int shapeId, const KVector3& position,
                                 const KQuaternion& rotation, float mass) = 0;
    // Puts an object taken out by deactivateObject back into the world, with its forces cleared.
    virtual void activateObject(unsigned int objectId) = 0;
    // Takes the object out of the world; it keeps its id.
    virtual void deactivateObject(unsigned int objectId) = 0;
    virtual void deleteObject(unsigned int* objectId) = 0;
    virtual void enableObjectKinematic(unsigned int objectId) = 0;
    // Reserved slot of the interface; does nothing.
    virtual void noObjectOperation(unsigned int objectId) = 0;
    virtual void setObjectShape(unsigned int objectId, unsigned int shapeId) = 0;
    // The body gets no rotational inertia.
    virtual void setObjectMass(unsigned int objectId, float mass) = 0;
    virtual void setObjectRestitution(unsigned int objectId, float restitution) = 0;
    virtual void setObjectFriction(unsigned int objectId, float friction) = 0;
    // Per-axis factor applied to linear motion and to forces.
    virtual void setObjectLinearFactor(unsigned int objectId, const KVector3& linearFactor) = 0;
    // The same factor on all three axes, applied to rotation and to torques.
    virtual void setObjectAngularFactor(unsigned int objectId, float angularFactor) = 0;
    virtual void setObjectDamping(unsigned int objectId, float linearDamping, float angularDamping) = 0;
    // Places the object and wakes it.
    virtual void setObjectTransform(unsigned int objectId, const KVector3& position, const KQuaternion& rotation) = 0;
    virtual void getObjectTransform(unsigned int objectId, KVector3* position, KQuaternion* rotation) const = 0;
    // A caller's value kept with the object (0 at creation).
    virtual void setObjectUserData(unsigned int objectId, unsigned int data) = 0;
    // 0 for a deleted object.
    virtual unsigned int getObjectUserData(unsigned int objectId) const = 0;
    // Forces and torques accumulate until the step; adding one wakes the body.
    virtual void addObjectCentralForce(unsigned int objectId, const KVector3& force) = 0;
    virtual void getObjectCentralForce(unsigned int objectId, KVector3* force) const = 0;
    virtual void addObjectTorque(unsigned int objectId, const KVector3& torque) = 0;
    virtual void getObjectTorque(unsigned int objectId, KVector3* torque) const = 0;
    // Zeroes the accumulated force and torque and both velocities.
    virtual void clearObjectForces(unsigned int objectId) = 0;

    // Queries
    // Counts the objects in contact with this one (each once) and writes the first maxSize of
    // their ids; collisionIds may be null with maxSize 0 to count only.
    virtual unsigned int getObjectCollisions(unsigned int objectId, unsigned int* collisionIds,
                                             unsigned int maxSize) const = 0;
    virtual bool isObjectsCollision(unsigned int objectId1, unsigned int objectId2) const = 0;
    // Closest hit between start and end in world space; each output may be null.
    virtual bool isRayHit(const KVector3& start, const KVector3& end, unsigned int* objectId,
                          KVector3* point, KVector3* normal) const = 0;

    // Shapes; cones, capsules and cylinders stand along the shape's Y axis.
    // An empty compound shape that addChildShape fills.
    virtual void createMultiShape(unsigned int* shapeId) = 0;
    virtual void createBoxShape(unsigned int* shapeId, const KVector3& halfExtents) = 0;
    virtual void createSphereShape(unsigned int* shapeId, float radius) = 0;
    virtual void createConeShape(unsigned int* shapeId, float radius, float height) = 0;
    virtual void createCapsuleShape(unsigned int* shapeId, float radius, float height) = 0;
    virtual void createCylinderShape(unsigned int* shapeId, float radius, float height) = 0;
    // The points are copied.
    virtual void createConvexHullShape(unsigned int* shapeId, const KVector3* vertices,
                                       unsigned int verticesNumber, const KVector3& scale) = 0;
    // The vertex and index arrays are not copied and must outlive the shape; indicesType is
    // K_USHORT for 16-bit indices, any other value means 32-bit.
    virtual void createTriangleMeshShape(unsigned int* shapeId, const KVector3* vertices,
                                         unsigned int verticesNumber, const void* indices,
                                         unsigned int indicesNumber, K_TYPES indicesType,
                                         const KVector3& scale) = 0;
    virtual void deleteShape(unsigned int* shapeId) = 0;
    virtual void addChildShape(unsigned int multiShapeId, unsigned int shapeId, const KVector3& position,
                               const KQuaternion& rotation) = 0;

    // Constraints: a six-degree-of-freedom spring joint between two rigid bodies.
    // pivot is in the object's local frame; does nothing unless both are rigid bodies.
    virtual void createConstraint(unsigned int* constraintId, unsigned int parentObjectId,
                                  unsigned int objectId, const KVector3& pivot,
                                  bool disableParentCollision) = 0;
    virtual void setLinearLimit(unsigned int constraintId, const KVector3& lower, const KVector3& upper) = 0;
    virtual void setAngularLimit(unsigned int constraintId, const KVector3& lower, const KVector3& upper) = 0;
    virtual void deleteConstraint(unsigned int* constraintId) = 0;
};
