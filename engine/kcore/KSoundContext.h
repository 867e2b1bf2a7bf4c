// KSoundContext: the engine's abstract sound service. Sound objects and scripts play sounds
// through it by buffer and source ids; KALContext implements it on OpenAL, where the ids are
// OpenAL names. The declaration order of the operations is part of the interface and must not
// change.
//
// Ownership: buffers and sources belong to whoever created them and are deleted through this
// context; the context deletes none of them itself. Deleting a buffer first detaches it from every
// source that plays it. Id 0 means none. Out arguments are pointers the operation writes.
// The context must be current on the thread that calls it.
#pragma once

#include <cstddef>

#include "KTypes.h"

class KSound;
class KVector3;

class KSoundContext
{
public:
    virtual ~KSoundContext() {}

    virtual void makeCurrent() = 0;

    // Buffers
    virtual void createSoundBuffer(unsigned int* bufferId) = 0;
    // Stops and detaches every source playing the buffer first; id 0 does nothing.
    virtual void deleteSoundBuffer(unsigned int bufferId) = 0;
    // Copies the sound's samples into the buffer; a null sound does nothing.
    virtual void sendSound(unsigned int bufferId, const KSound* sound) = 0;
    // Copies size bytes of samples into the buffer.
    virtual void sendSoundData(unsigned int bufferId, K_SOUND_FORMAT format, const void* data,
                               size_t size, unsigned int frequency) = 0;
    // Seconds of sound held by the buffer.
    virtual float getBufferDuration(unsigned int bufferId) const = 0;

    // Sources
    // A new source playing the buffer (0 for none), at rest.
    virtual void createSource(unsigned int* sourceId, unsigned int bufferId) = 0;
    // Id 0 does nothing.
    virtual void deleteSource(unsigned int sourceId) = 0;
    virtual void enableSourceLoop(unsigned int sourceId) = 0;
    virtual void disableSourceLoop(unsigned int sourceId) = 0;
    // A relative source is positioned relative to the listener.
    virtual void setSourceRelative(unsigned int sourceId, bool relative) = 0;
    virtual void setSourceBuffer(unsigned int sourceId, unsigned int bufferId) = 0;
    virtual void setSourcePosition(unsigned int sourceId, const KVector3& position) = 0;
    // Distance within which the sound is heard at full gain.
    virtual void setSourceRadius(unsigned int sourceId, float radius) = 0;
    virtual void setSourcePitch(unsigned int sourceId, float pitch) = 0;
    virtual void setSourceGain(unsigned int sourceId, float gain) = 0;
    virtual void setSourceRolloff(unsigned int sourceId, float rolloff) = 0;
    // Playback position in seconds.
    virtual void setSourceOffset(unsigned int sourceId, float offset) = 0;
    virtual float getSourceOffset(unsigned int sourceId) const = 0;
    virtual void playSource(unsigned int sourceId) = 0;
    virtual void pauseSource(unsigned int sourceId) = 0;
    virtual void stopSource(unsigned int sourceId) = 0;
    virtual bool isSourcePaused(unsigned int sourceId) const = 0;
    virtual bool isSourcePlaying(unsigned int sourceId) const = 0;
    // Playback position in seconds within the buffer attached to the source.
    virtual float getSourceTimePosition(unsigned int sourceId) const = 0;

    // Streaming queues
    virtual void queueBuffers(unsigned int sourceId, const unsigned int* buffers, unsigned int count) = 0;
    // Writes the ids of count processed buffers taken off the queue.
    virtual void unqueueBuffers(unsigned int sourceId, unsigned int* buffers, unsigned int count) = 0;
    // 0 when the source cannot be asked.
    virtual int getBuffersQueued(unsigned int sourceId) const = 0;
    // 0 when the source cannot be asked.
    virtual int getBuffersProcessed(unsigned int sourceId) const = 0;

    // Listener at rest at position, looking along direction with the given up vector.
    virtual void updateListener(const KVector3& position, const KVector3& direction, const KVector3& up) = 0;
};
