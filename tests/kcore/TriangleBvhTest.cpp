// The triangle hierarchy against the plain nearest-hit loops it stands in for: random soups
// (16-bit, 32-bit and no indices, indices out of range), exact hits on shared edges and corners of
// a grid by axis-parallel segments, display ranges, both facings, and refitting to moved vertices.
#include "KMaths.h"
#include "KTriangleBvh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
struct Segment
{
    KVector3 from, to;
};

// The plain loop's answer for corners [begin, begin + size).
bool plainHit(const Segment& s, const std::vector<uint32_t>* wide, const std::vector<uint16_t>* narrow,
              const std::vector<KVector3>& vertices, unsigned int begin, unsigned int size, bool invert,
              KVector3* point)
{
    if (wide)
        return getNearestRaytracedPosition(s.from, s.to, wide->data() + begin, size, vertices.data(),
                                           (unsigned int)vertices.size(), point, invert);
    if (narrow)
        return getNearestRaytracedPosition(s.from, s.to, narrow->data() + begin, size, vertices.data(),
                                           (unsigned int)vertices.size(), point, invert);
    return getNearestRaytracedPosition(s.from, s.to, vertices.data() + begin, size, point, invert);
}

void expectSameHits(const KTriangleBvh& bvh, const std::vector<Segment>& segments,
                    const std::vector<uint32_t>* wide, const std::vector<uint16_t>* narrow,
                    const std::vector<KVector3>& vertices, unsigned int corners)
{
    const unsigned int ranges[][2] = {{0, corners}, {300, corners / 2}, {corners - 30, 29}};
    int hits = 0;
    for (const auto& range : ranges)
        for (bool invert : {false, true})
            for (size_t i = 0; i < segments.size(); i++)
            {
                KVector3 expected, got;
                bool plain = plainHit(segments[i], wide, narrow, vertices, range[0], range[1], invert, &expected);
                double t = -1.0;
                bool found = bvh.nearestHit(segments[i].from, segments[i].to, vertices.data(), range[0], range[1],
                                            invert, &t);
                ASSERT_EQ(found, plain) << "segment " << i << " range " << range[0] << " invert " << invert;
                if (!found)
                    continue;
                hits++;
                got = getEdgePoint(segments[i].from, segments[i].to, t);
                EXPECT_EQ(got.x, expected.x) << "segment " << i;
                EXPECT_EQ(got.y, expected.y) << "segment " << i;
                EXPECT_EQ(got.z, expected.z) << "segment " << i;
            }
    EXPECT_GT(hits, 50) << "the cases must hit often enough to mean something";
}
}

TEST(TriangleBvhTest, FindsThePlainLoopsNearestHitInRandomSoups)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    std::uniform_real_distribution<float> offset(-1.5f, 1.5f);
    const unsigned int verticesNumber = 3000, corners = 6000;
    std::vector<KVector3> vertices(verticesNumber);
    for (unsigned int i = 0; i < verticesNumber; i += 3)
    {
        // Small triangles scattered through the cube, as a mesh's are.
        KVector3 centre(coordinate(random), coordinate(random), coordinate(random));
        for (unsigned int k = 0; k < 3; k++)
            vertices[i + k] = centre + KVector3(offset(random), offset(random), offset(random));
    }
    std::vector<uint32_t> wide(corners);
    std::uniform_int_distribution<uint32_t> index(0, verticesNumber - 1);
    for (uint32_t& i : wide)
        i = index(random);
    wide[7] = verticesNumber + 5; // a triangle with an index out of range is never hit
    std::vector<uint16_t> narrow(wide.begin(), wide.end());
    narrow[7] = (uint16_t)verticesNumber;

    std::vector<Segment> segments;
    for (int i = 0; i < 400; i++)
        segments.push_back({KVector3(coordinate(random), coordinate(random), coordinate(random)) * 2.0f,
                            KVector3(coordinate(random), coordinate(random), coordinate(random)) * 2.0f});
    // Axis-parallel segments, and ones ending inside the cloud.
    for (int i = 0; i < 200; i++)
    {
        float x = coordinate(random), y = coordinate(random);
        segments.push_back({KVector3(x, y, 30.0f), KVector3(x, y, i % 2 ? -30.0f : 0.0f)});
        segments.push_back({KVector3(-30.0f, x, y), KVector3(30.0f, x, y)});
    }

    for (int kind = 0; kind < 3; kind++)
    {
        SCOPED_TRACE(kind == 0 ? "32-bit" : (kind == 1 ? "16-bit" : "no indices"));
        KTriangleBvh bvh;
        const void* indices = kind == 0 ? (const void*)wide.data() : (kind == 1 ? (const void*)narrow.data() : nullptr);
        bvh.build(indices, kind == 0, kind == 2 ? verticesNumber : corners, vertices.data(), verticesNumber);
        EXPECT_EQ(bvh.getTrianglesNumber(), kind == 2 ? verticesNumber / 3 : corners / 3 - 1);
        expectSameHits(bvh, segments, kind == 0 ? &wide : nullptr, kind == 1 ? &narrow : nullptr, vertices,
                       kind == 2 ? verticesNumber : corners);
    }
}

