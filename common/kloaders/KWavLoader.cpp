/*
 * Loads the whole file into memory, takes the format from fixed header offsets and fills a KSound
 * with the samples. Samples of 24 and 32 bits pass through convertTo16Bit, which writes directly
 * into the sound's buffer; the others are copied unchanged. The header checks all come before
 * sound->create, so a file they refuse does not touch the sound.
 */
#include "KWavLoader.h"

#include "KFileTools.h"
#include "KSound.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const size_t kHeaderSize = 44;
const unsigned int kFormatFloat = 3;

unsigned int readLittle16(const unsigned char* bytes)
{
    return (unsigned int)bytes[0] | ((unsigned int)bytes[1] << 8);
}

uint32_t readLittle32(const unsigned char* bytes)
{
    return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) | ((uint32_t)bytes[3] << 24);
}

// The top 16 bits of each little-endian sample of 3 or 4 bytes (or a 32-bit float scaled to the
// 16-bit range), for whole frames only.
void convertTo16Bit(const unsigned char* samples, size_t count, unsigned int sampleBytes, bool isFloat,
                    unsigned char* output)
{
    for (size_t i = 0; i < count; i++)
    {
        const unsigned char* sample = samples + i * sampleBytes;
        int16_t value;
        if (isFloat)
        {
            uint32_t bits = readLittle32(sample);
            float f;
            memcpy(&f, &bits, sizeof(f));
            // True only for a NaN, which is unequal to itself. Without this, fmin would return 1.0
            // and the NaN would be heard as a full-scale sample instead of silence.
            if (!(f == f))
                f = 0.0f;
            // Clamping first makes the scaled value fit 16 bits: 1.5 becomes 1.0 and then 32767,
            // and -1.0 becomes -32767.
            f = std::fmax(-1.0f, std::fmin(1.0f, f));
            value = (int16_t)std::lrint(f * 32767.0f);
        }
        else
        {
            // The low bytes are dropped without rounding: the 24-bit sample 0x56 0x34 0x12 is read
            // from offset 1 and gives 0x1234.
            value = (int16_t)(uint16_t)readLittle16(sample + sampleBytes - 2);
        }
        output[i * 2] = (unsigned char)((uint16_t)value & 0xff);
        output[i * 2 + 1] = (unsigned char)((uint16_t)value >> 8);
    }
}

} // namespace

bool readWavSound(const char* filename, void* data)
{
    KSound* sound = (KSound*)data;
    if (!filename || !sound)
        return false;

    std::vector<unsigned char> file;
    if (!K_readWholeFile(filename, &file))
    {
        fprintf(stderr, "ERROR: Could not open WAV sound file \"%s\"!\n", filename);
        return false;
    }

    const unsigned char* bytes = file.data();
    if (file.size() < kHeaderSize || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0 ||
        memcmp(bytes + 36, "data", 4) != 0)
    {
        fprintf(stderr, "ERROR: \"%s\" is not a valid WAV file!\n", filename);
        return false;
    }

    unsigned int formatTag = readLittle16(bytes + 20);
    unsigned int channels = readLittle16(bytes + 22);
    unsigned int sampleRate = readLittle32(bytes + 24);
    unsigned int bits = readLittle16(bytes + 34);
    uint32_t dataSize = readLittle32(bytes + 40);
    // The subtraction cannot wrap, as the file is already known to hold at least the 44 header
    // bytes.
    if (dataSize > file.size() - kHeaderSize)
    {
        fprintf(stderr, "ERROR: WAV file \"%s\": its data chunk is shorter than its header says (%zu of %u bytes)\n",
                filename, file.size() - kHeaderSize, (unsigned int)dataSize);
        return false;
    }
    if (channels != 1 && channels != 2)
    {
        fprintf(stderr, "Could not load WAV file \"%s\"! Unknown format!\n", filename);
        return false;
    }

    const unsigned char* samples = bytes + kHeaderSize;
    bool stereo = channels == 2;
    if (bits == 24 || bits == 32)
    {
        unsigned int sampleBytes = bits / 8;
        // Counts samples, not frames: 13 bytes of 24-bit stereo hold 2 whole frames, so count is 4
        // and the sound takes 8 bytes.
        size_t count = dataSize / (sampleBytes * channels) * channels;
        K_SOUND_FORMAT format = stereo ? K_SOUND_FORMAT_STEREO16 : K_SOUND_FORMAT_MONO16;
        if (!sound->create(format, count * 2, sampleRate))
            return false;
        // The format tag matters only at 32 bits, where integer and float samples have the same
        // size.
        convertTo16Bit(samples, count, sampleBytes, bits == 32 && formatTag == kFormatFloat,
                       (unsigned char*)sound->getData());
        return true;
    }

    bool sixteenBit = bits == 16;
    K_SOUND_FORMAT format = stereo ? (sixteenBit ? K_SOUND_FORMAT_STEREO16 : K_SOUND_FORMAT_STEREO8)
                                   : (sixteenBit ? K_SOUND_FORMAT_MONO16 : K_SOUND_FORMAT_MONO8);
    // OpenAL takes whole frames only; a trailing partial frame is dropped.
    size_t frameBytes = (sixteenBit ? 2 : 1) * channels;
    // With 16-bit stereo a frame is 4 bytes, so 10 bytes of data are cut to 8.
    size_t size = dataSize / frameBytes * frameBytes;
    if (!sound->create(format, size, sampleRate))
        return false;
    if (size > 0)
        memcpy(sound->getData(), samples, size);
    return true;
}
