/*
 * Copies a joint's settings without its physics-context id.
 */
#include "KPhysicsConstraint.h"

// A field added to the class must be listed here too, or copies get its default value.
KPhysicsConstraint::KPhysicsConstraint(const KPhysicsConstraint& constraint)
    : m_parentName(constraint.m_parentName),
      m_pivot(constraint.m_pivot),
      m_lowerLinearLimit(constraint.m_lowerLinearLimit),
      m_upperLinearLimit(constraint.m_upperLinearLimit),
      m_lowerAngularLimit(constraint.m_lowerAngularLimit),
      m_upperAngularLimit(constraint.m_upperAngularLimit),
      m_disableParentCollision(constraint.m_disableParentCollision),
      m_constraintId(0)
{
}
