// KPackageSettings: the secret that packages are enciphered with: a key of four 32-bit words and
// the two 8-byte marker constants of the tail scramble (one for TEA, one for XXTEA). The built-in
// default lives in KPackageSettings.cpp only; the environment variable KORVANE_PACKAGE_KEY (32 hex
// digits, the four words in order, most significant digit first) replaces the key. The editor,
// the publisher and the player all take their value from get(), so they read what they write.
#pragma once

#include <cstdint>

struct KPackageSettings
{
    uint32_t key[4];
    unsigned char teaMarker[8];
    unsigned char xxteaMarker[8];

    // The built-in values, ignoring the environment.
    static KPackageSettings defaults();
    // The defaults with the key taken from KORVANE_PACKAGE_KEY when it is set; a malformed value
    // is refused with a log line and the default key kept. Read afresh at each call.
    static KPackageSettings fromEnvironment();
    // fromEnvironment() as read on the first call, for the rest of the process.
    static const KPackageSettings& get();

    // Parses exactly 32 hex digits into four words; false (key untouched) for anything else.
    static bool parseKey(const char* text, uint32_t key[4]);
};
