/*
 * Hands each key list and its count together to one shared allocation helper, so clearing a list
 * is simply allocating zero keys.
 */
#include "KTextureAnim.h"

#include "KAnimTools.h"
#include "KKey.h"

KTextureAnim::KTextureAnim() = default;
// Defined here, where KKey is complete: unique_ptr cannot delete an array of a merely declared
// type.
KTextureAnim::~KTextureAnim() = default;

KKey* KTextureAnim::allocTranslateKeys(unsigned int count)
{
    return K_allocAnimArray(m_translateKeys, m_translateKeysNumber, count);
}

KKey* KTextureAnim::allocScaleKeys(unsigned int count)
{
    return K_allocAnimArray(m_scaleKeys, m_scaleKeysNumber, count);
}

KKey* KTextureAnim::allocRotationKeys(unsigned int count)
{
    return K_allocAnimArray(m_rotationKeys, m_rotationKeysNumber, count);
}

void KTextureAnim::clearTranslateKeys() { allocTranslateKeys(0); }
void KTextureAnim::clearScaleKeys() { allocScaleKeys(0); }
void KTextureAnim::clearRotationKeys() { allocRotationKeys(0); }
