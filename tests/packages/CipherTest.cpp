// The ciphers against published vectors, the tail scramble's byte order, and the key setting.
#include "KNpkCipher.h"
#include "KNpkNameHash.h"
#include "KPackageSettings.h"
#include "KLog.h"
#include "NpkTestSupport.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>

// Each cipher works in place on one block of two 32-bit words. Deciphering starts from the words
// just enciphered, so both directions must agree with each other as well as with the constants.
TEST(NpkCipher, BlockCiphersMatchPublishedVectors)
{
    const uint32_t zeroKey[4] = {0, 0, 0, 0};
    uint32_t v[2] = {0, 0};
    KNpkCipher::teaEncipherBlock(v, zeroKey);
    EXPECT_EQ(v[0], 0x41EA3A0Au);
    EXPECT_EQ(v[1], 0x94BAA940u);
    KNpkCipher::teaDecipherBlock(v, zeroKey);
    EXPECT_EQ(v[0], 0u);
    EXPECT_EQ(v[1], 0u);

    uint32_t w[2] = {0, 0};
    KNpkCipher::xxteaEncipherBlock(w, zeroKey);
    EXPECT_EQ(w[0], 0x053704ABu);
    EXPECT_EQ(w[1], 0x575D8C80u);
    KNpkCipher::xxteaDecipherBlock(w, zeroKey);
    EXPECT_EQ(w[0], 0u);
    EXPECT_EQ(w[1], 0u);
}

TEST(NpkCipher, TailScrambleOfFiveBytesUsesKeyWords03210AndMarkerBytes43210)
{
    const KPackageSettings s = npktest::testSettings();
    // key words as signed % 255: 208, -14, -209, 13. Byte k uses key word (4 - k) mod 4 and
    // marker byte 4 - k: words 0, 3, 2, 1, 0 and marker bytes 4, 3, 2, 1, 0.
    const unsigned char expectedXxtea[5] = {0xBD, 0x20, 0x7B, 0xAA, 0x88};
    const unsigned char expectedTea[5] = {0xBD, 0x20, 0x6E, 0xB7, 0x84};

    // Thirteen bytes are one whole 8-byte block and a tail of five. Bytes 0 to 7 belong to the
    // block, and the scramble must leave them alone.
    std::vector<unsigned char> data(13, 0);
    KNpkCipher::tailScramble(data.data(), data.size(), s.key, s.xxteaMarker);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(data[i], 0) << i;
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(data[8 + k], expectedXxtea[k]) << k;
    // A second pass restores the input: the scramble is its own inverse, so the same call serves
    // both directions.
    KNpkCipher::tailScramble(data.data(), data.size(), s.key, s.xxteaMarker);
    EXPECT_EQ(data, std::vector<unsigned char>(13, 0));

    std::vector<unsigned char> tea(13, 0);
    // This time the scramble is reached through the cipher's tail flag. The first eight bytes are
    // enciphered here, so the loop looks at the tail alone.
    KNpkCipher::teaEncipher(tea.data(), tea.size(), s, true);
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(tea[8 + k], expectedTea[k]) << k;
    KNpkCipher::teaDecipher(tea.data(), tea.size(), s, true);
    EXPECT_EQ(tea, std::vector<unsigned char>(13, 0));
}

// Of 21 bytes, two blocks cover 0 to 15 and the last five are the tail. With the flag off those
// five must pass through unchanged, while the blocks must not.
TEST(NpkCipher, WithoutTailTheTrailingBytesStayPlain)
{
    const KPackageSettings s = npktest::testSettings();
    std::string plain = npktest::bytesOf(3, 21);
    std::vector<unsigned char> d(plain.begin(), plain.end());
    KNpkCipher::xxteaEncipher(d.data(), d.size(), s, false);
    EXPECT_EQ(std::string(d.begin() + 16, d.end()), plain.substr(16));
    EXPECT_NE(std::string(d.begin(), d.begin() + 16), plain.substr(0, 16));
    KNpkCipher::xxteaDecipher(d.data(), d.size(), s, false);
    EXPECT_EQ(std::string(d.begin(), d.end()), plain);
}

