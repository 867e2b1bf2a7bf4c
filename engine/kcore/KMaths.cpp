/*
 * Provides scalar helpers, ray and segment intersection tests, an index sort and the conversion
 * between model and window coordinates. The triangle queries all go through segmentTriangle, which
 * yields a parameter t along the way from origin to dest; nearestHit keeps the smallest t over a
 * triangle list, and pointAt turns it into a position. Intersection arithmetic runs in double on
 * float inputs and narrows only the resulting points. When a test returns false, the caller's
 * output is left untouched.
 */
#include "KMaths.h"

#include "KMatrix4x4.h"

#include <algorithm>
#include <cmath>

float clamp(float value, float minValue, float maxValue)
{
    // The negated comparison also catches NaN, which comes back as minValue.
    if (!(value > minValue))
        return minValue;
    if (value > maxValue)
        return maxValue;
    return value;
}

KQuaternion slerp(const KQuaternion& q1, const KQuaternion& q2, float factor)
{
    KQuaternion result;
    result.slerp(q1, q2, factor);
    return result;
}

unsigned int getNextPowerOfTwo(unsigned int x)
{
    if (x <= 1)
        return 1;
    // 0x80000000 is the largest power of two in 32 bits; above it the shift would reach 0 and the
    // loop would never end.
    if (x > 0x80000000u)
        return 0;
    // For x = 5 this steps through 1, 2, 4 and returns 8; an exact power such as 8 returns itself.
    unsigned int power = 1;
    while (power < x)
        power <<= 1;
    return power;
}

KVector3 getTriangleNormal(const KVector3& p1, const KVector3& p2, const KVector3& p3)
{
    return (p2 - p1).crossProduct(p3 - p1).getNormalized();
}

// Solves for the t at which origin + direction * t meets the plane. Neither vector needs unit
// length, and the plane is hit from both sides. From z = 10 with direction z = -2 to a plane at z
// = 4 with normal (0, 0, 1), distance is -6, denominator -2 and t = 3.
bool isRayPlaneIntersection(const KVector3& origin, const KVector3& direction, const KVector3& planePoint,
                            const KVector3& planeNormal, KVector3* point)
{
    const double nx = planeNormal.x, ny = planeNormal.y, nz = planeNormal.z;
    const double denominator = nx * direction.x + ny * direction.y + nz * direction.z;
    // Zero means the ray is parallel to the plane; that is a miss even when origin lies in the
    // plane.
    if (denominator == 0.0 || !std::isfinite(denominator))
        return false;
    const double distance = nx * (static_cast<double>(planePoint.x) - origin.x) +
                            ny * (static_cast<double>(planePoint.y) - origin.y) +
                            nz * (static_cast<double>(planePoint.z) - origin.z);
    const double t = distance / denominator;
    // A negative t means the plane is behind the ray; 0, an origin on the plane, still counts.
    if (!(t >= 0.0) || !std::isfinite(t))
        return false;
    if (point)
    {
        *point = KVector3(static_cast<float>(origin.x + direction.x * t),
                          static_cast<float>(origin.y + direction.y * t),
                          static_cast<float>(origin.z + direction.z * t));
    }
    return true;
}

bool isEdgeToBoxCollision(const KVector3& origin, const KVector3& dest, const KVector3& min,
                          const KVector3& max)
{
    // Slab test: clip the segment parameter range [0, 1] against each pair of faces.
    const double o[3] = {origin.x, origin.y, origin.z};
    const double d[3] = {static_cast<double>(dest.x) - origin.x, static_cast<double>(dest.y) - origin.y,
                         static_cast<double>(dest.z) - origin.z};
    const double low[3] = {min.x, min.y, min.z};
    const double high[3] = {max.x, max.y, max.z};

    // tNear and tFar bound the part of the segment inside all slabs handled so far. Starting from
    // 0 and 1 makes a segment wholly inside the box a hit. Going from 0 to 10 on an axis with
    // faces at 2 and 4 narrows the range to 0.2..0.4.
    double tNear = 0.0;
    double tFar = 1.0;
    for (int i = 0; i < 3; i++)
    {
        // Rejects an inverted box and, through the negation, NaN bounds.
        if (!(low[i] <= high[i]))
            return false;
        // Without movement on this axis the divisions below would be by zero, so the origin alone
        // decides; lying on a face counts as inside.
        if (d[i] == 0.0)
        {
            if (o[i] < low[i] || o[i] > high[i])
                return false;
            continue;
        }
        double t1 = (low[i] - o[i]) / d[i];
        double t2 = (high[i] - o[i]) / d[i];
        // A segment heading towards lower coordinates meets the high face first; the swap keeps t1
        // as the entry.
        if (t1 > t2)
            std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (!(tNear <= tFar))
            return false;
    }
    return true;
}