TEST(TriangleBvhTest, HitsOnSharedEdgesAndCornersAndAfterARefit)
{
    // A 20 x 20 grid of unit quads in z = 0; straight-down segments through every corner, edge
    // midpoint and cell centre hit exactly on shared edges and corners.
    const int cells = 20, side = cells + 1;
    std::vector<KVector3> vertices;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            vertices.emplace_back((float)x, (float)y, 0.0f);
    std::vector<uint32_t> indices;
    for (int y = 0; y < cells; y++)
        for (int x = 0; x < cells; x++)
        {
            uint32_t a = y * side + x, b = a + 1, c = a + side + 1, d = a + side;
            for (uint32_t i : {a, b, c, a, c, d})
                indices.push_back(i);
        }
    std::vector<Segment> segments;
    for (int y = 0; y <= 2 * cells; y++)
        for (int x = 0; x <= 2 * cells; x++)
            segments.push_back({KVector3(x * 0.5f, y * 0.5f, 5.0f), KVector3(x * 0.5f, y * 0.5f, -5.0f)});
    // Segments lying in the grid's plane or ending exactly on it.
    segments.push_back({KVector3(-1.0f, 3.0f, 0.0f), KVector3(30.0f, 3.0f, 0.0f)});
    segments.push_back({KVector3(4.5f, 4.5f, 3.0f), KVector3(4.5f, 4.5f, 0.0f)});

    KTriangleBvh bvh;
    bvh.build(indices.data(), true, (unsigned int)indices.size(), vertices.data(), (unsigned int)vertices.size());
    expectSameHits(bvh, segments, &indices, nullptr, vertices, (unsigned int)indices.size());

    // A bent pose of the same grid: refit, not rebuild, must still find every hit.
    std::vector<KVector3> bent = vertices;
    for (KVector3& v : bent)
        v = KVector3(v.x, v.y * 0.5f, std::sin(v.x * 0.3f) * 4.0f);
    bvh.refit(bent.data());
    for (Segment& s : segments)
        s = {KVector3(s.from.x, s.from.y * 0.5f, 8.0f), KVector3(s.to.x, s.to.y * 0.5f, -8.0f)};
    expectSameHits(bvh, segments, &indices, nullptr, bent, (unsigned int)indices.size());
}

TEST(TriangleBvhTest, NothingToHitWithoutValidTriangles)
{
    std::vector<KVector3> vertices = {KVector3(0, 0, 0), KVector3(1, 0, 0), KVector3(0, 1, 0)};
    std::vector<uint16_t> indices = {0, 1, 9, 0, 1};
    KTriangleBvh bvh;
    bvh.build(indices.data(), false, (unsigned int)indices.size(), vertices.data(), 3);
    EXPECT_TRUE(bvh.isEmpty());
    double t = 7.0;
    EXPECT_FALSE(bvh.nearestHit(KVector3(0.2f, 0.2f, 1), KVector3(0.2f, 0.2f, -1), vertices.data(), 0, 5, false, &t));
    EXPECT_EQ(t, 7.0);
    bvh.build(nullptr, false, 3, nullptr, 3);
    EXPECT_TRUE(bvh.isEmpty());
}
