// KMaths: the math constants and free functions of the core library: clamping and
// interpolation, powers of two, triangle normals, ray / segment tests against planes, boxes and
// triangles (used for picking and drag planes), the decreasing-key index sort of the renderers,
// and projection of points to and from the window as gluProject / gluUnProject do.
// Nothing here allocates or keeps pointers; angles are in degrees unless a name says radians.
#pragma once

#include "KMatrix4x4.h"
#include "KQuaternion.h"
#include "KVector3.h"

constexpr float K_PI = 3.14159265358979323846f;
constexpr float K_DEG_TO_RAD = K_PI / 180.0f;
constexpr float K_RAD_TO_DEG = 180.0f / K_PI;
// Double-precision forms, for code that computes in double before storing floats.
constexpr double K_PI_D = 3.14159265358979323846;
constexpr double K_DEG_TO_RAD_D = K_PI_D / 180.0;
constexpr double K_RAD_TO_DEG_D = 180.0 / K_PI_D;

// value limited to [minValue, maxValue]; NaN gives minValue.
float clamp(float value, float minValue, float maxValue);
// a × (1 − factor) + b × factor.
inline float lerp(float a, float b, float factor) { return a + (b - a) * factor; }
// See KQuaternion::slerp.
KQuaternion slerp(const KQuaternion& q1, const KQuaternion& q2, float factor);

// The smallest power of two not below x (1 for 0); 0 when it would not fit in 32 bits.
unsigned int getNextPowerOfTwo(unsigned int x);

// Unit normal of the triangle (p1, p2, p3), counter-clockwise winding facing the viewer:
// normalize((p2 − p1) × (p3 − p1)). A degenerate triangle gives (0, 0, 0).
KVector3 getTriangleNormal(const KVector3& p1, const KVector3& p2, const KVector3& p3);

// Intersection of the ray origin + t × direction (t ≥ 0) with the plane through planePoint with
// normal planeNormal. False, with point untouched, when the ray is parallel to the plane, points
// away from it or the normal is zero; otherwise writes the point (when not null).
bool isRayPlaneIntersection(const KVector3& origin, const KVector3& direction, const KVector3& planePoint,
                            const KVector3& planeNormal, KVector3* point);

// True when the segment from origin to dest meets the box [min, max] (ends and faces included).
bool isEdgeToBoxCollision(const KVector3& origin, const KVector3& dest, const KVector3& min,
                          const KVector3& max);

// Hit of the segment from origin to dest on the triangle (a, b, c). The test is one-sided: only
// a triangle seen counter-clockwise from origin (the segment runs against its normal, see
// getTriangleNormal) is hit, or with invertNormal only one seen clockwise. Degenerate triangles
// and segments never hit. Writes the hit point (when not null) only on a hit.
bool isEdgeTriangleIntersection(const KVector3& origin, const KVector3& dest, const KVector3& a,
                                const KVector3& b, const KVector3& c, KVector3* point,
                                bool invertNormal = false);

// The hit of isEdgeTriangleIntersection as the segment parameter t in [0, 1] (0 at origin, 1 at
// dest), written to *t only on a hit; getEdgePoint gives the point of a parameter exactly as
// the functions here compute it.
bool getEdgeTriangleParameter(const KVector3& origin, const KVector3& dest, const KVector3& a, const KVector3& b,
                              const KVector3& c, bool invertNormal, double* t);
KVector3 getEdgePoint(const KVector3& origin, const KVector3& dest, double t);

// The hit nearest to origin of the segment origin → dest on a triangle list, with the facing
// rule of isEdgeTriangleIntersection. Triangles are consecutive vertex triples, or index
// triples into vertices; a triangle with an index not below verticesNumber is skipped, as is an
// incomplete last triple. Returns whether anything was hit and writes the point (when not
// null) only then.
bool getNearestRaytracedPosition(const KVector3& origin, const KVector3& dest, const KVector3* vertices,
                                 unsigned int verticesNumber, KVector3* intersection,
                                 bool invertNormal = false);
bool getNearestRaytracedPosition(const KVector3& origin, const KVector3& dest, const unsigned short* indices,
                                 unsigned int indicesNumber, const KVector3* vertices,
                                 unsigned int verticesNumber, KVector3* intersection,
                                 bool invertNormal = false);
bool getNearestRaytracedPosition(const KVector3& origin, const KVector3& dest, const unsigned int* indices,
                                 unsigned int indicesNumber, const KVector3* vertices,
                                 unsigned int verticesNumber, KVector3* intersection,
                                 bool invertNormal = false);

// Reorders indexList[start..end] (both bounds included) so that the keys floatList[index] of its
// entries decrease; entries with equal keys keep their relative order, NaN keys go last.
// floatList is indexed by the values held in indexList and is not changed. Nothing happens when
// start > end or start < 0. Typical call: sortFloatList(order, keys, 0, count - 1).
void sortFloatList(int indexList[], const float floatList[], int start, int end);

// Window coordinates of a point, as gluProject: viewport is (x, y, width, height) and the depth
// is 0 at the near plane, 1 at the far plane. False when the point projects to infinity.
bool projectPoint(const KVector3& point, const KMatrix4x4& modelView, const KMatrix4x4& projection,
                  const int viewport[4], KVector3* window);
// The point at window coordinates (x, y, depth), as gluUnProject. False for a singular matrix,
// an empty viewport or a point at infinity.
bool unProjectPoint(const KVector3& window, const KMatrix4x4& modelView, const KMatrix4x4& projection,
                    const int viewport[4], KVector3* point);
