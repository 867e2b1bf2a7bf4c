// KPhysicsProperties: how an entity takes part in the physics simulation: its collision shape
// kind, ghost flag, mass, surface and damping values, movement factors, and an optional joint
// (KPhysicsConstraint, owned here). The scene creates the physics-context shape and object from
// these values and records their ids here (0 while none exists); the properties never call the
// physics context themselves, so whoever created the ids deletes them.
//
// Defaults of new properties: box shape, not a ghost, mass 0 (static), friction 0.5,
// restitution 0, linear and angular damping 0.01, angular factor 1, linear factor (1, 1, 1), no
// constraint.
#pragma once

#include "KPhysicsContext.h"
#include "KVector3.h"

class KPhysicsConstraint;


class KPhysicsProperties
{
public:
    KPhysicsProperties() = default;
    // Copies every value and the constraint; the copy has no context shape, object or
    // constraint yet (ids 0).
    KPhysicsProperties(const KPhysicsProperties& properties);
    KPhysicsProperties& operator=(const KPhysicsProperties&) = delete;
    ~KPhysicsProperties();

    // Creates the constraint when there is none; returns it in both cases.
    KPhysicsConstraint* createConstraint();
    // Frees the constraint (its context constraint, if any, must have been deleted).
    void deleteConstraint();
    // Null when there is none.
    KPhysicsConstraint* getConstraint() const { return m_constraint; }

    // K_COLLISION_SHAPE_TYPE (KPhysicsContext.h). A code outside 0..6 is stored as it is; the
    // scene then builds no shape for it.
    void setCollisionShape(int shape) { m_collisionShape = shape; }
    int getCollisionShape() const { return m_collisionShape; }

    void setGhost(bool ghost) { m_ghost = ghost; }
    bool isGhost() const { return m_ghost; }

    void setMass(float mass) { m_mass = mass; }
    float getMass() const { return m_mass; }
    void setFriction(float friction) { m_friction = friction; }
    float getFriction() const { return m_friction; }
    void setRestitution(float restitution) { m_restitution = restitution; }
    float getRestitution() const { return m_restitution; }
    void setLinearDamping(float damping) { m_linearDamping = damping; }
    float getLinearDamping() const { return m_linearDamping; }
    void setAngularDamping(float damping) { m_angularDamping = damping; }
    float getAngularDamping() const { return m_angularDamping; }
    void setAngularFactor(float factor) { m_angularFactor = factor; }
    float getAngularFactor() const { return m_angularFactor; }
    void setLinearFactor(const KVector3& factor) { m_linearFactor = factor; }
    const KVector3& getLinearFactor() const { return m_linearFactor; }

    // Physics-context ids; 0 when none exists. The pointer forms are for the context's create
    // and delete operations, which write the id.
    unsigned int getShapeId() const { return m_shapeId; }
    void setShapeId(unsigned int id) { m_shapeId = id; }
    unsigned int* getShapeIdPointer() { return &m_shapeId; }
    unsigned int getCollisionObjectId() const { return m_collisionObjectId; }
    void setCollisionObjectId(unsigned int id) { m_collisionObjectId = id; }
    unsigned int* getCollisionObjectIdPointer() { return &m_collisionObjectId; }

private:
    KPhysicsConstraint* m_constraint = nullptr;
    int m_collisionShape = K_COLLISION_SHAPE_BOX;
    bool m_ghost = false;
    float m_mass = 0.0f;
    float m_friction = 0.5f;
    float m_restitution = 0.0f;
    float m_linearDamping = 0.01f;
    float m_angularDamping = 0.01f;
    float m_angularFactor = 1.0f;
    KVector3 m_linearFactor = KVector3(1.0f, 1.0f, 1.0f);
    unsigned int m_shapeId = 0;
    unsigned int m_collisionObjectId = 0;
};
