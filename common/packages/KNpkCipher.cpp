/*
 * Enciphers and deciphers buffers in place. The four buffer functions share one path: forEachBlock
 * reads each 8-byte block as two words, passes them to the block function it was given and writes
 * them back, then tailScramble, if asked for, covers the bytes left over. Nothing here records the
 * cipher, key or tail flag used, so the caller must decipher with the same ones.
 */
#include "KNpkCipher.h"

#include "KNpkFormat.h"
#include "KPackageSettings.h"

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kRounds = 32;

using BlockFunction = void (*)(uint32_t v[2], const uint32_t key[4]);

void forEachBlock(unsigned char* data, size_t size, const uint32_t key[4], BlockFunction function)
{
    // With 20 bytes the blocks start at 0 and 8; at 16 the test 24 <= 20 fails, and the last 4
    // bytes stay as they are.
    for (size_t i = 0; i + 8 <= size; i += 8)
    {
        uint32_t v[2] = {npk::readU32(data + i), npk::readU32(data + i + 4)};
        function(v, key);
        npk::writeU32(data + i, v[0]);
        npk::writeU32(data + i + 4, v[1]);
    }
}

// With two words both neighbours are the same word, so y and z are equal at each call. The key
// word depends on position and round: p = 1 and e = 2 pick key[3].
inline uint32_t xxteaMx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t key[4])
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

} // namespace

void KNpkCipher::teaEncipherBlock(uint32_t v[2], const uint32_t key[4])
{
    uint32_t v0 = v[0], v1 = v[1], sum = 0;
    for (int i = 0; i < kRounds; i++)
    {
        sum += kDelta;
        v0 += ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
        v1 += ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
    }
    v[0] = v0;
    v[1] = v1;
}

void KNpkCipher::teaDecipherBlock(uint32_t v[2], const uint32_t key[4])
{
    // Starts at the sum enciphering ended with, wrapped to 32 bits, and steps back down.
    uint32_t v0 = v[0], v1 = v[1], sum = kDelta * kRounds;
    for (int i = 0; i < kRounds; i++)
    {
        // v1 is undone first, because enciphering computed it last, from the v0 already updated.
        v1 -= ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
        v0 -= ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
        sum -= kDelta;
    }
    v[0] = v0;
    v[1] = v1;
}

// The corrected block TEA with n = 2 words: 6 + 52 / n = 32 rounds.
void KNpkCipher::xxteaEncipherBlock(uint32_t v[2], const uint32_t key[4])
{
    uint32_t sum = 0, y, z = v[1];
    for (int round = 0; round < kRounds; round++)
    {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        y = v[1];
        z = v[0] += xxteaMx(sum, y, z, 0, e, key);
        y = v[0];
        z = v[1] += xxteaMx(sum, y, z, 1, e, key);
    }
}

void KNpkCipher::xxteaDecipherBlock(uint32_t v[2], const uint32_t key[4])
{
    uint32_t sum = kDelta * kRounds, y = v[0], z;
    for (int round = 0; round < kRounds; round++)
    {
        uint32_t e = (sum >> 2) & 3;
        z = v[0];
        y = v[1] -= xxteaMx(sum, y, z, 1, e, key);
        z = v[1];
        y = v[0] -= xxteaMx(sum, y, z, 0, e, key);
        sum -= kDelta;
    }
}

void KNpkCipher::tailScramble(unsigned char* data, size_t size, const uint32_t key[4],
                              const unsigned char marker[8])
{
    size_t r = size % 8;
    unsigned char* tail = data + (size - r);
    for (size_t k = 0; k < r; k++)
    {
        // Runs backwards: 13 bytes leave r = 5, so index goes from 4 to 0 and the first tail byte
        // takes key[0] and marker[4].
        size_t index = r - 1 - k;
        // The sign matters to the remainder: 0xFFFFFFFF is -1 here and gives the byte 0xFF, where
        // an unsigned remainder would give 0.
        int32_t word = static_cast<int32_t>(key[index % 4]);
        unsigned char keyByte = static_cast<unsigned char>(static_cast<uint32_t>(word % 255) & 0xFFu);
        tail[k] ^= keyByte ^ marker[index];
    }
}

void KNpkCipher::teaEncipher(unsigned char* data, size_t size, const KPackageSettings& settings, bool tail)
{
    forEachBlock(data, size, settings.key, teaEncipherBlock);
    if (tail)
        tailScramble(data, size, settings.key, settings.teaMarker);
}

void KNpkCipher::teaDecipher(unsigned char* data, size_t size, const KPackageSettings& settings, bool tail)
{
    // Blocks and tail cover separate bytes, so the tail need not be undone first.
    forEachBlock(data, size, settings.key, teaDecipherBlock);
    if (tail)
        tailScramble(data, size, settings.key, settings.teaMarker);
}

void KNpkCipher::xxteaEncipher(unsigned char* data, size_t size, const KPackageSettings& settings, bool tail)
{
    forEachBlock(data, size, settings.key, xxteaEncipherBlock);
    if (tail)
        tailScramble(data, size, settings.key, settings.xxteaMarker);
}

void KNpkCipher::xxteaDecipher(unsigned char* data, size_t size, const KPackageSettings& settings, bool tail)
{
    forEachBlock(data, size, settings.key, xxteaDecipherBlock);
    if (tail)
        tailScramble(data, size, settings.key, settings.xxteaMarker);
}