namespace {

// One-sided Möller–Trumbore test of a segment; t is the segment parameter in [0, 1].
bool segmentTriangle(const KVector3& origin, const KVector3& dest, const KVector3& a, const KVector3& b,
                     const KVector3& c, bool invertNormal, double& t)
{
    const double dx = static_cast<double>(dest.x) - origin.x;
    const double dy = static_cast<double>(dest.y) - origin.y;
    const double dz = static_cast<double>(dest.z) - origin.z;
    const double e1x = static_cast<double>(b.x) - a.x, e1y = static_cast<double>(b.y) - a.y,
                 e1z = static_cast<double>(b.z) - a.z;
    const double e2x = static_cast<double>(c.x) - a.x, e2y = static_cast<double>(c.y) - a.y,
                 e2z = static_cast<double>(c.z) - a.z;

    // p = d × e2; det = e1 · p = −d · (e1 × e2): positive when the segment runs against the
    // normal, i.e. the triangle is front-facing as seen from origin.
    const double px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
    const double det = e1x * px + e1y * py + e1z * pz;
    // Both modes reject a det of 0, which a segment parallel to the triangle or a degenerate
    // triangle gives, and NaN. invertNormal accepts back faces instead of front faces, not both.
    if (invertNormal ? !(det < 0.0) : !(det > 0.0))
        return false;
    const double invDet = 1.0 / det;

    const double sx = static_cast<double>(origin.x) - a.x, sy = static_cast<double>(origin.y) - a.y,
                 sz = static_cast<double>(origin.z) - a.z;
    // u and v are the weights of corners b and c at the hit, and a gets 1 - u - v. The point is
    // inside when no weight is negative, so edges count. With u = 0.6 and v = 0.6 the sum of 1.2
    // puts it beyond edge bc.
    const double u = (sx * px + sy * py + sz * pz) * invDet;
    if (u < 0.0 || u > 1.0)
        return false;

    const double qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
    const double v = (dx * qx + dy * qy + dz * qz) * invDet;
    if (v < 0.0 || u + v > 1.0)
        return false;

    // t is written even when the hit lies beyond the segment and the result is false, so it may be
    // used only after true.
    t = (e2x * qx + e2y * qy + e2z * qz) * invDet;
    return t >= 0.0 && t <= 1.0;
}

KVector3 pointAt(const KVector3& origin, const KVector3& dest, double t)
{
    return KVector3(static_cast<float>(origin.x + (static_cast<double>(dest.x) - origin.x) * t),
                    static_cast<float>(origin.y + (static_cast<double>(dest.y) - origin.y) * t),
                    static_cast<float>(origin.z + (static_cast<double>(dest.z) - origin.z) * t));
}

// Shared loop of the getNearestRaytracedPosition forms; vertexOf(i) gives the i-th corner's
// vertex index. The nearest hit is the smallest t, since t grows with distance from origin.
template <typename VertexOf>
bool nearestHit(const KVector3& origin, const KVector3& dest, unsigned int cornersNumber,
                const KVector3* vertices, unsigned int verticesNumber, KVector3* intersection,
                bool invertNormal, VertexOf vertexOf)
{
    if (!vertices)
        return false;
    bool hit = false;
    double best = 0.0;
    // One or two leftover corners are ignored: 7 corners give triangles starting at 0 and 3.
    for (unsigned int i = 0; i + 2 < cornersNumber; i += 3)
    {
        const unsigned int ia = vertexOf(i), ib = vertexOf(i + 1), ic = vertexOf(i + 2);
        // A triangle with an out-of-range index is skipped and the rest are still tested.
        if (ia >= verticesNumber || ib >= verticesNumber || ic >= verticesNumber)
            continue;
        double t;
        // The strict comparison keeps the earlier triangle when two hits have the same t.
        if (segmentTriangle(origin, dest, vertices[ia], vertices[ib], vertices[ic], invertNormal, t) &&
            (!hit || t < best))
        {
            hit = true;
            best = t;
        }
    }
    if (hit && intersection)
        *intersection = pointAt(origin, dest, best);
    return hit;
}

} // namespace

bool isEdgeTriangleIntersection(const KVector3& origin, const KVector3& dest, const KVector3& a,
                                const KVector3& b, const KVector3& c, KVector3* point, bool invertNormal)
{
    double t;
    if (!segmentTriangle(origin, dest, a, b, c, invertNormal, t))
        return false;
    if (point)
        *point = pointAt(origin, dest, t);
    return true;
}

bool getEdgeTriangleParameter(const KVector3& origin, const KVector3& dest, const KVector3& a, const KVector3& b,
                              const KVector3& c, bool invertNormal, double* t)
{
    // A local receives the parameter because segmentTriangle can write it and still return false.
    double at;
    if (!segmentTriangle(origin, dest, a, b, c, invertNormal, at))
        return false;
    *t = at;
    return true;
}

