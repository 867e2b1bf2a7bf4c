/*
 * Checks the arithmetic, rotation and interpolation of the vector types and the conversion between
 * byte and float colours. Inputs are small with results known by hand, so many comparisons are
 * exact; near3 and EXPECT_NEAR step in where sines, cosines or divisions round. Compound operators
 * are checked against the binary ones, and rotations against a right-handed table and against
 * their own reversal.
 */
#include "KColor.h"
#include "KVector2.h"
#include "KVector3.h"
#include "KVector4.h"
#include "MathTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using ktest::near3;

TEST(KVector3Test, ArithmeticAndCompoundOperatorsAgree)
{
    const KVector3 a(1, 2, 3);
    const KVector3 b(4, -5, 0.5f);

    EXPECT_EQ(KVector3(5, -3, 3.5f), a + b);
    EXPECT_EQ(KVector3(-3, 7, 2.5f), a - b);
    EXPECT_EQ(KVector3(4, -10, 1.5f), a * b);
    EXPECT_EQ(KVector3(0.25f, -0.4f, 6), a / b);
    EXPECT_EQ(KVector3(2, 4, 6), a * 2.0f);
    EXPECT_EQ(KVector3(2, 4, 6), 2.0f * a);
    EXPECT_EQ(KVector3(0.5f, 1, 1.5f), a / 2.0f);
    EXPECT_EQ(KVector3(-1, -2, -3), -a);

    KVector3 c = a;
    c += b;
    EXPECT_EQ(a + b, c);
    c -= b;
    EXPECT_EQ(a, c);
    c *= b;
    EXPECT_EQ(a * b, c);
    c /= b;
    EXPECT_TRUE(near3(a, c, 1e-6f));
    c *= 3.0f;
    EXPECT_EQ(a * 3.0f, c);
    c /= 3.0f;
    EXPECT_EQ(a, c);

    EXPECT_TRUE(a == KVector3(1, 2, 3));
    // Values 1e-4 apart must count as different: the comparison has no tolerance, so EXPECT_EQ on
    // vectors asks for exact values.
    EXPECT_TRUE(a != KVector3(1, 2, 3.0001f));
    EXPECT_FALSE(a != a);
}

TEST(KVector3Test, LengthNormalizeDotAndCross)
{
    const KVector3 v(3, 4, 12);
    EXPECT_FLOAT_EQ(13.0f, v.getLength());
    EXPECT_FLOAT_EQ(169.0f, v.getSquaredLength());
    EXPECT_TRUE(near3(KVector3(3.0f / 13, 4.0f / 13, 12.0f / 13), v.getNormalized(), 1e-6f));
    EXPECT_EQ(KVector3(3, 4, 12), v) << "getNormalized must not change the vector";

    KVector3 zero;
    zero.normalize();
    EXPECT_EQ(KVector3(0, 0, 0), zero) << "a zero vector stays zero, never NaN";
    EXPECT_EQ(KVector3(0, 0, 0), KVector3().getNormalized());

    // Right-handed: X × Y = Z, and the cross product is perpendicular to both inputs.
    EXPECT_EQ(KVector3(0, 0, 1), KVector3(1, 0, 0).crossProduct(KVector3(0, 1, 0)));
    EXPECT_EQ(KVector3(1, 0, 0), KVector3(0, 1, 0).crossProduct(KVector3(0, 0, 1)));
    const KVector3 a(1, 2, 3), b(-2, 0.5f, 4);
    const KVector3 c = a.crossProduct(b);
    EXPECT_NEAR(0.0f, c.dotProduct(a), 1e-5f);
    EXPECT_NEAR(0.0f, c.dotProduct(b), 1e-5f);
    EXPECT_FLOAT_EQ(1 * -2 + 2 * 0.5f + 3 * 4, a.dotProduct(b));
}

