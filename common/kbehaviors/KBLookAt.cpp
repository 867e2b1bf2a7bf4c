#include "KBLookAt.h"

#include <cmath>

#include "KEngine.h"
#include "KLevel.h"
#include "KObject3d.h"
#include "KScene.h"

namespace {

const float RAD_TO_DEG = 57.29577951308232f;

float safeAcos(float value)
{
    if (value > 1.0f)
        value = 1.0f;
    if (value < -1.0f)
        value = -1.0f;
    return std::acos(value);
}

// The world axis brought into the object's frame, normalized, flattened onto its XY plane and
// normalized again.
KVector3 flattenedAxis(const KObject3d* object, const KVector3& axis)
{
    KVector3 u = object->getMatrix()->getInverseRotatedVector3(axis).getNormalized();
    u.z = 0.0f;
    return u.getNormalized();
}

// Signed angle of u from the local Y axis about the local Z axis; tiny angles count as 0.
float rollAngle(const KVector3& u)
{
    const KVector3 yAxis(0.0f, 1.0f, 0.0f);
    const KVector3 zAxis(0.0f, 0.0f, 1.0f);
    float angle = safeAcos(yAxis.dotProduct(u));
    if (std::fabs(angle) < 0.001f)
        angle = 0.0f;
    if (zAxis.dotProduct(yAxis.crossProduct(u)) < 0.0f)
        angle = -angle;
    return angle;
}

} // namespace

KBLookAt::KBLookAt(KObject3d* owner) : KBehavior(owner)
{
}

KBehavior* KBLookAt::getCopy(KObject3d* owner)
{
    KBLookAt* copy = new KBLookAt(owner);
    copy->m_target = m_target;
    return copy;
}

KVariable KBLookAt::getVariable(unsigned int id)
{
    if (id == 0)
        return KVariable("target", &m_target, K_VARIABLE_STRING);
    return KVariable();
}

void KBLookAt::update()
{
    KObject3d* owner = getOwner();
    KLevel* level = KEngine::getInstance()->getLevel();
    KScene* scene = level ? level->getCurrentScene() : nullptr;
    if (!owner || !scene || m_target == "none")
        return;
    KObject3d* target = scene->getObjectByName(m_target.getSafeString());
    if (!target)
        return;

    KVector3 dir = target->getTransformedPosition() - owner->getTransformedPosition();
    if (dir.getSquaredLength() == 0.0f)
        return;

    const KVector3 worldY(0.0f, 1.0f, 0.0f);
    const KVector3 worldZ(0.0f, 0.0f, 1.0f);

    // Roll before turning.
    KVector3 u = flattenedAxis(owner, worldZ);
    if (u.x == 0.0f && u.y == 0.0f)
        u = flattenedAxis(owner, worldY);
    float before = rollAngle(u);

    // Turn -Z onto the direction. Straight along the Z axis the cross product vanishes: no turn is
    // needed towards -Z, and a half turn about X faces +Z.
    const KVector3 minusZ(0.0f, 0.0f, -1.0f);
    KVector3 axis = minusZ.crossProduct(dir);
    KVector3 direction = dir.getNormalized();
    if (axis.getSquaredLength() == 0.0f)
    {
        if (minusZ.dotProduct(direction) > 0.0f)
            owner->setAxisAngleRotation(KVector3(1.0f, 0.0f, 0.0f), 0.0f);
        else
            owner->setAxisAngleRotation(KVector3(1.0f, 0.0f, 0.0f), 180.0f);
    }
    else
    {
        owner->setAxisAngleRotation(axis, safeAcos(minusZ.dotProduct(direction)) * RAD_TO_DEG);
    }
    owner->updateMatrix();

    // Roll after turning, restoring the angle measured before.
    u = flattenedAxis(owner, worldZ);
    if (u.x != 0.0f || u.y != 0.0f)
        owner->addAxisAngleRotation(worldZ, (rollAngle(u) - before) * RAD_TO_DEG);
    else
        owner->addAxisAngleRotation(worldZ, -before * RAD_TO_DEG);
    owner->updateMatrix();
}
