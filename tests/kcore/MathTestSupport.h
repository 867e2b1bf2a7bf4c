// Helpers for the math tests: gtest printers for the math values and tolerance comparisons
// that report both values on failure.
#pragma once

#include "KMatrix4x4.h"
#include "KQuaternion.h"
#include "KVector2.h"
#include "KVector3.h"
#include "KVector4.h"

#include <gtest/gtest.h>
#include <cmath>
#include <ostream>

// gtest finds PrintTo by argument-dependent lookup, so these overloads have to sit in the global
// namespace with the types they print; moved into ktest, they would not be found.
inline void PrintTo(const KVector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const KVector3& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const KVector4& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline void PrintTo(const KQuaternion& q, std::ostream* os)
{
    *os << "q(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline void PrintTo(const KMatrix4x4& m, std::ostream* os)
{
    *os << "[";
    // The bar closes each group of four, which is one column because the entries are column-major.
    for (int i = 0; i < 16; i++)
        *os << m.entries[i] << (i == 15 ? "]" : (i % 4 == 3 ? " | " : ", "));
}

namespace ktest {

inline ::testing::AssertionResult near3(const KVector3& expected, const KVector3& actual, float tolerance = 1e-4f)
{
    // A NaN makes its comparison false, so it falls through to the failure; with <= a tolerance of
    // 0 still accepts equal values.
    if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << ::testing::PrintToString(expected) << ", got "
                                         << ::testing::PrintToString(actual);
}

inline ::testing::AssertionResult nearMatrix(const KMatrix4x4& expected, const KMatrix4x4& actual,
                                             float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; i++)
    {
        // Written as !(... <= tolerance) because NaN > tolerance is false and would let a NaN
        // entry pass. The first bad entry ends the loop.
        if (!(std::fabs(expected.entries[i] - actual.entries[i]) <= tolerance))
            return ::testing::AssertionFailure() << "entry " << i << " differs: expected "
                                                 << ::testing::PrintToString(expected) << ", got "
                                                 << ::testing::PrintToString(actual);
    }
    return ::testing::AssertionSuccess();
}

// q and −q are the same rotation.
inline ::testing::AssertionResult sameRotation(const KQuaternion& expected, const KQuaternion& actual,
                                               float tolerance = 1e-4f)
{
    const float d = expected.dotProduct(actual);
    // A negative dot product means that the two carry opposite signs: (0, 0, 0, 1) against (0, 0,
    // 0, -1) gives d = -1, and s = -1 flips the second to match. Lengths still count, so a unit
    // quaternion and its double do not match.
    const float s = d < 0.0f ? -1.0f : 1.0f;
    if (std::fabs(expected.x - s * actual.x) <= tolerance && std::fabs(expected.y - s * actual.y) <= tolerance &&
        std::fabs(expected.z - s * actual.z) <= tolerance && std::fabs(expected.w - s * actual.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << ::testing::PrintToString(expected) << ", got "
                                         << ::testing::PrintToString(actual);
}

} // namespace ktest
