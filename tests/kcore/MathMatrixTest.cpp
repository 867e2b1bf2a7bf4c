/*
 * Checks KMatrix4x4 against hand-computed numbers, against KVector3's own rotations and against
 * itself, by building a transform, reading its parts back and rebuilding it. The tests share only
 * the constant angle table and the composed() helper, so they can run in any order. The
 * conventions they pin down lean on one another: column-major entries, angles in degrees, X then Y
 * then Z turns, and products whose right operand applies first.
 */
#include "KMaths.h"
#include "KMatrix4x4.h"
#include "MathTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

using ktest::near3;
using ktest::nearMatrix;

namespace {

// Euler angles inside the returned ranges, away from the y = ±90 pole (tested on its own).
const KVector3 kEulerTable[] = {
    {0, 0, 0},       {40, 0, 0},      {90, 0, 0},       {180, 0, 0},    {0, 0, 180},
    {-90, 0, 0},     {0, 45, 0},      {0, -89, 0},      {0, 0, 90},     {0, 0, -135},
    {30, 60, 90},    {-120, 10, 170}, {179, -45, -179}, {45, 89, -30},  {10, -20, 30},
    {90, 30, -90},   {-60, -75, 45},  {135, 5, 5},      {-10, 80, 170}, {0.5f, 0.25f, -0.125f},
};

// T · R · S built from position, Euler angles and scale, as engine objects compose it.
KMatrix4x4 composed(const KVector3& position, const KVector3& euler, const KVector3& scale)
{
    // scale() multiplies on the right, so it has to come last: it then stretches along the
    // object's own axes and leaves the translation in entries 12..14 unscaled.
    KMatrix4x4 m;
    m.setRotationEuler(euler);
    m.setTranslationPart(position);
    m.scale(scale);
    return m;
}

} // namespace

TEST(KMatrix4x4Test, EulerAnglesRoundTrip)
{
    for (const KVector3& angles : kEulerTable)
    {
        SCOPED_TRACE(::testing::PrintToString(angles));
        KMatrix4x4 m;
        m.setRotationEuler(angles);
        const KVector3 back = m.getEulerAngles();
        // Comparing angles works only inside the ranges getEulerAngles returns; outside them
        // another triple can stand for the same rotation. The matrix comparison below has no such
        // limit.
        EXPECT_TRUE(near3(angles, back, 2e-3f));

        KMatrix4x4 rebuilt;
        rebuilt.setRotationEuler(back);
        EXPECT_TRUE(nearMatrix(m, rebuilt, 1e-5f));
    }
}

TEST(KMatrix4x4Test, EulerOrderTurnsAboutXThenYThenZ)
{
    // Cameras look along -Z: Euler (90, 0, 0) looks along +Y, the editor's home tilt (40, 0, 0)
    // looks forward and down.
    KMatrix4x4 camera;
    camera.setRotationEuler(90, 0, 0);
    // Turning (0, 0, -1) by 90 about X gives y = -z·sin 90 = 1 and z = 0. At 40 degrees the same
    // formula gives y = 0.64 and z = -0.77.
    EXPECT_TRUE(near3(KVector3(0, 1, 0), camera.getRotatedVector3(KVector3(0, 0, -1)), 1e-6f));
    camera.setRotationEuler(40, 0, 0);
    const KVector3 forward = camera.getRotatedVector3(KVector3(0, 0, -1));
    EXPECT_GT(forward.y, 0.0f);
    EXPECT_LT(forward.z, 0.0f);

    // Lowering the Z angle turns the heading to the right (towards +X when looking along +Y).
    camera.setRotationEuler(90, 0, -10);
    EXPECT_GT(camera.getRotatedVector3(KVector3(0, 0, -1)).x, 0.0f);

    const KVector3 angles(25, -40, 70);
    const KVector3 p(1, 2, 3);
    KMatrix4x4 m;
    m.setRotationEuler(angles);
    EXPECT_TRUE(near3(p.getRotatedX(angles.x).getRotatedY(angles.y).getRotatedZ(angles.z), m * p, 1e-5f));
}

