/*
 * Decodes a sound file and sends its samples to one sound buffer, which is created when first
 * needed and reused by later updates. clear() deletes that buffer and drops the loaded mark, and
 * destroy() runs clear() before freeing the reference.
 */
#include "KSoundRef.h"

#include "KEngine.h"
#include "KSound.h"
#include "KSoundContext.h"

KSoundRef::KSoundRef(unsigned int bufferId, const char* filename) : m_bufferId(bufferId), m_loaded(bufferId != 0)
{
    setFilename(filename);
}

KSoundRef* KSoundRef::getNew(unsigned int bufferId, const char* filename)
{
    return new KSoundRef(bufferId, filename);
}

void KSoundRef::update()
{
    KEngine* engine = KEngine::getInstance();
    KSound sound;
    if (!engine->getSoundLoader()->loadData(getFilename(), &sound))
    {
        m_loaded = false;
        return;
    }
    // Set before the context check, so a decoded file counts as loaded even without a sound
    // context.
    m_loaded = true;
    KSoundContext* context = engine->getSoundContext();
    if (!context)
        return;
    if (m_bufferId == 0)
        context->createSoundBuffer(&m_bufferId);
    if (m_bufferId != 0)
        context->sendSound(m_bufferId, &sound);
}

void KSoundRef::clear()
{
    m_loaded = false;
    if (m_bufferId == 0)
        return;
    if (KSoundContext* context = KEngine::getInstance()->getSoundContext())
        context->deleteSoundBuffer(m_bufferId);
    m_bufferId = 0;
}

void KSoundRef::destroy()
{
    clear();
    delete this;
}
