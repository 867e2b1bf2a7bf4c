/*
 * Manages the optional joint behind a raw pointer: created on demand, copied and freed with the
 * properties.
 */
#include "KPhysicsProperties.h"

#include "KPhysicsConstraint.h"

// The joint is cloned, not shared, because each destructor deletes its own pointer.
KPhysicsProperties::KPhysicsProperties(const KPhysicsProperties& properties)
    : m_constraint(properties.m_constraint ? new KPhysicsConstraint(*properties.m_constraint) : nullptr),
      m_collisionShape(properties.m_collisionShape),
      m_ghost(properties.m_ghost),
      m_mass(properties.m_mass),
      m_friction(properties.m_friction),
      m_restitution(properties.m_restitution),
      m_linearDamping(properties.m_linearDamping),
      m_angularDamping(properties.m_angularDamping),
      m_angularFactor(properties.m_angularFactor),
      m_linearFactor(properties.m_linearFactor),
      m_shapeId(0),
      m_collisionObjectId(0)
{
}

KPhysicsProperties::~KPhysicsProperties()
{
    delete m_constraint;
}

KPhysicsConstraint* KPhysicsProperties::createConstraint()
{
    if (!m_constraint)
        m_constraint = new KPhysicsConstraint();
    return m_constraint;
}

void KPhysicsProperties::deleteConstraint()
{
    delete m_constraint;
    // Null lets createConstraint allocate again and keeps the destructor from deleting the same
    // joint twice.
    m_constraint = nullptr;
}
