// Loads the fuzz bytes as a Ogg Vorbis sound through K_fopen (an in-memory file served by a file-open
// hook) and, when it loads, touches every sample byte so out-of-range sizes show.
#include "FuzzMemoryFile.h"
#include "KFileTools.h"
#include "KSound.h"
#include "KOggLoader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzMemoryHook hook;
    hook.set(data, size);
    K_registerFileOpenHook(&hook);
    KSound sound;
    if (readOggVorbisSound("fuzz.ogg", &sound))
    {
        const unsigned char* samples = (const unsigned char*)sound.getData();
        unsigned int sum = 0;
        for (size_t i = 0; i < sound.getSize(); i++)
            sum += samples[i];
        if (sound.getFormat() < K_SOUND_FORMAT_MONO8 || sound.getFormat() > K_SOUND_FORMAT_STEREO16)
            __builtin_trap();
        (void)sum;
    }
    K_registerFileOpenHook(nullptr);
    return 0;
}
