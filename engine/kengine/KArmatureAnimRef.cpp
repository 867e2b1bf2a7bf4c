/*
 * Keeps one armature animation alive and swaps it for a freshly read one on a successful load.
 */
#include "KArmatureAnimRef.h"

#include "KArmatureAnim.h"
#include "KEngine.h"

KArmatureAnimRef::KArmatureAnimRef(KArmatureAnim* anim, const char* filename)
    : m_anim(anim ? anim : KArmatureAnim::getNew())
{
    setFilename(filename);
}

KArmatureAnimRef::~KArmatureAnimRef()
{
    m_anim->destroy();
}

KArmatureAnimRef* KArmatureAnimRef::getNew(KArmatureAnim* anim, const char* filename)
{
    return new KArmatureAnimRef(anim, filename);
}

bool KArmatureAnimRef::load()
{
    if (getFilename()[0] == '\0')
        return false;
    // The loader fills a separate object, so a failed read cannot leave the current animation half
    // changed; the old one is destroyed after success.
    KArmatureAnim* fresh = KArmatureAnim::getNew();
    if (!KEngine::getInstance()->getArmatureAnimLoader()->loadData(getFilename(), fresh))
    {
        fresh->destroy();
        return false;
    }
    m_anim->destroy();
    m_anim = fresh;
    return true;
}

void KArmatureAnimRef::clear()
{
    m_anim->clearBonesAnim();
}

void KArmatureAnimRef::destroy()
{
    delete this;
}
