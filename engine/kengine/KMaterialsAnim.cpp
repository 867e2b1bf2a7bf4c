/*
 * Creates, fills and deletes a heap-only materials animation whose array and count are replaced
 * together by allocMaterialsAnim.
 */
#include "KMaterialsAnim.h"

#include "KAnimTools.h"
#include "KMaterialAnim.h"

KMaterialsAnim::KMaterialsAnim() = default;
KMaterialsAnim::~KMaterialsAnim() = default;

KMaterialsAnim* KMaterialsAnim::getNew()
{
    return new KMaterialsAnim();
}

void KMaterialsAnim::destroy()
{
    delete this;
}

KMaterialAnim* KMaterialsAnim::allocMaterialsAnim(unsigned int count)
{
    return K_allocAnimArray(m_materialsAnim, m_materialsAnimNumber, count);
}

void KMaterialsAnim::clearMaterialsAnim()
{
    allocMaterialsAnim(0);
}

KMaterialAnim* KMaterialsAnim::getMaterialAnim(unsigned int index) const
{
    // With three animations, index 2 is the last valid one; an empty array gives null for every
    // index.
    return index < m_materialsAnimNumber ? &m_materialsAnim[index] : nullptr;
}
