/*
 * Manages the array of per-texture animations through the shared allocation helper; the object
 * itself lives on the heap between getNew() and destroy().
 */
#include "KTexturesAnim.h"

#include "KAnimTools.h"
#include "KTextureAnim.h"

KTexturesAnim::KTexturesAnim() = default;
KTexturesAnim::~KTexturesAnim() = default;

KTexturesAnim* KTexturesAnim::getNew()
{
    return new KTexturesAnim();
}

void KTexturesAnim::destroy()
{
    delete this;
}

KTextureAnim* KTexturesAnim::allocTexturesAnim(unsigned int count)
{
    return K_allocAnimArray(m_texturesAnim, m_texturesAnimNumber, count);
}

void KTexturesAnim::clearTexturesAnim()
{
    allocTexturesAnim(0);
}

KTextureAnim* KTexturesAnim::getTextureAnim(unsigned int index) const
{
    // With a count of 0 every index fails, so an empty array is never indexed.
    return index < m_texturesAnimNumber ? &m_texturesAnim[index] : nullptr;
}