TEST(NpkNameHash, BucketsAreCaseAndSeparatorBlindAndInRangeForAnyByte)
{
    EXPECT_EQ(KNpkNameHash::bucket("maps/a.png"), KNpkNameHash::bucket("MAPS/A.PNG"));
    // normalise changes the separator but keeps the case; ignoring case is left to bucket and
    // equal.
    EXPECT_EQ(KNpkNameHash::normalise("Maps\\A.PNG"), "Maps/A.PNG");
    EXPECT_TRUE(KNpkNameHash::equal("maps/a.png", "Maps/A.PNG"));
    EXPECT_FALSE(KNpkNameHash::equal("maps/a.png", "maps/b.png"));
    // Adler-32 of "wikipedia" (zlib.adler32) is 0x130603B8.
    EXPECT_EQ(KNpkNameHash::adler32Lowered("Wikipedia"), 0x130603B8u);
    std::string high(64, '\xE9');
    // With 0xE9 taken as 233, the Adler-32 low sum is 1 + 64 * 233 = 14913 and the high sum is
    // 26057 after reduction by 65521. The checksum modulo 257 is then 107, or 0x6B. Signed bytes
    // would give other sums.
    EXPECT_EQ(KNpkNameHash::bucket(high), 0x6Bu); // bytes above 127 count as unsigned
    // A long name of the largest byte value pushes the low sum past 65521, and the bucket must
    // still lie in 0 to 256.
    EXPECT_LT(KNpkNameHash::bucket(std::string(511, '\xFF')), 257u);
}

TEST(NpkSettings, KeyFromEnvironmentOrDefault)
{
    const KPackageSettings defaults = KPackageSettings::defaults();
    uint32_t key[4] = {1, 2, 3, 4};
    // A key is exactly 32 hex digits in either case. Each group of eight makes one word, most
    // significant digit first, so the last group, CCDDEEFF, becomes key[3].
    EXPECT_TRUE(KPackageSettings::parseKey("00112233445566778899aabbCCDDEEFF", key));
    EXPECT_EQ(key[0], 0x00112233u);
    EXPECT_EQ(key[3], 0xCCDDEEFFu);
    // The lengths 0, 4, 31 and 33 are wrong. The last two strings have 32 characters but contain
    // 'g' or 'x', so they fail on the digit check.
    for (const char* bad : {"", "0011", "00112233445566778899aabbccddeef", "00112233445566778899aabbccddeeff0",
                            "00112233445566778899aabbccddeefg", "0x112233445566778899aabbccddeeff"})
        EXPECT_FALSE(KPackageSettings::parseKey(bad, key)) << bad;
    // The rejected strings must not have overwritten the key parsed before them.
    EXPECT_EQ(key[0], 0x00112233u);

    setenv("KORVANE_PACKAGE_KEY", "0123456789abcdef0123456789ABCDEF", 1);
    KPackageSettings s = KPackageSettings::fromEnvironment();
    EXPECT_EQ(s.key[1], 0x89ABCDEFu);
    // The environment supplies the key alone; the marker still comes from the defaults.
    EXPECT_EQ(0, std::memcmp(s.xxteaMarker, defaults.xxteaMarker, 8));

    std::vector<KLogLine> lines;
    KLog::setCapture(&lines);
    // This value also has 32 characters, so it is refused for its content and not its length. The
    // default key is used instead, and the single error line must not repeat the value.
    setenv("KORVANE_PACKAGE_KEY", "not-a-key-but-a-secret-passw0rd!", 1);
    s = KPackageSettings::fromEnvironment();
    // Capture and variable are undone before the checks, because a failing ASSERT returns at once
    // and would leave both set for later tests.
    KLog::setCapture(nullptr);
    unsetenv("KORVANE_PACKAGE_KEY");
    EXPECT_EQ(0, std::memcmp(s.key, defaults.key, sizeof(s.key)));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, K_LOG_ERROR);
    EXPECT_EQ(lines[0].text.find("passw0rd"), std::string::npos);
}