TEST(KMatrix4x4Test, EulerAtTheGimbalPoleKeepsTheRotation)
{
    // With y at ±90 the X and Z turns share one axis, so only their difference (at +90) or sum (at
    // -90) is defined. As z is returned as 0, x absorbs it: (30, 90, 20) comes back as about (10,
    // 90, 0) and (30, -90, 20) as (50, -90, 0). So x is not compared; the rebuilt matrix decides.
    const KVector3 poles[] = {{30, 90, 20}, {-50, 90, 0}, {30, -90, 20}, {170, -90, -60}};
    for (const KVector3& angles : poles)
    {
        SCOPED_TRACE(::testing::PrintToString(angles));
        KMatrix4x4 m;
        m.setRotationEuler(angles);
        const KVector3 back = m.getEulerAngles();
        EXPECT_NEAR(angles.y, back.y, 1e-3f);
        EXPECT_NEAR(0.0f, back.z, 1e-3f) << "at the pole z comes back 0";
        KMatrix4x4 rebuilt;
        rebuilt.setRotationEuler(back);
        EXPECT_TRUE(nearMatrix(m, rebuilt, 1e-5f));
    }
}

TEST(KMatrix4x4Test, EulerAnglesAndScaleOfAScaledMatrix)
{
    const KVector3 angles(30, -20, 110);
    const KMatrix4x4 m = composed(KVector3(5, 6, 7), angles, KVector3(2, 0.5f, 3));
    EXPECT_TRUE(near3(angles, m.getEulerAngles(), 2e-3f)) << "a non-uniform scale must not bend the angles";
    EXPECT_TRUE(near3(KVector3(2, 0.5f, 3), m.getScale(), 1e-5f));
    EXPECT_TRUE(near3(KVector3(5, 6, 7), m.getTranslationPart(), 0.0f));
}

TEST(KMatrix4x4Test, TransformsComposeLikeOpenGL)
{
    // translate, rotate and scale multiply on the right: the last one applies first.
    KMatrix4x4 m;
    m.translate(KVector3(10, 0, 0));
    m.rotate(KVector3(0, 0, 1), 90);
    m.scale(KVector3(2, 2, 2));
    // Read from the last call back: (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0), then
    // moved to (10, 2, 0). Applying the translation first would double and turn the 10 as well.
    EXPECT_TRUE(near3(KVector3(10, 2, 0), m * KVector3(1, 0, 0), 1e-5f));

    KMatrix4x4 t, r, s;
    t.translate(KVector3(10, 0, 0));
    r.setRotationAxis(90, KVector3(0, 0, 1));
    s.scale(KVector3(2, 2, 2));
    EXPECT_TRUE(nearMatrix(t * r * s, m, 1e-6f));
    KMatrix4x4 accumulated = t;
    accumulated *= r;
    accumulated *= s;
    EXPECT_TRUE(nearMatrix(m, accumulated, 1e-6f));

    // The 16 entries are column-major with the translation in 12..14.
    EXPECT_FLOAT_EQ(10.0f, m.entries[12]);
    EXPECT_NEAR(2.0f, m.entries[1], 1e-6f) << "first column is the image of X: (0, 2, 0)";

    const KVector4 h = m * KVector4(1, 0, 0, 0);
    EXPECT_TRUE(near3(KVector3(0, 2, 0), h.getXYZ(), 1e-6f)) << "w = 0 is a direction: no translation";
    EXPECT_FLOAT_EQ(0.0f, h.w);

    KMatrix4x4 unchanged = m;
    unchanged.rotate(KVector3(0, 0, 0), 45);
    EXPECT_EQ(m, unchanged) << "a zero rotation axis changes nothing";
}

TEST(KMatrix4x4Test, PartsCanBeSetWithoutDisturbingEachOther)
{
    KMatrix4x4 m;
    m.setTranslationPart(KVector3(1, 2, 3));
    m.setRotationEuler(10, 20, 30);
    EXPECT_EQ(KVector3(1, 2, 3), m.getTranslationPart()) << "setRotationEuler keeps the translation";

    m.setScale(KVector3(2, 3, 4));
    EXPECT_TRUE(near3(KVector3(2, 3, 4), m.getScale(), 1e-5f));
    EXPECT_TRUE(near3(KVector3(10, 20, 30), m.getEulerAngles(), 2e-3f)) << "setScale keeps the rotation";
    EXPECT_EQ(KVector3(1, 2, 3), m.getTranslationPart());

    KMatrix4x4 icon;
    icon.setScale(KVector3(5, 5, 5));
    icon.setTranslationPart(KVector3(0, 0, 9));
    const float expected[16] = {5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0, 0, 0, 9, 1};
    EXPECT_EQ(KMatrix4x4(expected), icon) << "identity with a scale and a translation";

    KMatrix4x4 flat;
    // scale() cannot undo a zero, since 0 × 3 stays 0 and the column has lost its direction;
    // setScale has to write the column afresh.
    flat.scale(KVector3(0, 1, 1));
    flat.setScale(KVector3(3, 1, 1));
    EXPECT_TRUE(near3(KVector3(3, 1, 1), flat.getScale(), 0.0f)) << "a zero column is rebuilt on its axis";

    m.setRotationAxis(90, KVector3(0, 0, 2));
    EXPECT_TRUE(near3(KVector3(0, 0, 90), m.getEulerAngles(), 1e-3f));
    EXPECT_EQ(KVector3(1, 2, 3), m.getTranslationPart());
}

