// The sample generator's file writers: PNG images (through libpng), 8-bit PCM WAV sounds and
// plain text files. Each writes a temporary file beside the target and renames it over the
// target, so an interrupted run never leaves a half-written file. Output is a pure function of
// the input: no time stamps, no text chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// pixels: width * height RGB triplets, rows from the top. False when the file cannot be written.
bool writePng(const std::string& path, unsigned int width, unsigned int height, const std::vector<uint8_t>& pixels);
// samples: unsigned 8-bit mono PCM at rate samples per second.
bool writeWav(const std::string& path, unsigned int rate, const std::vector<uint8_t>& samples);
bool writeTextFile(const std::string& path, const std::string& text);
// Byte copy of source to path.
bool copyBinaryFile(const std::string& source, const std::string& path);
