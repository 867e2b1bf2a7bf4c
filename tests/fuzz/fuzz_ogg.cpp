// Loads the fuzz bytes as a Ogg Vorbis sound through K_fopen (an in-memory file served by a file-open
// hook) and, when it loads, touches every sample byte so out-of-range sizes show.
#include "FuzzLoaders.h"

#include "KOggLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzSoundLoad("fuzz.ogg", data, size, readOggVorbisSound);
    return 0;
}