TEST(KMatrix4x4Test, RotatedAndInverseRotatedVectors)
{
    const KMatrix4x4 m = composed(KVector3(100, 200, 300), KVector3(15, 35, -70), KVector3(1, 1, 1));
    const KVector3 v(1, -2, 0.5f);
    const KVector3 rotated = m.getRotatedVector3(v);
    EXPECT_TRUE(near3(m * v - m.getTranslationPart(), rotated, 1e-4f)) << "rotation only, no translation";
    EXPECT_TRUE(near3(v, m.getInverseRotatedVector3(rotated), 1e-5f));

    // With a scale s, the inverse rotated vector comes back multiplied by s; dividing by the
    // scale gives the pure inverse rotation (how rotations are expressed in an object's frame).
    const KVector3 scale(2, 4, 0.5f);
    const KMatrix4x4 scaled = composed(KVector3(), KVector3(15, 35, -70), scale);
    const KVector3 world(0, 0, 1);
    KMatrix4x4 pure;
    pure.setRotationEuler(15, 35, -70);
    EXPECT_TRUE(near3(pure.getInverseRotatedVector3(world), scaled.getInverseRotatedVector3(world) / scale, 1e-5f));
}

TEST(KMatrix4x4Test, InverseAndTranspose)
{
    const KMatrix4x4 m = composed(KVector3(3, -4, 5), KVector3(20, 40, 60), KVector3(2, 3, 0.5f));
    const KMatrix4x4 inverse = m.getInverse();
    EXPECT_TRUE(nearMatrix(KMatrix4x4(), m * inverse, 1e-5f));
    EXPECT_TRUE(nearMatrix(KMatrix4x4(), inverse * m, 1e-5f));
    const KVector3 p(7, 8, 9);
    EXPECT_TRUE(near3(p, inverse * (m * p), 1e-4f));
    EXPECT_NEAR(3.0f, m.getDeterminant(), 1e-4f) << "the determinant is the product of the scales";

    KMatrix4x4 projection;
    projection.setPerspectiveView(60, 1.5f, 0.1f, 500);
    EXPECT_TRUE(nearMatrix(KMatrix4x4(), projection * projection.getInverse(), 1e-4f));

    // Scaling y by 0 makes the determinant 0. The caller gets an identity and no failure signal;
    // getDeterminant can tell the cases apart.
    KMatrix4x4 singular;
    singular.scale(KVector3(1, 0, 1));
    EXPECT_EQ(KMatrix4x4(), singular.getInverse()) << "a singular matrix inverts to the identity";

    // Each entry holds its own index, so a transposed entry shows where it came from: entry 11 is
    // column 2, row 3 and must hold column 3, row 2, which is 3 × 4 + 2 = 14.
    float values[16];
    for (int i = 0; i < 16; i++)
        values[i] = static_cast<float>(i);
    const KMatrix4x4 t = KMatrix4x4(values).getTranspose();
    EXPECT_FLOAT_EQ(4.0f, t.entries[1]);
    EXPECT_FLOAT_EQ(1.0f, t.entries[4]);
    EXPECT_FLOAT_EQ(14.0f, t.entries[11]);
    EXPECT_EQ(KMatrix4x4(values), t.getTranspose());
}

TEST(KMatrix4x4Test, RelativeTransformRebuildsTheChildInItsParent)
{
    // How an object is re-parented: L = inverse(parent) × child, then position, Euler angles and
    // scale are read from L and the child must land where it was.
    const KMatrix4x4 parent = composed(KVector3(10, -5, 2), KVector3(0, 0, 45), KVector3(2, 2, 2));
    const KMatrix4x4 child = composed(KVector3(-3, 8, 1), KVector3(30, -10, 80), KVector3(1, 3, 0.5f));
    // The parent's scale is uniform. With different factors per axis, the turn between the two
    // frames would shear the columns of L, and position, angles and scale could not describe it.
    const KMatrix4x4 local = parent.getInverse() * child;

    // The image of an axis has the length of its column; here the child's (1, 3, 0.5) over the
    // parent's 2 gives (0.5, 1.5, 0.25).
    const KVector3 scale(local.getRotatedVector3(KVector3(1, 0, 0)).getLength(),
                         local.getRotatedVector3(KVector3(0, 1, 0)).getLength(),
                         local.getRotatedVector3(KVector3(0, 0, 1)).getLength());
    const KMatrix4x4 rebuilt = composed(local.getTranslationPart(), local.getEulerAngles(), scale);
    EXPECT_TRUE(nearMatrix(child, parent * rebuilt, 1e-4f));
}

