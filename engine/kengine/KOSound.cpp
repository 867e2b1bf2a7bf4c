/*
 * Drives one source of the sound context for a scene object. The settings live in the members and
 * are pushed to the source once it exists, so they can be changed before the first play(), which
 * creates the source through prepareSource. Methods fetch the context when they need it and accept
 * that it may be null; a source id of 0 means that there is no source yet.
 */
#include "KOSound.h"

#include "KEngine.h"
#include "KSoundContext.h"
#include "KSoundRef.h"

namespace {

KSoundContext* getSoundContext()
{
    return KEngine::getInstance()->getSoundContext();
}

} // namespace

KOSound::KOSound(KSoundRef* soundRef) : m_soundRef(soundRef) {}

// The source id and its buffer id are left at 0 on purpose: with a shared id, both destructors
// would delete the same source.
KOSound::KOSound(const KOSound& sound)
    : KObject3d(sound),
      m_soundRef(sound.m_soundRef),
      m_looping(sound.m_looping),
      m_relative(sound.m_relative),
      m_pitch(sound.m_pitch),
      m_gain(sound.m_gain),
      m_radius(sound.m_radius),
      m_rolloff(sound.m_rolloff)
{
}

KOSound::~KOSound()
{
    if (m_sourceId == 0)
        return;
    if (KSoundContext* context = getSoundContext())
    {
        context->stopSource(m_sourceId);
        context->deleteSource(m_sourceId);
    }
}

void KOSound::setActive(bool active)
{
    if (!active)
        stop();
    KObject3d::setActive(active);
}

void KOSound::update()
{
    if (m_sourceId != 0)
    {
        if (KSoundContext* context = getSoundContext())
            context->setSourcePosition(m_sourceId, getTransformedPosition());
    }
    KObject3d::update();
}

void KOSound::setSoundRef(KSoundRef* soundRef)
{
    if (soundRef == m_soundRef)
        return;
    // The source keeps its old buffer here; the next play() sees that the ids differ and binds the
    // new one.
    stop();
    m_soundRef = soundRef;
}

bool KOSound::prepareSource()
{
    KSoundContext* context = getSoundContext();
    if (!context)
        return false;
    if (m_sourceId == 0)
    {
        // The buffer id is remembered so that play() can tell when the reference has moved on to
        // another buffer.
        m_sourceBufferId = m_soundRef ? m_soundRef->getBufferId() : 0;
        context->createSource(&m_sourceId, m_sourceBufferId);
        if (m_sourceId == 0)
            return false;
        // Setters called before this point only changed the members, so the new source has to
        // receive them all now.
        applySettings();
    }
    return true;
}

void KOSound::applySettings()
{
    KSoundContext* context = getSoundContext();
    // The setters rely on this exit: without a source they just store their value.
    if (!context || m_sourceId == 0)
        return;
    if (m_looping)
        context->enableSourceLoop(m_sourceId);
    else
        context->disableSourceLoop(m_sourceId);
    context->setSourceRelative(m_sourceId, m_relative);
    context->setSourcePitch(m_sourceId, m_pitch);
    context->setSourceGain(m_sourceId, m_gain);
    context->setSourceRadius(m_sourceId, m_radius);
    context->setSourceRolloff(m_sourceId, m_rolloff);
}

void KOSound::play()
{
    // The buffer is checked before prepareSource, so an object with no loaded sound does not
    // create a source by being played.
    const unsigned int bufferId = m_soundRef ? m_soundRef->getBufferId() : 0;
    if (bufferId == 0 || !prepareSource())
        return;
    KSoundContext* context = getSoundContext();
    // The reference may have made a new buffer since (reloaded or cleared and read again).
    if (m_sourceBufferId != bufferId)
    {
        // If the source was bound to buffer 3 and the reference now gives 5, it is stopped, bound
        // to 5, and 5 is remembered, so the next play() skips this block.
        context->stopSource(m_sourceId);
        context->setSourceBuffer(m_sourceId, bufferId);
        m_sourceBufferId = bufferId;
    }
    // update() moves only an existing source, so one just created has no position until it is set
    // here.
    context->setSourcePosition(m_sourceId, getTransformedPosition());
    context->playSource(m_sourceId);
}

void KOSound::pause()
{
    KSoundContext* context = getSoundContext();
    if (context && m_sourceId != 0)
        context->pauseSource(m_sourceId);
}

void KOSound::stop()
{
    KSoundContext* context = getSoundContext();
    if (context && m_sourceId != 0)
        context->stopSource(m_sourceId);
}

bool KOSound::isPlaying() const
{
    KSoundContext* context = getSoundContext();
    return context && m_sourceId != 0 && context->isSourcePlaying(m_sourceId);
}

bool KOSound::isPaused() const
{
    KSoundContext* context = getSoundContext();
    return context && m_sourceId != 0 && context->isSourcePaused(m_sourceId);
}

float KOSound::getTimePos() const
{
    KSoundContext* context = getSoundContext();
    return (context && m_sourceId != 0) ? context->getSourceTimePosition(m_sourceId) : 0.0f;
}

float KOSound::getSoundDuration() const
{
    KSoundContext* context = getSoundContext();
    // Asks the reference's buffer, not the source's, so the length is known before the first
    // play().
    const unsigned int bufferId = m_soundRef ? m_soundRef->getBufferId() : 0;
    return (context && bufferId != 0) ? context->getBufferDuration(bufferId) : 0.0f;
}

void KOSound::setLooping(bool looping)
{
    m_looping = looping;
    applySettings();
}

void KOSound::setRelative(bool relative)
{
    m_relative = relative;
    applySettings();
}

void KOSound::setPitch(float pitch)
{
    m_pitch = pitch;
    applySettings();
}

void KOSound::setGain(float gain)
{
    m_gain = gain;
    applySettings();
}

void KOSound::setRadius(float radius)
{
    m_radius = radius;
    applySettings();
}

void KOSound::setRolloff(float rolloff)
{
    m_rolloff = rolloff;
    applySettings();
}
