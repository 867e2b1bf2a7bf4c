/*
 * Computes the length, the unit vector and the rotations of a three-float vector. The rotate
 * methods change the vector in place, while the getRotated ones work on a copy and leave the
 * object as it was. Rotations are worked out in double and rounded to float when stored.
 */
#include "KVector3.h"

#include "KMaths.h"

#include <cmath>

float KVector3::getLength() const
{
    return std::sqrt(getSquaredLength());
}

void KVector3::normalize()
{
    // Taken once before the divisions, since each of them changes a component that getLength
    // reads.
    const float length = getLength();
    if (length > 0.0f)
    {
        x /= length;
        y /= length;
        z /= length;
    }
}

KVector3 KVector3::getNormalized() const
{
    KVector3 v(*this);
    v.normalize();
    return v;
}

void KVector3::rotateX(float angle)
{
    const double radians = static_cast<double>(angle) * K_DEG_TO_RAD_D;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // Both results are computed before y is written, because nz needs the old y. At 90 degrees (0,
    // 1, 0) becomes about (0, 0, 1).
    const double ny = y * c - z * s;
    const double nz = y * s + z * c;
    y = static_cast<float>(ny);
    z = static_cast<float>(nz);
}

void KVector3::rotateY(float angle)
{
    const double radians = static_cast<double>(angle) * K_DEG_TO_RAD_D;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double nx = x * c + z * s;
    // The minus sign falls on x here: at 90 degrees (1, 0, 0) becomes about (0, 0, -1).
    const double nz = -x * s + z * c;
    x = static_cast<float>(nx);
    z = static_cast<float>(nz);
}

void KVector3::rotateZ(float angle)
{
    const double radians = static_cast<double>(angle) * K_DEG_TO_RAD_D;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double nx = x * c - y * s;
    const double ny = x * s + y * c;
    x = static_cast<float>(nx);
    y = static_cast<float>(ny);
}

void KVector3::rotateAxis(float angle, const KVector3& axis)
{
    // Rodrigues' formula: v cos + (k × v) sin + k (k · v)(1 − cos), k the unit axis.
    const double ax = axis.x, ay = axis.y, az = axis.z;
    const double length = std::sqrt(ax * ax + ay * ay + az * az);
    // The negated test also returns on a NaN length, before the divisions.
    if (!(length > 0.0))
        return;
    const double kx = ax / length, ky = ay / length, kz = az / length;
    const double radians = static_cast<double>(angle) * K_DEG_TO_RAD_D;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // The three assignments below overwrite x and y in turn, so the formula reads these copies;
    // axis was copied too and may be this same vector.
    const double vx = x, vy = y, vz = z;
    const double kDotV = kx * vx + ky * vy + kz * vz;
    const double cx = ky * vz - kz * vy;
    const double cy = kz * vx - kx * vz;
    const double cz = kx * vy - ky * vx;
    x = static_cast<float>(vx * c + cx * s + kx * kDotV * (1.0 - c));
    y = static_cast<float>(vy * c + cy * s + ky * kDotV * (1.0 - c));
    z = static_cast<float>(vz * c + cz * s + kz * kDotV * (1.0 - c));
}

KVector3 KVector3::getRotatedX(float angle) const
{
    KVector3 v(*this);
    v.rotateX(angle);
    return v;
}

KVector3 KVector3::getRotatedY(float angle) const
{
    KVector3 v(*this);
    v.rotateY(angle);
    return v;
}

KVector3 KVector3::getRotatedZ(float angle) const
{
    KVector3 v(*this);
    v.rotateZ(angle);
    return v;
}

KVector3 KVector3::getRotatedAxis(float angle, const KVector3& axis) const
{
    KVector3 v(*this);
    v.rotateAxis(angle, axis);
    return v;
}
