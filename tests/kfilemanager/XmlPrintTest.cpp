// The fast number formatting of the XML writers must print exactly what "%f" and "%d" print, or
// files written before and after would differ.
#include "KXmlPrint.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

std::string printed(float value)
{
    char buffer[400];
    snprintf(buffer, sizeof(buffer), "%f", (double)value);
    // The one difference: no negative zero.
    return strcmp(buffer, "-0.000000") == 0 ? std::string("0.000000") : std::string(buffer);
}

std::string formatted(float value)
{
    char buffer[400];
    return std::string(buffer, xmlFormatFloat(buffer, sizeof(buffer), value));
}

} // namespace

TEST(XmlPrint, FloatsFormatExactlyAsPrintf)
{
    const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.0000005f, 0.0000015f, 0.0000025f,
                           1.0f / 255.0f, 2.0f / 255.0f, 128.0f / 255.0f, 0.1f, 123456.789f,
                           FLT_MIN, -FLT_MIN, FLT_MAX, -FLT_MAX, 1e-10f, 9999999.5f,
                           INFINITY, -INFINITY, NAN};
    for (float value : edges)
        EXPECT_EQ(formatted(value), printed(value)) << "bits of " << printed(value);

    std::mt19937 random(42);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_real_distribution<float> small(-1000.0f, 1000.0f);
    for (int i = 0; i < 200000; i++)
    {
        uint32_t b = bits(random);
        float any;
        std::memcpy(&any, &b, sizeof(any));
        ASSERT_EQ(formatted(any), printed(any));
        float typical = small(random);
        ASSERT_EQ(formatted(typical), printed(typical));
    }
}

// Exact halves at the sixth decimal (k / 2^s) must round to even as printf does, and every
// magnitude around the limits of the integer path must agree, up to the largest floats.
TEST(XmlPrint, FloatsAtTiesAndMagnitudeEdgesFormatExactlyAsPrintf)
{
    for (int s = 1; s <= 40; s++)
        for (int k = 0; k < 3000; k++)
        {
            float value = std::ldexp((float)k, -s);
            ASSERT_EQ(formatted(value), printed(value)) << k << " / 2^" << s;
            ASSERT_EQ(formatted(-value), printed(-value)) << "-" << k << " / 2^" << s;
        }
    for (int e = -149; e <= 127; e++)
    {
        float value = std::ldexp(1.0f, e);
        float below = value, above = value;
        for (int i = 0; i < 64; i++)
        {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, INFINITY);
            ASSERT_EQ(formatted(below), printed(below)) << "2^" << e << " - " << i;
            ASSERT_EQ(formatted(above), printed(above)) << "2^" << e << " + " << i;
            ASSERT_EQ(formatted(-above), printed(-above)) << "-2^" << e << " - " << i;
        }
    }
}

TEST(XmlPrint, IntsFormatExactlyAsPrintf)
{
    for (int value : {0, 1, -1, 42, -65536, INT_MAX, INT_MIN})
    {
        char expected[32], buffer[32];
        snprintf(expected, sizeof(expected), "%d", value);
        EXPECT_EQ(std::string(buffer, xmlFormatInt(buffer, sizeof(buffer), value)), expected);
    }
}
