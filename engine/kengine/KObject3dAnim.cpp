/*
 * Allocates and frees the three key lists through one helper, which takes each list's pointer and
 * count together; clearing is an allocation of zero keys.
 */
#include "KObject3dAnim.h"

#include "KAnimTools.h"
#include "KKey.h"

KObject3dAnim::KObject3dAnim() = default;
// Defined here because deleting the key arrays needs the full KKey type.
KObject3dAnim::~KObject3dAnim() = default;

KKey* KObject3dAnim::allocPositionKeys(unsigned int count)
{
    return K_allocAnimArray(m_positionKeys, m_positionKeysNumber, count);
}

KKey* KObject3dAnim::allocRotationKeys(unsigned int count)
{
    return K_allocAnimArray(m_rotationKeys, m_rotationKeysNumber, count);
}

KKey* KObject3dAnim::allocScaleKeys(unsigned int count)
{
    return K_allocAnimArray(m_scaleKeys, m_scaleKeysNumber, count);
}

void KObject3dAnim::clearPositionKeys() { allocPositionKeys(0); }
void KObject3dAnim::clearRotationKeys() { allocRotationKeys(0); }
void KObject3dAnim::clearScaleKeys() { allocScaleKeys(0); }
