/*
 * Checks KQuaternion by asking the same question in two ways: angles and axis-angle input must
 * give the rotation that KMatrix4x4 and KVector3 give, and products and inverses must agree with
 * applying the rotations in turn. q and -q stand for one rotation, so where the sign may differ
 * the results are compared through sameRotation or by turning a vector. Zero quaternions, zero
 * axes and zero vectors are expected to fall back to the identity.
 */
#include "KMaths.h"
#include "KQuaternion.h"
#include "MathTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

using ktest::near3;
using ktest::nearMatrix;
using ktest::sameRotation;

namespace {

const KVector3 kEulerTable[] = {
    {0, 0, 0},    {40, 0, 0},      {90, 0, 0},       {180, 0, 0},   {0, 0, 180},
    {0, 45, 0},   {0, -89, 0},     {0, 0, -135},     {30, 60, 90},  {-120, 10, 170},
    {10, -20, 30}, {179, -45, -179}, {-60, -75, 45},  {45, 89, -30}, {0.5f, 0.25f, -0.125f},
};

} // namespace

TEST(KQuaternionTest, EulerAnglesShareTheMatrixConventionAndRoundTrip)
{
    for (const KVector3& angles : kEulerTable)
    {
        SCOPED_TRACE(::testing::PrintToString(angles));
        KQuaternion q;
        q.setFromAngles(angles);
        KMatrix4x4 m;
        m.setRotationEuler(angles);
        EXPECT_TRUE(nearMatrix(m, q.getMatrix(), 1e-5f));

        const KVector3 back = q.getEulerAngles();
        EXPECT_TRUE(near3(angles, back, 2e-3f));
        KQuaternion again;
        again.setFromAngles(back);
        // The sign may differ after the round trip, so the components cannot be compared directly.
        EXPECT_TRUE(sameRotation(q, again, 1e-5f));
    }

    // At the pole the angles change but the rotation does not.
    KQuaternion pole;
    pole.setFromAngles(25, 90, 40);
    KQuaternion back;
    back.setFromAngles(pole.getEulerAngles());
    EXPECT_TRUE(sameRotation(pole, back, 1e-5f));
}

TEST(KQuaternionTest, AxisAngleAndVectorRotation)
{
    struct Case
    {
        float angle;
        KVector3 axis;
    };
    // 200 must come back as 200 about (-1, 0, 1), not as 160 about the reversed axis. In the 1e-3
    // degree case x, y, z are only about 9e-6 long, and getAxis must still yield a unit axis.
    for (const Case& c : {Case{90, KVector3(0, 0, 1)}, Case{30, KVector3(1, 2, 3)}, Case{200, KVector3(-1, 0, 1)},
                          Case{1e-3f, KVector3(0, 1, 0)}})
    {
        SCOPED_TRACE(c.angle);
        KQuaternion q;
        q.setFromAxisAngle(c.angle, c.axis);
        EXPECT_NEAR(1.0f, std::sqrt(q.dotProduct(q)), 1e-6f);
        EXPECT_NEAR(c.angle, q.getAngle(), 1e-3f);
        EXPECT_TRUE(near3(c.axis.getNormalized(), q.getAxis(), 1e-4f));

        const KVector3 v(0.3f, -2, 5);
        EXPECT_TRUE(near3(v.getRotatedAxis(c.angle, c.axis), q * v, 1e-4f));
        EXPECT_TRUE(near3(q.getMatrix() * v, q * v, 1e-4f));
        KMatrix4x4 m;
        m.setRotationAxis(c.angle, c.axis);
        EXPECT_TRUE(nearMatrix(m, q.getMatrix(), 1e-5f));
    }

    KQuaternion none;
    none.setFromAxisAngle(45, KVector3(0, 0, 0));
    EXPECT_EQ(KQuaternion(), none) << "a zero axis gives the identity";
    EXPECT_FLOAT_EQ(0.0f, none.getAngle());
    EXPECT_EQ(KVector3(0, 0, 1), none.getAxis());

    // A non-unit quaternion still rotates without scaling.
    KQuaternion big;
    big.setFromAxisAngle(90, KVector3(0, 0, 1));
    // Tripling the components makes the squared length 9, so rotating without dividing by it would
    // stretch the vector ninefold.
    big = KQuaternion(big.x * 3, big.y * 3, big.z * 3, big.w * 3);
    EXPECT_TRUE(near3(KVector3(0, 1, 0), big * KVector3(1, 0, 0), 1e-5f));
    EXPECT_TRUE(near3(KVector3(0, 1, 0), big.getMatrix() * KVector3(1, 0, 0), 1e-5f));
}

