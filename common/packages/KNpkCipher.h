// KNpkCipher: the package ciphers over 32-bit little-endian words with a key of four words:
// TEA and XXTEA (the corrected block TEA run on each 8-byte block as two words), both over the
// whole 8-byte blocks from the start of a buffer, and the tail scramble that covers the
// length mod 8 trailing bytes the block ciphers leave. The tail scramble is its own inverse.
// All functions work in place on buffers the caller owns.
#pragma once

#include <cstddef>
#include <cstdint>

struct KPackageSettings;

class KNpkCipher
{
public:
    // With tail, the trailing bytes are scrambled with the TEA marker; without, they stay plain.
    static void teaEncipher(unsigned char* data, size_t size, const KPackageSettings& settings, bool tail);
    static void teaDecipher(unsigned char* data, size_t size, const KPackageSettings& settings, bool tail);
    // With tail, the trailing bytes are scrambled with the XXTEA marker.
    static void xxteaEncipher(unsigned char* data, size_t size, const KPackageSettings& settings, bool tail);
    static void xxteaDecipher(unsigned char* data, size_t size, const KPackageSettings& settings, bool tail);

    // XORs the k-th of the r = size mod 8 trailing bytes with the low byte of
    // (signed key word (r-1-k) mod 4) % 255, XORed with marker byte r-1-k.
    static void tailScramble(unsigned char* data, size_t size, const uint32_t key[4],
                             const unsigned char marker[8]);

    // One 8-byte block, exposed for tests against published vectors.
    static void teaEncipherBlock(uint32_t v[2], const uint32_t key[4]);
    static void teaDecipherBlock(uint32_t v[2], const uint32_t key[4]);
    static void xxteaEncipherBlock(uint32_t v[2], const uint32_t key[4]);
    static void xxteaDecipherBlock(uint32_t v[2], const uint32_t key[4]);
};