TEST(KMatrix4x4Test, PerspectiveMatchesGluPerspective)
{
    KMatrix4x4 m;
    m.setPerspectiveView(90, 1, 1, 100);
    // cot(45°) = 1 gives entries 0 and 5, (far + near) / (near - far) = 101 / -99 gives entry 10,
    // and 2 · far · near / (near - far) = 200 / -99 gives entry 14.
    EXPECT_NEAR(1.0f, m.entries[0], 1e-6f);
    EXPECT_NEAR(1.0f, m.entries[5], 1e-6f);
    EXPECT_NEAR(-101.0f / 99.0f, m.entries[10], 1e-6f);
    EXPECT_FLOAT_EQ(-1.0f, m.entries[11]);
    EXPECT_NEAR(-200.0f / 99.0f, m.entries[14], 1e-6f);
    EXPECT_FLOAT_EQ(0.0f, m.entries[15]);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13})
        EXPECT_FLOAT_EQ(0.0f, m.entries[i]) << "entry " << i;

    // fov 60, ratio 4/3, near 0.5, far 1000: f = cot(30°) = 1.7320508.
    m.setPerspectiveView(60, 4.0f / 3.0f, 0.5f, 1000);
    EXPECT_NEAR(1.2990381f, m.entries[0], 1e-6f);
    EXPECT_NEAR(1.7320508f, m.entries[5], 1e-6f);
    EXPECT_NEAR(-1.0010005f, m.entries[10], 1e-6f);
    EXPECT_NEAR(-1.0005003f, m.entries[14], 1e-6f);

    // A point on the near plane maps to depth -1, on the far plane to +1.
    const KVector4 nearPoint = m * KVector4(0, 0, -0.5f, 1);
    const KVector4 farPoint = m * KVector4(0, 0, -1000, 1);
    // Entry 11 copies -z into w, so the near point has z = 0.5005 - 1.0005 = -0.5 over w = 0.5,
    // giving -1. Without the division by w neither plane would reach ±1.
    EXPECT_NEAR(-1.0f, nearPoint.z / nearPoint.w, 1e-5f);
    EXPECT_NEAR(1.0f, farPoint.z / farPoint.w, 1e-5f);

    struct Degenerate
    {
        float fov, ratio, zNear, zFar;
    };
    // A ratio of 0, equal planes and a field of 0 would each divide by zero, and 180 gives
    // cot(90°) = 0, which flattens x and y. In the first pass m still holds the perspective from
    // above, so the call has to reset it, not just return early.
    for (const Degenerate& d : {Degenerate{60, 0, 1, 10}, Degenerate{60, 1, 5, 5}, Degenerate{0, 1, 1, 10},
                                Degenerate{180, 1, 1, 10}})
    {
        m.setPerspectiveView(d.fov, d.ratio, d.zNear, d.zFar);
        EXPECT_EQ(KMatrix4x4(), m) << "degenerate perspective " << d.fov << " " << d.ratio << " " << d.zNear
                                   << " " << d.zFar;
    }
}

TEST(KMatrix4x4Test, OrthoMatchesGlOrtho)
{
    KMatrix4x4 m;
    m.setOrthoView(0, 800, 0, 600, -1, 1);
    // 2 / 800 = 0.0025 and 2 / 600 = 1 / 300 scale the axes, and the -1 offsets move the corner
    // (0, 0) to (-1, -1); (800, 600) lands on (1, 1).
    const float screen[16] = {0.0025f, 0, 0, 0, 0, 1.0f / 300.0f, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    EXPECT_TRUE(nearMatrix(KMatrix4x4(screen), m, 1e-7f));

    m.setOrthoView(-2, 6, -1, 3, 1, 11);
    // x spans 8 units, giving 2 / 8 = 0.25 and the offset -(6 - 2) / 8 = -0.5; depth spans 10,
    // giving -2 / 10 = -0.2 and -(11 + 1) / 10 = -1.2.
    const float box[16] = {0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.2f, 0, -0.5f, -0.5f, -1.2f, 1};
    EXPECT_TRUE(nearMatrix(KMatrix4x4(box), m, 1e-6f));

    m.setOrthoView(1, 1, 0, 1, 0, 1);
    EXPECT_EQ(KMatrix4x4(), m) << "an empty range gives the identity";
}