TEST(KQuaternionTest, ProductAppliesTheRightOperandFirstAndInverseUndoes)
{
    KQuaternion a, b;
    a.setFromAngles(10, 50, -30);
    b.setFromAxisAngle(70, KVector3(1, -1, 2));
    const KVector3 v(4, 5, 6);
    EXPECT_TRUE(near3(a * (b * v), (a * b) * v, 1e-4f));
    EXPECT_TRUE(nearMatrix(a.getMatrix() * b.getMatrix(), (a * b).getMatrix(), 1e-5f));
    KQuaternion c = a;
    c *= b;
    EXPECT_EQ(a * b, c);

    EXPECT_TRUE(sameRotation(KQuaternion(), a * a.getInverse(), 1e-6f));
    EXPECT_TRUE(near3(v, a.getInverse() * (a * v), 1e-4f));
    // For length 2 the inverse is the conjugate divided by 4; the conjugate alone would give a
    // product of (0, 0, 0, 4), which sameRotation rejects because it compares lengths too.
    const KQuaternion scaled(a.x * 2, a.y * 2, a.z * 2, a.w * 2);
    const KQuaternion product = scaled * scaled.getInverse();
    EXPECT_TRUE(sameRotation(KQuaternion(), product, 1e-6f)) << "the inverse also undoes the length";
    EXPECT_EQ(KQuaternion(), KQuaternion(0, 0, 0, 0).getInverse());

    KQuaternion zero(0, 0, 0, 0);
    zero.normalize();
    EXPECT_EQ(KQuaternion(), zero) << "normalising a zero quaternion gives the identity";
}

TEST(KQuaternionTest, FromVectorsIsTheShortestRotation)
{
    struct Case
    {
        KVector3 source, destination;
        float angle;
    };
    // An angle of -1 tells the loop to work it out from the dot product. For exactly opposite
    // vectors the cross product is zero and any perpendicular axis is right, so the axis itself is
    // not prescribed.
    const Case cases[] = {
        {KVector3(1, 0, 0), KVector3(0, 1, 0), 90},
        {KVector3(0, 0, 1), KVector3(0, 0, 5), 0},
        {KVector3(0, 0, 1), KVector3(0, 0, -2), 180},
        {KVector3(1, 0, 0), KVector3(-3, 0, 0), 180},
        {KVector3(1, 2, 3), KVector3(-2, 0.5f, 1), -1},
        {KVector3(0, 0, 1), KVector3(1e-3f, 0, -1), -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.destination));
        KQuaternion q;
        q.setFromVectors(c.source, c.destination);
        EXPECT_TRUE(near3(c.destination.getNormalized(), q * c.source.getNormalized(), 1e-4f));
        const float angle = c.angle >= 0 ? c.angle
                                         : std::acos(c.source.getNormalized().dotProduct(
                                               c.destination.getNormalized())) * K_RAD_TO_DEG;
        EXPECT_NEAR(angle, q.getAngle(), 1e-2f);
        // With no turn there is no axis to check: the identity reports (0, 0, 1), which here is
        // the source itself.
        if (c.angle != 0)
        {
            EXPECT_NEAR(0.0f, q.getAxis().dotProduct(c.source.getNormalized()), 1e-4f)
                << "the axis is perpendicular to the source";
        }
    }

    KQuaternion none;
    none.setFromVectors(KVector3(0, 0, 0), KVector3(1, 0, 0));
    EXPECT_EQ(KQuaternion(), none);
}

TEST(KQuaternionTest, SlerpFollowsTheShorterArc)
{
    KQuaternion a, b;
    a.setFromAxisAngle(0, KVector3(0, 0, 1));
    b.setFromAxisAngle(90, KVector3(0, 0, 1));

    KQuaternion q;
    q.slerp(a, b, 0.0f);
    EXPECT_TRUE(sameRotation(a, q));
    q.slerp(a, b, 1.0f);
    EXPECT_TRUE(sameRotation(b, q));
    q.slerp(a, b, 0.5f);
    EXPECT_NEAR(45.0f, q.getAngle(), 1e-3f);
    EXPECT_TRUE(near3(KVector3(0, 0, 1), q.getAxis(), 1e-5f));
    EXPECT_TRUE(sameRotation(q, slerp(a, b, 0.5f)));

    // -b is the same rotation as b: the path must not swing the long way round.
    q.slerp(a, -b, 0.5f);
    // getAngle may report 315 for this 45 degree turn if the result has the opposite sign, so the
    // smaller of the two readings is used; the long way round would read 135.
    EXPECT_NEAR(45.0f, std::fmin(q.getAngle(), 360.0f - q.getAngle()), 1e-3f);

    // Nearly equal inputs still give a unit result.
    KQuaternion c;
    // At this angle the cosine between the inputs rounds to 1 in float, so slerp cannot divide by
    // a sine derived from it, and getAngle cannot read 0.005 from w alone.
    c.setFromAxisAngle(0.01f, KVector3(1, 0, 0));
    q.slerp(a, c, 0.5f);
    EXPECT_NEAR(1.0f, std::sqrt(q.dotProduct(q)), 1e-6f);
    EXPECT_NEAR(0.005f, q.getAngle(), 1e-4f);
}