KVector3 getEdgePoint(const KVector3& origin, const KVector3& dest, double t)
{
    return pointAt(origin, dest, t);
}

bool getNearestRaytracedPosition(const KVector3& origin, const KVector3& dest, const KVector3* vertices,
                                 unsigned int verticesNumber, KVector3* intersection, bool invertNormal)
{
    // Without an index list, corner i is vertex i, so each three consecutive vertices form a
    // triangle.
    return nearestHit(origin, dest, verticesNumber, vertices, verticesNumber, intersection, invertNormal,
                      [](unsigned int i) { return i; });
}

bool getNearestRaytracedPosition(const KVector3& origin, const KVector3& dest, const unsigned short* indices,
                                 unsigned int indicesNumber, const KVector3* vertices,
                                 unsigned int verticesNumber, KVector3* intersection, bool invertNormal)
{
    if (!indices)
        return false;
    return nearestHit(origin, dest, indicesNumber, vertices, verticesNumber, intersection, invertNormal,
                      [indices](unsigned int i) { return static_cast<unsigned int>(indices[i]); });
}

bool getNearestRaytracedPosition(const KVector3& origin, const KVector3& dest, const unsigned int* indices,
                                 unsigned int indicesNumber, const KVector3* vertices,
                                 unsigned int verticesNumber, KVector3* intersection, bool invertNormal)
{
    if (!indices)
        return false;
    return nearestHit(origin, dest, indicesNumber, vertices, verticesNumber, intersection, invertNormal,
                      [indices](unsigned int i) { return indices[i]; });
}

// Reorders the indices by their keys, largest first, with equal keys keeping their order;
// floatList is not changed. end is inclusive: keys 1, 5, 3 with indices 0, 1, 2, start 0 and end 2
// give 1, 2, 0. Every index in the range must be a valid position in floatList.
void sortFloatList(int indexList[], const float floatList[], int start, int end)
{
    if (!indexList || !floatList || start < 0 || start >= end)
        return;
    // NaN keys rank below every number so the comparison stays a strict weak order.
    std::stable_sort(indexList + start, indexList + end + 1, [floatList](int a, int b) {
        const float ka = floatList[a];
        const float kb = floatList[b];
        if (std::isnan(ka))
            return false;
        if (std::isnan(kb))
            return true;
        return ka > kb;
    });
}

bool projectPoint(const KVector3& point, const KMatrix4x4& modelView, const KMatrix4x4& projection,
                  const int viewport[4], KVector3* window)
{
    if (!viewport)
        return false;
    const KVector4 clip = projection * (modelView * KVector4(point, 1.0f));
    // Only w = 0 is refused, as the division needs it; a point with negative w still gets a window
    // position.
    if (clip.w == 0.0f)
        return false;
    const double nx = static_cast<double>(clip.x) / clip.w;
    const double ny = static_cast<double>(clip.y) / clip.w;
    const double nz = static_cast<double>(clip.z) / clip.w;
    // viewport holds x, y, width and height. With x = 0 and width 800, nx = 0.5 maps to 800 * 1.5
    // * 0.5 = 600; depth maps from -1..1 to 0..1.
    if (window)
    {
        *window = KVector3(static_cast<float>(viewport[0] + viewport[2] * (nx + 1.0) * 0.5),
                           static_cast<float>(viewport[1] + viewport[3] * (ny + 1.0) * 0.5),
                           static_cast<float>((nz + 1.0) * 0.5));
    }
    return true;
}

bool unProjectPoint(const KVector3& window, const KMatrix4x4& modelView, const KMatrix4x4& projection,
                    const int viewport[4], KVector3* point)
{
    if (!viewport || viewport[2] == 0 || viewport[3] == 0)
        return false;
    // Undoes both transforms of projectPoint with one inverse, which needs a non-zero determinant.
    const KMatrix4x4 combined = projection * modelView;
    if (combined.getDeterminant() == 0.0f)
        return false;
    // Reverses the viewport mapping: window x = 600 in a width of 800 gives 600 * 2 / 800 - 1 =
    // 0.5.
    const KVector4 ndc(static_cast<float>((window.x - viewport[0]) * 2.0 / viewport[2] - 1.0),
                       static_cast<float>((window.y - viewport[1]) * 2.0 / viewport[3] - 1.0),
                       window.z * 2.0f - 1.0f, 1.0f);
    const KVector4 result = combined.getInverse() * ndc;
    if (result.w == 0.0f)
        return false;
    if (point)
        *point = KVector3(result.x / result.w, result.y / result.w, result.z / result.w);
    return true;
}
