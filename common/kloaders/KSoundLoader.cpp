/*
 * Puts the Ogg reader first: it declines foreign files silently, whereas readWavSound prints an
 * error.
 */
#include "KSoundLoader.h"

#include "KDataLoader.h"
#include "KOggLoader.h"
#include "KWavLoader.h"

void addSoundLoaders(KDataLoader* soundLoader)
{
    if (!soundLoader)
        return;
    soundLoader->addLoader(readOggVorbisSound);
    soundLoader->addLoader(readWavSound);
}