TEST(KVector3Test, RotationsAreRightHandedInDegrees)
{
    struct Case
    {
        const char* name;
        // A member function pointer lets one loop run all three turns. The outer parentheses in
        // (c.input.*c.rotated)(90.0f) are needed because a call binds tighter than .* does.
        KVector3 (KVector3::*rotated)(float) const;
        KVector3 axis;
        KVector3 input;
        KVector3 expected;
    };
    const Case cases[] = {
        {"X turns Y onto Z", &KVector3::getRotatedX, KVector3(1, 0, 0), KVector3(0, 1, 0), KVector3(0, 0, 1)},
        {"Y turns Z onto X", &KVector3::getRotatedY, KVector3(0, 1, 0), KVector3(0, 0, 1), KVector3(1, 0, 0)},
        {"Z turns X onto Y", &KVector3::getRotatedZ, KVector3(0, 0, 1), KVector3(1, 0, 0), KVector3(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(near3(c.expected, (c.input.*c.rotated)(90.0f), 1e-6f));
        EXPECT_TRUE(near3(c.expected, c.input.getRotatedAxis(90.0f, c.axis), 1e-6f));
        EXPECT_TRUE(near3(c.expected, c.input.getRotatedAxis(90.0f, c.axis * 5.0f), 1e-6f))
            << "the axis length must not matter";
        EXPECT_TRUE(near3(c.input, (c.input.*c.rotated)(360.0f), 1e-5f));
    }

    KVector3 v(1, 2, 3);
    // The turns are undone in reverse order; rotations about different axes do not commute, so
    // undoing X first would not lead back to (1, 2, 3).
    v.rotateX(30);
    v.rotateY(-45);
    v.rotateZ(100);
    v.rotateZ(-100);
    v.rotateY(45);
    v.rotateX(-30);
    EXPECT_TRUE(near3(KVector3(1, 2, 3), v, 1e-5f));

    // About an arbitrary axis: the length and the component along the axis are kept.
    const KVector3 axis = KVector3(1, 1, 1).getNormalized();
    // The components move one place on: the new x is the old z (0.5), y the old x (2) and z the
    // old y (-1).
    const KVector3 turned = KVector3(2, -1, 0.5f).getRotatedAxis(120.0f, axis);
    EXPECT_TRUE(near3(KVector3(0.5f, 2, -1), turned, 1e-5f)) << "120 degrees about (1,1,1) cycles x, y, z";

    KVector3 unchanged(1, 2, 3);
    unchanged.rotateAxis(45.0f, KVector3(0, 0, 0));
    EXPECT_EQ(KVector3(1, 2, 3), unchanged) << "a zero axis leaves the vector as it was";
}

TEST(KVector3Test, Lerp)
{
    const KVector3 a(0, 10, -4), b(10, 20, 4);
    EXPECT_EQ(a, a.lerp(b, 0.0f));
    EXPECT_EQ(b, a.lerp(b, 1.0f));
    // z goes from -4 to 4, so a quarter of the way is -4 + 0.25 × 8 = -2.
    EXPECT_EQ(KVector3(2.5f, 12.5f, -2), a.lerp(b, 0.25f));
}

TEST(KVector2Test, OperatorsLengthAndRotation)
{
    const KVector2 a(3, 4), b(1, -2);
    EXPECT_EQ(KVector2(4, 2), a + b);
    EXPECT_EQ(KVector2(2, 6), a - b);
    EXPECT_EQ(KVector2(3, -8), a * b);
    EXPECT_EQ(KVector2(-3, -4), -a);
    EXPECT_EQ(KVector2(1.5f, 2), a / 2.0f);
    KVector2 c = a;
    c -= b;
    c *= 0.5f;
    // (3 - 1, 4 + 2) = (2, 6), halved to (1, 3).
    EXPECT_EQ(KVector2(1, 3), c);
    EXPECT_FLOAT_EQ(5.0f, a.getLength());
    EXPECT_FLOAT_EQ(-5.0f, a.dotProduct(b));
    // In two dimensions the cross product is a single number, 3 × -2 - 4 × 1 = -10; its negative
    // sign says that b lies clockwise from a.
    EXPECT_FLOAT_EQ(3 * -2 - 4 * 1, a.crossProduct(b));
    EXPECT_EQ(KVector2(0.6f, 0.8f), a.getNormalized());
    EXPECT_EQ(KVector2(0, 0), KVector2().getNormalized());

    const KVector2 r = KVector2(1, 0).getRotated(90.0f);
    EXPECT_NEAR(0.0f, r.x, 1e-6f);
    EXPECT_NEAR(1.0f, r.y, 1e-6f);
    EXPECT_EQ(KVector2(2, 3), KVector2(0, 2).lerp(KVector2(4, 4), 0.5f));
}

TEST(KVector4Test, OperatorsAndConversions)
{
    const KVector4 a(1, 2, 3, 4), b(2, 2, 2, 2);
    EXPECT_EQ(KVector4(3, 4, 5, 6), a + b);
    EXPECT_EQ(KVector4(-1, 0, 1, 2), a - b);
    EXPECT_EQ(KVector4(2, 4, 6, 8), a * b);
    EXPECT_EQ(KVector4(0.5f, 1, 1.5f, 2), a / 2.0f);
    EXPECT_EQ(KVector4(-1, -2, -3, -4), -a);
    KVector4 c = a;
    c += b;
    c /= b;
    EXPECT_EQ(KVector4(1.5f, 2, 2.5f, 3), c);
    EXPECT_FLOAT_EQ(30.0f, a.getSquaredLength());
    EXPECT_FLOAT_EQ(20.0f, a.dotProduct(b));
    EXPECT_EQ(KVector4(0.5f, 0.5f, 0.5f, 0.5f), b.getNormalized());

    // Without a second argument w becomes 1, a point that a matrix translates; a direction needs
    // the explicit 0.
    EXPECT_EQ(KVector4(1, 2, 3, 1), KVector4(KVector3(1, 2, 3)));
    EXPECT_EQ(KVector4(1, 2, 3, 0), KVector4(KVector3(1, 2, 3), 0.0f));
    EXPECT_EQ(KVector3(1, 2, 3), a.getXYZ());
}

TEST(KColorTest, ConvertsToAndFromFloatColoursWithClamping)
{
    const KColor defaultColor;
    // A default colour is opaque: alpha starts at 255, not 0.
    EXPECT_EQ(KColor(0, 0, 0, 255), defaultColor);

    const KVector4 floats(KColor(255, 0, 51, 128));
    // A byte is divided by 255, not 256: 255 gives exactly 1 and 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(1.0f, floats.x);
    EXPECT_FLOAT_EQ(0.0f, floats.y);
    EXPECT_FLOAT_EQ(0.2f, floats.z);
    EXPECT_NEAR(0.502f, floats.w, 1e-3f);
    EXPECT_EQ(KColor(255, 0, 51, 128), KColor(floats)) << "bytes survive the round trip";

    // 0.5 × 255 = 127.5 is expected as 128, so the fraction is rounded, not dropped. NaN fails
    // both a below-0 and an above-1 test, so a plain clamp would pass it on to the integer
    // conversion, whose result is then undefined.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(KColor(255, 0, 0, 128), KColor(KVector4(7.5f, -2.0f, nan, 0.5f)))
        << "out-of-range values are clamped, NaN reads as 0";
    EXPECT_NE(KColor(1, 2, 3, 4), KColor(1, 2, 3, 5));
}
