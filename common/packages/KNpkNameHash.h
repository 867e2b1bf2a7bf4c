// KNpkNameHash: how entity names are normalised, compared and spread over the hash buckets.
// Names keep '/' as separator (a '\\' is read as '/') and compare without regard to ASCII case.
// The bucket is the Adler-32 checksum of the lowered name modulo 257, computed on unsigned bytes
// so that any name, ASCII or not, lands in a valid bucket. Buckets are never stored in a file.
#pragma once

#include <cstddef>
#include <string>

class KNpkNameHash
{
public:
    // name with every '\\' turned into '/'.
    static std::string normalise(const char* name);
    // True when the two names are equal ignoring ASCII case (and '\\' against '/').
    static bool equal(const std::string& a, const std::string& b);
    static bool equal(const std::string& a, const char* b, size_t bLength);
    // Bucket index in [0, 257).
    static size_t bucket(const std::string& name);
    static size_t bucket(const char* name, size_t length);
    // The Adler-32 checksum of the name with A to Z lowered.
    static unsigned int adler32Lowered(const std::string& name);
    static unsigned int adler32Lowered(const char* name, size_t length);
};
