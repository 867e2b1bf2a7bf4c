#include "KOggLoader.h"

#include "KFileTools.h"
#include "KSound.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const int kChunkSize = 4096;
// A stream that yields nothing but errors this many times in a row has nothing left to decode.
const int kMaxErrorsInARow = 64;

size_t readCallback(void* destination, size_t size, size_t count, void* file)
{
    return K_fread(destination, size, count, (KFile*)file);
}

int seekCallback(void* file, ogg_int64_t offset, int whence)
{
    if (offset < std::numeric_limits<long>::min() || offset > std::numeric_limits<long>::max())
        return -1;
    return K_fseek((KFile*)file, (long)offset, whence);
}

int closeCallback(void* file)
{
    return K_fclose((KFile*)file);
}

long tellCallback(void* file)
{
    return K_ftell((KFile*)file);
}

} // namespace

bool readOggVorbisSound(const char* filename, void* data)
{
    KSound* sound = (KSound*)data;
    if (!filename || !sound)
        return false;

    // The first loader of the sound chain: anything that does not start like an Ogg stream
    // (a WAV file, a file that cannot be read) is left to the next loader without a word.
    KFile* file = K_fopen(filename, "rb");
    if (!file)
        return false;
    char signature[4] = {};
    bool isOgg = K_fread(signature, 1, 4, file) == 4 && memcmp(signature, "OggS", 4) == 0;
    if (!isOgg || K_fseek(file, 0, SEEK_SET) != 0)
    {
        K_fclose(file);
        return false;
    }

    ov_callbacks callbacks = {readCallback, seekCallback, closeCallback, tellCallback};
    OggVorbis_File stream;
    if (ov_open_callbacks(file, &stream, nullptr, 0, callbacks) < 0)
    {
        // A failed open leaves the file to its caller.
        K_fclose(file);
        fprintf(stderr, "ERROR Load Vorbis : \"%s\": input does not appear to be an ogg vorbis bitstream\n", filename);
        return false;
    }

    vorbis_info* info = ov_info(&stream, -1);
    int channels = info ? info->channels : 0;
    long rate = info ? info->rate : 0;
    if (channels != 1 && channels != 2)
    {
        fprintf(stderr, "ERROR Load Vorbis : \"%s\": unsupported format\n", filename);
        ov_clear(&stream);
        return false;
    }
    ogg_int64_t samples = ov_pcm_total(&stream, -1);
    if (samples < 0 || (uint64_t)samples > std::numeric_limits<size_t>::max() / 4)
    {
        fprintf(stderr, "ERROR Load Vorbis : \"%s\": unable to read the stream length\n", filename);
        ov_clear(&stream);
        return false;
    }
    size_t expected = (size_t)channels * (size_t)samples * 2;

    // Decoded into a growing buffer, so a stream whose stated length is far longer than its
    // packets costs only what it really decodes.
    std::vector<unsigned char> decoded;
    char chunk[kChunkSize];
    int bitstream = 0;
    int errorsInARow = 0;
    while (decoded.size() < expected)
    {
        long got = ov_read(&stream, chunk, kChunkSize, 0, 2, 1, &bitstream);
        if (got == 0)
            break;
        if (got < 0)
        {
            fprintf(stderr, "ERROR: Error in sound file!\n");
            if (++errorsInARow >= kMaxErrorsInARow)
                break;
            continue;
        }
        errorsInARow = 0;
        size_t take = std::min((size_t)got, expected - decoded.size());
        decoded.insert(decoded.end(), chunk, chunk + take);
    }
    ov_clear(&stream);

    K_SOUND_FORMAT format = channels == 1 ? K_SOUND_FORMAT_MONO16 : K_SOUND_FORMAT_STEREO16;
    if (!sound->create(format, decoded.size(), (unsigned int)rate))
        return false;
    if (!decoded.empty())
        memcpy(sound->getData(), decoded.data(), decoded.size());
    return true;
}
