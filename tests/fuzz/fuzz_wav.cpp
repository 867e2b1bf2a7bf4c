// Loads the fuzz bytes as a WAV sound through K_fopen (an in-memory file served by a file-open
// hook) and, when it loads, touches every sample byte so out-of-range sizes show.
#include "FuzzLoaders.h"

#include "KWavLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzSoundLoad("fuzz.wav", data, size, readWavSound);
    return 0;
}
