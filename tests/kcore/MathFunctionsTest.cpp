/*
 * Tests the free geometry and number functions, the index sort, window projection and box
 * collisions with values that can be worked out by hand. Functions that return a point do so
 * through an optional pointer and report success separately. Several tests preset that point to
 * (9, 9, 9), which is no valid answer there, to show that a miss leaves it alone. Degenerate input
 * such as flat triangles, empty boxes and NaN must give a defined result.
 */
#include "KBox3d.h"
#include "KMaths.h"
#include "MathTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

using ktest::near3;

TEST(KMathsTest, ClampLerpAndConstants)
{
    EXPECT_FLOAT_EQ(0.0f, clamp(-5.0f, 0.0f, 180.0f));
    EXPECT_FLOAT_EQ(180.0f, clamp(400.0f, 0.0f, 180.0f));
    EXPECT_FLOAT_EQ(0.5f, clamp(0.5f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(0.0f, clamp(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f)) << "NaN gives the minimum";
    // A quarter of the way from 5 to 15: 5 + 0.25 * 10 = 7.5.
    EXPECT_FLOAT_EQ(7.5f, lerp(5.0f, 15.0f, 0.25f));
    EXPECT_FLOAT_EQ(1.0f, 180.0f * K_DEG_TO_RAD / K_PI);
    EXPECT_FLOAT_EQ(57.2957795f, K_RAD_TO_DEG);
}

TEST(KMathsTest, NextPowerOfTwo)
{
    // Exact powers map to themselves and 0 maps to 1. Above 0x80000000 the next power does not fit
    // in 32 bits, so the result is 0.
    const unsigned int cases[][2] = {
        {0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {255, 256}, {1024, 1024}, {1025, 2048},
        {0x80000000u, 0x80000000u}, {0x80000001u, 0}, {0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[1], getNextPowerOfTwo(c[0])) << "for " << c[0];
}

TEST(KMathsTest, TriangleNormalFollowsTheWinding)
{
    // The edges (4, 0, 0) and (0, 4, 0) have the cross product (0, 0, 16), which is scaled to unit
    // length. Swapping the last two corners reverses the sign.
    EXPECT_EQ(KVector3(0, 0, 1), getTriangleNormal(KVector3(0, 0, 0), KVector3(4, 0, 0), KVector3(0, 4, 0)));
    EXPECT_EQ(KVector3(0, 0, -1), getTriangleNormal(KVector3(0, 0, 0), KVector3(0, 4, 0), KVector3(4, 0, 0)));
    EXPECT_EQ(KVector3(0, 0, 0), getTriangleNormal(KVector3(1, 1, 1), KVector3(2, 2, 2), KVector3(3, 3, 3)))
        << "a degenerate triangle has no normal, and no NaN";
    // The drag plane of an axis: the triangle (origin, axis, camera vector) contains the axis.
    const KVector3 n = getTriangleNormal(KVector3(), KVector3(1, 0, 0), KVector3(0.3f, 0.7f, 1));
    EXPECT_NEAR(0.0f, n.dotProduct(KVector3(1, 0, 0)), 1e-6f);
    EXPECT_NEAR(1.0f, n.getLength(), 1e-6f);
}

TEST(KMathsTest, RayPlaneIntersection)
{
    const KVector3 planePoint(0, 0, 2);
    const KVector3 up(0, 0, 1);
    KVector3 hit(9, 9, 9);

    // The plane is z = 2, so the ray parameter is (2 - 10) / -4 = 2, which gives z = 10 - 2 * 4 =
    // 2.
    ASSERT_TRUE(isRayPlaneIntersection(KVector3(1, 1, 10), KVector3(0, 0, -4), planePoint, up, &hit));
    EXPECT_TRUE(near3(KVector3(1, 1, 2), hit, 1e-6f)) << "the direction need not be unit length";

    // Here the parameter is (2 + 3) / 1 = 5, which moves x to 5. The normal points away from the
    // origin's side, so both sides of the plane can be hit.
    ASSERT_TRUE(isRayPlaneIntersection(KVector3(0, 0, -3), KVector3(1, 0, 1), planePoint, up, &hit));
    EXPECT_TRUE(near3(KVector3(5, 0, 2), hit, 1e-6f)) << "from below, an oblique ray";

    ASSERT_TRUE(isRayPlaneIntersection(KVector3(3, 4, 2), KVector3(0, 1, 1), planePoint, up, &hit));
    EXPECT_TRUE(near3(KVector3(3, 4, 2), hit, 0.0f)) << "an origin on the plane is its own hit";

    // Reset once for the three misses that follow; the first would need the negative parameter -8.
    hit = KVector3(9, 9, 9);
    EXPECT_FALSE(isRayPlaneIntersection(KVector3(0, 0, 10), KVector3(0, 0, 1), planePoint, up, &hit))
        << "pointing away";
    EXPECT_FALSE(isRayPlaneIntersection(KVector3(0, 0, 10), KVector3(1, 0, 0), planePoint, up, &hit)) << "parallel";
    EXPECT_FALSE(isRayPlaneIntersection(KVector3(0, 0, 10), KVector3(0, 0, -1), planePoint, KVector3(), &hit))
        << "zero normal";
    EXPECT_EQ(KVector3(9, 9, 9), hit) << "a miss leaves the point untouched";
    // A caller that needs just the yes or no may pass null for the point.
    EXPECT_TRUE(isRayPlaneIntersection(KVector3(0, 0, 10), KVector3(0, 0, -1), planePoint, up, nullptr));
}

TEST(KMathsTest, EdgeToBoxCollision)
{
    const KVector3 min(-1, -1, -1), max(1, 1, 1);
    struct Case
    {
        const char* name;
        KVector3 origin, dest;
        bool expected;
    };
    // The corner case is the telling one: its bounds overlap the box, yet x <= 1 holds up to 0.4
    // of the way and y <= 1 from 0.6 on, so there is no common part. For an edge parallel to an
    // axis, the directions without movement have to be decided by position, since dividing by them
    // is impossible. Touching a face or an edge counts as a hit.
    const Case cases[] = {
        {"straight through", {-5, 0, 0}, {5, 0, 0}, true},
        {"diagonal through", {-3, -3, -3}, {3, 3, 3}, true},
        {"passes beside", {-5, 2, 0}, {5, 2, 0}, false},
        {"stops short", {-5, 0, 0}, {-2, 0, 0}, false},
        {"starts beyond", {2, 0, 0}, {5, 0, 0}, false},
        {"starts inside", {0, 0, 0}, {5, 5, 5}, true},
        {"fully inside", {-0.5f, 0, 0}, {0.5f, 0, 0}, true},
        {"ends on a face", {-5, 0, 0}, {-1, 0, 0}, true},
        {"grazes an edge", {-5, 1, 1}, {5, 1, 1}, true},
        {"axis-parallel outside the slab", {0, 3, -5}, {0, 3, 5}, false},
        {"misses a corner diagonally", {0, 2.5f, 0}, {2.5f, 0, 0}, false},
        {"point inside", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"point outside", {2, 0, 0}, {2, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, isEdgeToBoxCollision(c.origin, c.dest, min, max)) << c.name;
        // Swapping the ends must not change the answer, which also tests negative directions.
        EXPECT_EQ(c.expected, isEdgeToBoxCollision(c.dest, c.origin, min, max)) << c.name << " (reversed)";
    }
    // With min above max on each axis no point can be inside, even though the edge crosses the
    // same region.
    EXPECT_FALSE(isEdgeToBoxCollision(KVector3(-5, 0, 0), KVector3(5, 0, 0), max, min)) << "an empty box";
}

// One triangle in the plane z = 0, counter-clockwise seen from +Z (its normal is +Z).
class RayTriangleTest : public ::testing::Test
{
protected:
    // Inside means x >= 0, y >= 0 and x + y <= 4.
    const KVector3 a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0};
    // Both have x + y = 2, so the segment between them crosses the interior at (1, 1, 0).
    const KVector3 above{1, 1, 5}, below{1, 1, -5};
};

TEST_F(RayTriangleTest, FacingDecidesWhichSideIsHit)
{
    KVector3 hit(9, 9, 9);
    ASSERT_TRUE(isEdgeTriangleIntersection(above, below, a, b, c, &hit));
    EXPECT_TRUE(near3(KVector3(1, 1, 0), hit, 1e-6f)) << "front face hit from above";
    // The flag switches from front faces to back faces; it does not add the back faces to the
    // front ones.
    EXPECT_FALSE(isEdgeTriangleIntersection(above, below, a, b, c, &hit, true))
        << "with the facing flag only back faces count";

    hit = KVector3(9, 9, 9);
    EXPECT_FALSE(isEdgeTriangleIntersection(below, above, a, b, c, &hit)) << "the back face is not hit";
    EXPECT_EQ(KVector3(9, 9, 9), hit);
    ASSERT_TRUE(isEdgeTriangleIntersection(below, above, a, b, c, &hit, true));
    EXPECT_TRUE(near3(KVector3(1, 1, 0), hit, 1e-6f)) << "the back face is hit with the facing flag";
}

TEST_F(RayTriangleTest, MissesOutsideTheTriangleOrTheSegment)
{
    // At (3, 3) the sum is 6, beyond the limit of 4. The point (2, 2) further down gives exactly 4
    // and is accepted.
    EXPECT_FALSE(isEdgeTriangleIntersection(KVector3(3, 3, 5), KVector3(3, 3, -5), a, b, c, nullptr))
        << "beyond the hypotenuse";
    EXPECT_FALSE(isEdgeTriangleIntersection(KVector3(-1, 1, 5), KVector3(-1, 1, -5), a, b, c, nullptr));
    EXPECT_FALSE(isEdgeTriangleIntersection(above, KVector3(1, 1, 0.5f), a, b, c, nullptr)) << "ends above the plane";
    EXPECT_FALSE(isEdgeTriangleIntersection(KVector3(-5, 1, 0), KVector3(5, 1, 0), a, b, c, nullptr))
        << "in the plane";
    EXPECT_FALSE(isEdgeTriangleIntersection(above, above, a, b, c, nullptr)) << "a zero-length segment";
    // The three corners lie on the X axis, so the triangle has no area to hit.
    EXPECT_FALSE(isEdgeTriangleIntersection(above, below, a, b, KVector3(8, 0, 0), nullptr)) << "degenerate triangle";
    EXPECT_TRUE(isEdgeTriangleIntersection(KVector3(2, 2, 5), KVector3(2, 2, -5), a, b, c, nullptr))
        << "on the hypotenuse counts";
    EXPECT_TRUE(isEdgeTriangleIntersection(above, KVector3(1, 1, 0), a, b, c, nullptr)) << "ends on the plane";
}

TEST_F(RayTriangleTest, NearestHitOverATriangleList)
{
    // Three layers facing +Z at z = 0, 2 and -3, listed far to near; the segment comes from z = 5.
    const std::vector<KVector3> vertices = {a, b, c, a + KVector3(0, 0, 2), b + KVector3(0, 0, 2),
                                            c + KVector3(0, 0, 2), a - KVector3(0, 0, 3), b - KVector3(0, 0, 3),
                                            c - KVector3(0, 0, 3)};
    KVector3 hit;
    // The layers are 5, 3 and 8 units from the start, so z = 2 must win although it is second in
    // the list. Stopping at the first hit would return z = 0.
    ASSERT_TRUE(getNearestRaytracedPosition(above, below, vertices.data(), 9, &hit));
    EXPECT_TRUE(near3(KVector3(1, 1, 2), hit, 1e-6f));
    ASSERT_TRUE(getNearestRaytracedPosition(below, above, vertices.data(), 9, &hit, true));
    EXPECT_TRUE(near3(KVector3(1, 1, -3), hit, 1e-6f)) << "from below with the facing flag";
    // From below the three layers show their back faces, so without the flag there is nothing to
    // hit.
    EXPECT_FALSE(getNearestRaytracedPosition(below, above, vertices.data(), 9, &hit));
    // Eight vertices make two whole triangles, at z = 0 and z = 2; the two left over are not used.
    ASSERT_TRUE(getNearestRaytracedPosition(above, below, vertices.data(), 8, &hit));
    EXPECT_TRUE(near3(KVector3(1, 1, 2), hit, 1e-6f)) << "an incomplete last triple is ignored";

    // Indexed, 16 and 32 bits: the same layers with the triangles in another order; an index
    // past the vertices is skipped rather than read.
    const unsigned short indices16[] = {6, 7, 8, 0, 1, 2, 3, 4, 99};
    // The last triple would be the layer at z = 2, the nearest one. Index 99 rules out the whole
    // triangle, so the answer becomes z = 0.
    const unsigned int indices32[] = {6, 7, 8, 0, 1, 2, 3, 4, 99};
    for (bool wide : {false, true})
    {
        SCOPED_TRACE(wide ? "32-bit" : "16-bit");
        hit = KVector3(9, 9, 9);
        const bool found = wide ? getNearestRaytracedPosition(above, below, indices32, 9, vertices.data(), 9, &hit)
                                : getNearestRaytracedPosition(above, below, indices16, 9, vertices.data(), 9, &hit);
        ASSERT_TRUE(found);
        EXPECT_TRUE(near3(KVector3(1, 1, 0), hit, 1e-6f));
    }

    hit = KVector3(9, 9, 9);
    EXPECT_FALSE(getNearestRaytracedPosition(KVector3(10, 10, 5), KVector3(10, 10, -5), vertices.data(), 9, &hit));
    EXPECT_EQ(KVector3(9, 9, 9), hit) << "a miss leaves the point untouched";
    // The casts choose the overload, which a bare nullptr would leave ambiguous.
    EXPECT_FALSE(getNearestRaytracedPosition(above, below, static_cast<const KVector3*>(nullptr), 9, &hit));
    EXPECT_FALSE(getNearestRaytracedPosition(above, below, static_cast<const unsigned short*>(nullptr), 9,
                                             vertices.data(), 9, &hit));
    EXPECT_TRUE(getNearestRaytracedPosition(above, below, vertices.data(), 9, nullptr));
}

TEST(KMathsTest, SortFloatListOrdersByDecreasingKeyAndIsStable)
{
    const float keys[] = {1.0f, 5.0f, 3.0f, 5.0f, -2.0f, 3.0f, 5.0f};
    int order[] = {0, 1, 2, 3, 4, 5, 6};
    // Both bounds are inclusive, so seven entries are sorted with 0 and 6. Key 5 belongs to 1, 3
    // and 6, key 3 to 2 and 5, and these groups keep that order.
    sortFloatList(order, keys, 0, 6);
    const int expected[] = {1, 3, 6, 2, 5, 0, 4};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(expected[i], order[i]) << "position " << i;

    // A long list with many ties: each run of equal keys keeps its original order.
    std::vector<float> manyKeys(200);
    std::vector<int> manyOrder(200);
    for (int i = 0; i < 200; i++)
    {
        // The keys repeat as 0, 2, 4, 1, 3, giving 40 entries for each of five values.
        manyKeys[i] = static_cast<float>((i * 7) % 5);
        manyOrder[i] = i;
    }
    sortFloatList(manyOrder.data(), manyKeys.data(), 0, 199);
    for (int i = 1; i < 200; i++)
    {
        const int previous = manyOrder[i - 1], current = manyOrder[i];
        ASSERT_GE(manyKeys[previous], manyKeys[current]) << "position " << i;
        if (manyKeys[previous] == manyKeys[current])
        {
            // The list started in ascending order, so among equal keys the smaller index must
            // still come first.
            ASSERT_LT(previous, current) << "equal keys reordered at position " << i;
        }
    }

    // The keys belong to the index values, not to the positions.
    int shuffled[] = {6, 4, 2, 0};
    // The entries 6, 4, 2, 0 have the keys 5, -2, 3, 1, so the decreasing order is 6, 2, 0, 4.
    sortFloatList(shuffled, keys, 0, 3);
    const int expectedShuffled[] = {6, 2, 0, 4};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(expectedShuffled[i], shuffled[i]) << "position " << i;

    // Only the range between the bounds moves.
    int part[] = {0, 1, 2, 3, 4, 5, 6};
    // Positions 2 to 5 hold the keys 3, 5, -2, 3 and become 3, 2, 5, 4. Entry 6 has key 5 but lies
    // outside the range and stays last.
    sortFloatList(part, keys, 2, 5);
    const int expectedPart[] = {0, 1, 3, 2, 5, 4, 6};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(expectedPart[i], part[i]) << "position " << i;

    int untouched[] = {4, 1, 0};
    // Reversed bounds and a negative lower bound are both ignored. Sorting these entries would
    // give 1, 0, 4, so a change would be seen.
    sortFloatList(untouched, keys, 2, 1);
    sortFloatList(untouched, keys, -1, 2);
    EXPECT_EQ(4, untouched[0]);
    EXPECT_EQ(1, untouched[1]);
    EXPECT_EQ(0, untouched[2]);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false both ways, so a plain comparison gives no consistent order
    // and NaN needs a place of its own.
    const float withNaN[] = {nan, 2.0f, nan, 7.0f};
    int nanOrder[] = {0, 1, 2, 3};
    sortFloatList(nanOrder, withNaN, 0, 3);
    const int expectedNaN[] = {3, 1, 0, 2};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(expectedNaN[i], nanOrder[i]) << "NaN keys go last, in their order";
}

TEST(KMathsTest, ProjectAndUnProjectAreInverse)
{
    KMatrix4x4 projection;
    projection.setPerspectiveView(60, 800.0f / 600.0f, 1, 1000);
    KMatrix4x4 camera;
    camera.setRotationEuler(90, 0, 0);
    camera.setTranslationPart(KVector3(0, -50, 10));
    // The matrix above places the camera in the world, while the projection functions need the
    // opposite, from world to camera.
    const KMatrix4x4 view = camera.getInverse();
    const int viewport[4] = {0, 0, 800, 600};

    // The camera looks along +Y: a point straight ahead lands in the middle of the window.
    KVector3 window;
    ASSERT_TRUE(projectPoint(KVector3(0, 100, 10), view, projection, viewport, &window));
    EXPECT_NEAR(400.0f, window.x, 1e-3f);
    EXPECT_NEAR(300.0f, window.y, 1e-3f);
    EXPECT_GT(window.z, 0.0f);
    EXPECT_LT(window.z, 1.0f);

    const KVector3 world(12, 30, -4);
    ASSERT_TRUE(projectPoint(world, view, projection, viewport, &window));
    KVector3 back;
    ASSERT_TRUE(unProjectPoint(window, view, projection, viewport, &back));
    // The round trip runs through float matrices and an inverse, so the match is approximate.
    EXPECT_TRUE(near3(world, back, 1e-2f));

    // Depth 1 is the far plane: 1000 units in front of the camera through the window centre.
    ASSERT_TRUE(unProjectPoint(KVector3(400, 300, 1), view, projection, viewport, &back));
    // The camera stands at y = -50, so 1000 units ahead is y = 950. Depth values are crowded near
    // the far plane, which is why the tolerance is as wide as 0.5.
    EXPECT_TRUE(near3(KVector3(0, 950, 10), back, 0.5f));

    // A viewport without width cannot be mapped back, because that step divides by the width.
    const int empty[4] = {0, 0, 0, 600};
    EXPECT_FALSE(unProjectPoint(window, view, projection, empty, &back));
    KMatrix4x4 flat;
    // Scaling z to zero loses the depth, so the matrix has no inverse.
    flat.scale(KVector3(1, 1, 0));
    EXPECT_FALSE(unProjectPoint(window, view, flat, viewport, &back));
    EXPECT_FALSE(projectPoint(KVector3(0, -50, 10), view, projection, viewport, &window))
        << "the eye point projects to infinity";
}

TEST(KBox3dTest, InitFromPointsAndCollisions)
{
    const KVector3 points[] = {{1, 5, -2}, {-3, 2, 4}, {0, -1, 0}};
    // Starts far from the points, so bounds that were extended rather than replaced would still
    // reach 8.
    KBox3d box(KVector3(7, 7, 7), KVector3(8, 8, 8));
    // The smallest and largest value is taken per axis, so a corner need not be one of the points:
    // -3, -1 and -2 come from three different ones.
    box.initFromPoints(points, 3);
    EXPECT_EQ(KVector3(-3, -1, -2), box.min);
    EXPECT_EQ(KVector3(1, 5, 4), box.max);
    EXPECT_EQ(KVector3(-1, 2, 1), box.getCenter());

    KBox3d kept(KVector3(7, 7, 7), KVector3(8, 8, 8));
    kept.initFromPoints(points, 0);
    // A null array leaves the box alone even with a count of 3.
    kept.initFromPoints(nullptr, 3);
    EXPECT_EQ(KVector3(7, 7, 7), kept.min) << "no points leave the box as it was";
    EXPECT_EQ(KVector3(8, 8, 8), kept.max);

    struct Case
    {
        const char* name;
        KBox3d other;
        bool expected;
    };
    // The empty box has min.y 1 above max.y 0. Comparing its bounds with the other box's would
    // still find an overlap, so emptiness needs its own check. The box apart in z overlaps in x
    // and y, which shows that one separated axis is enough.
    const Case cases[] = {
        {"overlapping", KBox3d(KVector3(0, 0, 0), KVector3(2, 2, 2)), true},
        {"inside", KBox3d(KVector3(-1, 0, 0), KVector3(0, 1, 1)), true},
        {"enclosing", KBox3d(KVector3(-10, -10, -10), KVector3(10, 10, 10)), true},
        {"touching a face", KBox3d(KVector3(1, 0, 0), KVector3(3, 1, 1)), true},
        {"apart in x", KBox3d(KVector3(1.5f, 0, 0), KVector3(3, 1, 1)), false},
        {"apart in z only", KBox3d(KVector3(-1, 0, 5), KVector3(0, 1, 6)), false},
        {"empty", KBox3d(KVector3(0, 1, 0), KVector3(0, 0, 1)), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, box.isInCollisionWith(c.other)) << c.name;
        // Collision must be symmetric, so neither box may be treated specially.
        EXPECT_EQ(c.expected, c.other.isInCollisionWith(box)) << c.name << " (swapped)";
    }

    EXPECT_TRUE(box.isInCollisionWith(KVector3(0, 0, 0)));
    EXPECT_TRUE(box.isInCollisionWith(KVector3(1, 5, 4))) << "a corner is inside";
    EXPECT_FALSE(box.isInCollisionWith(KVector3(1.01f, 0, 0)));

    KVector3 corners[8];
    box.getCorners(corners);
    EXPECT_EQ(box.min, corners[0]);
    EXPECT_EQ(box.max, corners[7]);
    // The index works as three bits that pick max over min: 1 for x, 2 for y and 4 for z. Corner 1
    // has just x at its maximum, and corner 6 = 2 + 4 has y and z there.
    EXPECT_EQ(KVector3(1, -1, -2), corners[1]);
    EXPECT_EQ(KVector3(-3, 5, 4), corners[6]);
}
