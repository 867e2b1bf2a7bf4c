/*
 * Wraps one materials animation that is replaced as a whole on a successful load and is never
 * null, since the constructor creates an empty one when given none.
 */
#include "KMaterialsAnimRef.h"

#include "KMaterialsAnim.h"
#include "KEngine.h"

KMaterialsAnimRef::KMaterialsAnimRef(KMaterialsAnim* anim, const char* filename)
    : m_anim(anim ? anim : KMaterialsAnim::getNew())
{
    setFilename(filename);
}

KMaterialsAnimRef::~KMaterialsAnimRef()
{
    m_anim->destroy();
}

KMaterialsAnimRef* KMaterialsAnimRef::getNew(KMaterialsAnim* anim, const char* filename)
{
    return new KMaterialsAnimRef(anim, filename);
}

bool KMaterialsAnimRef::load()
{
    if (getFilename()[0] == '\0')
        return false;
    // Loading into a separate object keeps the current animation intact when the loader fails.
    KMaterialsAnim* fresh = KMaterialsAnim::getNew();
    if (!KEngine::getInstance()->getMaterialsAnimLoader()->loadData(getFilename(), fresh))
    {
        fresh->destroy();
        return false;
    }
    // Pointers to the old animation dangle from here.
    m_anim->destroy();
    m_anim = fresh;
    return true;
}

void KMaterialsAnimRef::clear()
{
    m_anim->clearMaterialsAnim();
}

void KMaterialsAnimRef::destroy()
{
    delete this;
}
