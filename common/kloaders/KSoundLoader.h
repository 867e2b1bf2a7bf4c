// The sound loaders of the engine's sound chain (the target of the chain is a KSound).
#pragma once

class KDataLoader;

// Adds readOggVorbisSound, then readWavSound; a null chain does nothing.
void addSoundLoaders(KDataLoader* soundLoader);
