// KSound: decoded sound samples in memory with their format and sample rate, as sound loaders
// fill them and the sound context uploads them. The sound owns its sample bytes; a failed create
// leaves the sound as it was.
#pragma once

#include "KTypes.h"

#include <cstddef>
#include <vector>

class KSound
{
public:
    KSound() = default;

    // size is in bytes; the new samples are silence (see clear).
    // False (sound unchanged) for a format outside K_SOUND_FORMAT or memory that cannot be had.
    bool create(K_SOUND_FORMAT format, size_t size, unsigned int sampleRate);
    // Frees the samples; size and rate become 0.
    void destroy();

    // Null when there are no samples.
    void* getData() { return m_data.empty() ? nullptr : m_data.data(); }
    const void* getData() const { return m_data.empty() ? nullptr : m_data.data(); }
    // In bytes.
    size_t getSize() const { return m_data.size(); }
    K_SOUND_FORMAT getFormat() const { return m_format; }
    unsigned int getSampleRate() const { return m_sampleRate; }

    // Fills the samples with silence: 128 for unsigned 8-bit formats, 0 for signed 16-bit ones.
    void clear();

private:
    K_SOUND_FORMAT m_format = K_SOUND_FORMAT_MONO16;
    unsigned int m_sampleRate = 0;
    std::vector<unsigned char> m_data;
};
