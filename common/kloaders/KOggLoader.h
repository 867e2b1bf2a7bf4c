// Ogg Vorbis sound loader: decodes a whole mono or stereo Ogg Vorbis file into a signed 16-bit
// little-endian KSound, reading through K_fopen so packaged files load like loose ones. The file
// is always closed before the loader returns.
#pragma once

// The loader signature of the engine's sound chain: data is the target KSound. False, silently,
// for a null argument or a file that cannot be opened or does not start with "OggS" (left to the
// next loader of the chain); false, printing the reason and the file name to standard error,
// for an Ogg stream that is not Vorbis, has no known length, or other than 1 or 2 channels. The
// sound is unchanged when false.
// The sound holds the decoded samples up to the length the stream states. On a decoding error
// (such as a lost page) "ERROR: Error in sound file!" is printed, that result is skipped and
// decoding goes on, so the sound has a gap rather than losing its end; only a run of 64 errors
// in a row ends decoding early. The result is then still true.
bool readOggVorbisSound(const char* filename, void* data);
