/*
 * Holds seven key lists of a material animation and sends each allocation through KeyList::alloc,
 * so a list's count and array are replaced together.
 */
#include "KMaterialAnim.h"

#include "KAnimTools.h"
#include "KKey.h"

#include <initializer_list>

// Defined here, where KKey is complete, because unique_ptr needs the full type to delete the
// array.
KMaterialAnim::KMaterialAnim() = default;
KMaterialAnim::~KMaterialAnim() = default;

KKey* KMaterialAnim::KeyList::alloc(unsigned int count)
{
    return K_allocAnimArray(keys, number, count);
}

KKey* KMaterialAnim::allocOpacityKeys(unsigned int count) { return m_opacity.alloc(count); }
KKey* KMaterialAnim::allocShininessKeys(unsigned int count) { return m_shininess.alloc(count); }
KKey* KMaterialAnim::allocCustomValueKeys(unsigned int count) { return m_customValue.alloc(count); }
KKey* KMaterialAnim::allocDiffuseKeys(unsigned int count) { return m_diffuse.alloc(count); }
KKey* KMaterialAnim::allocSpecularKeys(unsigned int count) { return m_specular.alloc(count); }
KKey* KMaterialAnim::allocEmitKeys(unsigned int count) { return m_emit.alloc(count); }
KKey* KMaterialAnim::allocCustomColorKeys(unsigned int count) { return m_customColor.alloc(count); }

void KMaterialAnim::clearKeys()
{
    // Pointers are listed because a KeyList holds a unique_ptr and cannot be copied.
    for (KeyList* list : {&m_opacity, &m_shininess, &m_customValue, &m_diffuse, &m_specular, &m_emit, &m_customColor})
        list->alloc(0);
}
