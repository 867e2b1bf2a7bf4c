// WAV sound loader: reads an uncompressed RIFF WAVE file with the canonical 44-byte header
// ("RIFF" at 0, "WAVE" at 8, "data" at 36, samples from byte 44) into a KSound. Chunks are not
// searched, so a file with another chunk before "data" is refused. 8- and 16-bit samples are kept
// as they are; 24- and 32-bit PCM and 32-bit float samples are converted to signed 16-bit with the
// same channels and rate. Reads through K_fopen, so packaged files load like loose ones.
#pragma once

// The loader signature of the engine's sound chain (its last loader): data is the target KSound.
// False (printing the reason with the file name to standard error, sound unchanged) for a null
// argument, a file that cannot be read, a header other than the canonical one, a data chunk
// shorter than the header says, or a channel count other than 1 or 2.
bool readWavSound(const char* filename, void* data);
