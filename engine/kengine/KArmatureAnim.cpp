/*
 * Manages an array of bone animations together with its count, both replaced through one helper.
 */
#include "KArmatureAnim.h"

#include "KAnimTools.h"
#include "KObject3dAnim.h"

// Defaulted here, where KObject3dAnim is a complete type, as the unique_ptr needs in order to
// delete the array.
KArmatureAnim::KArmatureAnim() = default;
KArmatureAnim::~KArmatureAnim() = default;

KArmatureAnim* KArmatureAnim::getNew()
{
    return new KArmatureAnim();
}

void KArmatureAnim::destroy()
{
    delete this;
}

KObject3dAnim* KArmatureAnim::allocBonesAnim(unsigned int count)
{
    return K_allocAnimArray(m_bonesAnim, m_bonesAnimNumber, count);
}

void KArmatureAnim::clearBonesAnim()
{
    allocBonesAnim(0);
}

KObject3dAnim* KArmatureAnim::getBoneAnim(unsigned int index) const
{
    return index < m_bonesAnimNumber ? &m_bonesAnim[index] : nullptr;
}
