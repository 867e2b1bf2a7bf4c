/*
 * Allocates, silences and frees a sample buffer whose silence byte depends on the format.
 */
#include "KSound.h"

#include <cstring>
#include <new>
#include <stdexcept>

bool KSound::create(K_SOUND_FORMAT format, size_t size, unsigned int sampleRate)
{
    if (format < K_SOUND_FORMAT_MONO8 || format > K_SOUND_FORMAT_STEREO16)
        return false;

    // Filled aside and swapped in, so a failed allocation leaves the old samples.
    std::vector<unsigned char> data;
    try
    {
        data.assign(size, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    catch (const std::length_error&)
    {
        return false;
    }

    m_data.swap(data);
    m_format = format;
    m_sampleRate = sampleRate;
    // Needs m_format set, since it picks the silence byte.
    clear();
    return true;
}

void KSound::destroy()
{
    // Swapping releases the capacity, which vector::clear would keep.
    std::vector<unsigned char>().swap(m_data);
    m_sampleRate = 0;
}

void KSound::clear()
{
    if (m_data.empty())
        return;
    bool eightBit = m_format == K_SOUND_FORMAT_MONO8 || m_format == K_SOUND_FORMAT_STEREO8;
    memset(m_data.data(), eightBit ? 128 : 0, m_data.size());
}
