// KALContext: the sound service on OpenAL. Construction opens the default device and makes a
// context on it current; the destructor releases that context and closes the device. Buffers and
// sources are OpenAL names owned by whoever created them; the context only remembers which buffer
// each of its sources was last given, so that deleting a buffer can first detach it everywhere.
// Problems are printed to standard error.
#pragma once

#include "KSoundContext.h"

#include <map>

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

class KALContext : public KSoundContext
{
public:
    // Prints a message and leaves the context without a device or context when OpenAL fails.
    KALContext();
    // For a machine without a sound card: when OPENAL's default device cannot be opened (tried
    // in a child process, its library messages discarded) and ALSOFT_DRIVERS is not set (or empty), sets
    // it to "null" so this process's contexts open the null device, and prints one warning.
    // Call at the very start of main, before any thread or OpenAL call exists: OpenAL reads
    // ALSOFT_DRIVERS once, on its first call. True when the null device was chosen.
    static bool fallBackToNullDeviceWithoutDefault();
    // Does not delete the buffers and sources.
    ~KALContext() override;
    KALContext(const KALContext&) = delete;
    KALContext& operator=(const KALContext&) = delete;

    void makeCurrent() override;

    // Buffers
    void createSoundBuffer(unsigned int* bufferId) override;
    void deleteSoundBuffer(unsigned int bufferId) override;
    void sendSound(unsigned int bufferId, const KSound* sound) override;
    // A format outside K_SOUND_FORMAT uploads as mono 8-bit.
    void sendSoundData(unsigned int bufferId, K_SOUND_FORMAT format, const void* data, size_t size,
                       unsigned int frequency) override;
    // Size over bytes per sample, channels and frequency; 0 for an empty or unknown buffer.
    float getBufferDuration(unsigned int bufferId) const override;

    // Sources
    void createSource(unsigned int* sourceId, unsigned int bufferId) override;
    void deleteSource(unsigned int sourceId) override;
    void enableSourceLoop(unsigned int sourceId) override;
    void disableSourceLoop(unsigned int sourceId) override;
    void setSourceRelative(unsigned int sourceId, bool relative) override;
    void setSourceBuffer(unsigned int sourceId, unsigned int bufferId) override;
    void setSourcePosition(unsigned int sourceId, const KVector3& position) override;
    void setSourceRadius(unsigned int sourceId, float radius) override;
    void setSourcePitch(unsigned int sourceId, float pitch) override;
    void setSourceGain(unsigned int sourceId, float gain) override;
    void setSourceRolloff(unsigned int sourceId, float rolloff) override;
    void setSourceOffset(unsigned int sourceId, float offset) override;
    float getSourceOffset(unsigned int sourceId) const override;
    void playSource(unsigned int sourceId) override;
    void pauseSource(unsigned int sourceId) override;
    void stopSource(unsigned int sourceId) override;
    bool isSourcePaused(unsigned int sourceId) const override;
    bool isSourcePlaying(unsigned int sourceId) const override;
    // 0 when the source has no buffer.
    float getSourceTimePosition(unsigned int sourceId) const override;

    // Streaming queues
    void queueBuffers(unsigned int sourceId, const unsigned int* buffers, unsigned int count) override;
    void unqueueBuffers(unsigned int sourceId, unsigned int* buffers, unsigned int count) override;
    int getBuffersQueued(unsigned int sourceId) const override;
    int getBuffersProcessed(unsigned int sourceId) const override;

    void updateListener(const KVector3& position, const KVector3& direction, const KVector3& up) override;

    // False when construction failed to open the device or make the context.
    bool isReady() const { return m_context != nullptr; }

private:
    // Bytes per second of the buffer's samples; 0 for an empty or unknown buffer.
    float getBufferByteRate(unsigned int bufferId) const;

    std::map<unsigned int, unsigned int> m_sources;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
};
