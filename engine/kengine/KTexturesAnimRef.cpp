/*
 * Holds one animation object at all times: the constructor makes an empty one when given null,
 * load() swaps in a new one, and clear() empties the current one in place.
 */
#include "KTexturesAnimRef.h"

#include "KTexturesAnim.h"
#include "KEngine.h"

KTexturesAnimRef::KTexturesAnimRef(KTexturesAnim* anim, const char* filename)
    : m_anim(anim ? anim : KTexturesAnim::getNew())
{
    setFilename(filename);
}

KTexturesAnimRef::~KTexturesAnimRef()
{
    m_anim->destroy();
}

KTexturesAnimRef* KTexturesAnimRef::getNew(KTexturesAnim* anim, const char* filename)
{
    return new KTexturesAnimRef(anim, filename);
}

bool KTexturesAnimRef::load()
{
    if (getFilename()[0] == '\0')
        return false;
    // A separate object takes the data, so a loader that fails halfway leaves the current
    // animation as it was.
    KTexturesAnim* fresh = KTexturesAnim::getNew();
    if (!KEngine::getInstance()->getTexturesAnimLoader()->loadData(getFilename(), fresh))
    {
        fresh->destroy();
        return false;
    }
    m_anim->destroy();
    m_anim = fresh;
    return true;
}

void KTexturesAnimRef::clear()
{
    m_anim->clearTexturesAnim();
}

void KTexturesAnimRef::destroy()
{
    delete this;
}
