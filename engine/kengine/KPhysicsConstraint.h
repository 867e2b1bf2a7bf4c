// KPhysicsConstraint: the optional joint of an entity's physics properties, binding the entity to
// a parent object named by parentName. The scene turns it into a physics-context constraint
// (constraintId, 0 while none exists). Limits are in the entity's constraint frame: linear limits
// in world units, angular limits in degrees; on an axis where lower equals upper the joint is
// locked. Owned by its KPhysicsProperties; it owns nothing in the physics context (the scene
// deletes the context constraint).
//
// Defaults: no parent, pivot (0, 0, 0), linear limits (0, 0, 0)..(0, 0, 0) (the pivot stays in
// place), angular limits (-180, -180, -180)..(180, 180, 180) (free turning): a ball joint.
#pragma once

#include "KString.h"
#include "KVector3.h"

class KPhysicsConstraint
{
public:
    KPhysicsConstraint() = default;
    // Copies every setting; the copy has no context constraint yet (id 0).
    KPhysicsConstraint(const KPhysicsConstraint& constraint);
    KPhysicsConstraint& operator=(const KPhysicsConstraint&) = delete;

    // Never null ("" when there is no parent).
    const char* getParentName() const { return m_parentName.getSafeString(); }
    void setParentName(const char* name) { m_parentName.set(name); }

    const KVector3& getPivot() const { return m_pivot; }
    void setPivot(const KVector3& pivot) { m_pivot = pivot; }
    const KVector3& getLowerLinearLimit() const { return m_lowerLinearLimit; }
    void setLowerLinearLimit(const KVector3& limit) { m_lowerLinearLimit = limit; }
    const KVector3& getUpperLinearLimit() const { return m_upperLinearLimit; }
    void setUpperLinearLimit(const KVector3& limit) { m_upperLinearLimit = limit; }
    const KVector3& getLowerAngularLimit() const { return m_lowerAngularLimit; }
    void setLowerAngularLimit(const KVector3& limit) { m_lowerAngularLimit = limit; }
    const KVector3& getUpperAngularLimit() const { return m_upperAngularLimit; }
    void setUpperAngularLimit(const KVector3& limit) { m_upperAngularLimit = limit; }

    bool isParentCollisionDisabled() const { return m_disableParentCollision; }
    void setDisableParentCollision(bool disable) { m_disableParentCollision = disable; }

    // Physics-context constraint id; 0 when none exists.
    unsigned int getConstraintId() const { return m_constraintId; }
    void setConstraintId(unsigned int id) { m_constraintId = id; }
    // Address for the context's create/delete operations, which write the id.
    unsigned int* getConstraintIdPointer() { return &m_constraintId; }

private:
    KString m_parentName;
    KVector3 m_pivot;
    KVector3 m_lowerLinearLimit;
    KVector3 m_upperLinearLimit;
    KVector3 m_lowerAngularLimit = KVector3(-180.0f);
    KVector3 m_upperAngularLimit = KVector3(180.0f);
    bool m_disableParentCollision = false;
    unsigned int m_constraintId = 0;
};
