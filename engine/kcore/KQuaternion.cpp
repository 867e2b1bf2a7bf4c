/*
 * Builds, combines and applies rotations held as quaternions. Setters turn angles, an axis or a
 * pair of directions into components through the half angle, and the readers turn them back into
 * an axis, an angle, a matrix or a rotated vector. Readers either normalise a copy or divide by
 * the squared length, so callers may pass quaternions of other lengths. Zero or non-finite lengths
 * fall back to the identity instead of spreading NaN.
 */
#include "KQuaternion.h"

#include "KMaths.h"

#include <cmath>

namespace {

// The axis must already have unit length, or the result will not. For 90 degrees about z, half is
// 45 degrees, giving (0, 0, 0.7071, 0.7071).
KQuaternion axisQuaternion(double kx, double ky, double kz, double angle)
{
    const double half = angle * K_DEG_TO_RAD_D * 0.5;
    const double s = std::sin(half);
    return KQuaternion(static_cast<float>(kx * s), static_cast<float>(ky * s),
                       static_cast<float>(kz * s), static_cast<float>(std::cos(half)));
}

// Summed in double because squaring a large or tiny float could overflow or vanish in float.
double squaredNorm(const KQuaternion& q)
{
    return static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
           static_cast<double>(q.z) * q.z + static_cast<double>(q.w) * q.w;
}

} // namespace

void KQuaternion::setFromAngles(float angleX, float angleY, float angleZ)
{
    const KQuaternion qx = axisQuaternion(1.0, 0.0, 0.0, angleX);
    const KQuaternion qy = axisQuaternion(0.0, 1.0, 0.0, angleY);
    const KQuaternion qz = axisQuaternion(0.0, 0.0, 1.0, angleZ);
    *this = qz * qy * qx;
}

void KQuaternion::setFromAxisAngle(float angle, const KVector3& axis)
{
    const double ax = axis.x, ay = axis.y, az = axis.z;
    const double length = std::sqrt(ax * ax + ay * ay + az * az);
    // Written as a negated comparison so that a NaN length is rejected too.
    if (!(length > 0.0) || !std::isfinite(length))
    {
        loadIdentity();
        return;
    }
    *this = axisQuaternion(ax / length, ay / length, az / length, angle);
}

void KQuaternion::setFromVectors(const KVector3& source, const KVector3& destination)
{
    const KVector3 a = source.getNormalized();
    const KVector3 b = destination.getNormalized();
    if (a.getSquaredLength() == 0.0f || b.getSquaredLength() == 0.0f)
    {
        loadIdentity();
        return;
    }

    const float cosine = a.dotProduct(b);
    const KVector3 axis = a.crossProduct(b);
    // The cross product also vanishes for equal directions, so the sign of the cosine singles out
    // opposite ones. Equal directions continue below and give (0, 0, 0, 2), normalised to the
    // identity.
    if (cosine < 0.0f && axis.getSquaredLength() < 1e-12f)
    {
        // Any axis perpendicular to a: cross with the world axis it is least aligned with.
        KVector3 perpendicular = a.crossProduct(std::fabs(a.x) < 0.9f ? KVector3(1, 0, 0) : KVector3(0, 1, 0));
        // The cross product of unit vectors has the sine of their angle as length, here usually
        // below 1.
        perpendicular.normalize();
        x = perpendicular.x;
        y = perpendicular.y;
        z = perpendicular.z;
        w = 0.0f;
        return;
    }

    // (a × b, 1 + a · b) normalised is the half-angle quaternion of the rotation a → b.
    x = axis.x;
    y = axis.y;
    z = axis.z;
    // For a = (1, 0, 0) and b = (0, 1, 0) this gives (0, 0, 1, 1), normalised to 90 degrees about
    // z.
    w = 1.0f + cosine;
    normalize();
}

void KQuaternion::slerp(const KQuaternion& q1, const KQuaternion& q2, float factor)
{
    // Working on copies lets q1 or q2 be this object.
    const KQuaternion a = q1.getNormalized();
    KQuaternion b = q2.getNormalized();
    double cosine = a.dotProduct(b);
    if (cosine < 0.0)
    {
        // Negating b keeps its rotation but puts it on the same side as a, which selects the
        // shorter arc.
        b = -b;
        cosine = -cosine;
    }

    double wa, wb;
    if (cosine > 0.9995)
    {
        // Nearly the same rotation: a normalised linear blend is exact enough and avoids 0 / 0.
        wa = 1.0 - factor;
        wb = factor;
    }
    else
    {
        // Cosine now lies between 0 and 0.9995, so the sine stays above 0.03 and the divisions are
        // well conditioned.
        const double theta = std::acos(cosine);
        const double sine = std::sin(theta);
        wa = std::sin((1.0 - factor) * theta) / sine;
        wb = std::sin(factor * theta) / sine;
    }
    x = static_cast<float>(wa * a.x + wb * b.x);
    y = static_cast<float>(wa * a.y + wb * b.y);
    z = static_cast<float>(wa * a.z + wb * b.z);
    w = static_cast<float>(wa * a.w + wb * b.w);
    // The linear blend falls slightly short of unit length.
    normalize();
}

void KQuaternion::normalize()
{
    const double norm = std::sqrt(squaredNorm(*this));
    if (!(norm > 0.0) || !std::isfinite(norm))
    {
        loadIdentity();
        return;
    }
    x = static_cast<float>(x / norm);
    y = static_cast<float>(y / norm);
    z = static_cast<float>(z / norm);
    w = static_cast<float>(w / norm);
}

KQuaternion KQuaternion::getNormalized() const
{
    KQuaternion q(*this);
    q.normalize();
    return q;
}

KQuaternion KQuaternion::getInverse() const
{
    const double norm2 = squaredNorm(*this);
    if (!(norm2 > 0.0) || !std::isfinite(norm2))
        return KQuaternion();
    return KQuaternion(static_cast<float>(-x / norm2), static_cast<float>(-y / norm2),
                       static_cast<float>(-z / norm2), static_cast<float>(w / norm2));
}

KVector3 KQuaternion::getAxis() const
{
    const KQuaternion q = getNormalized();
    const double sine = std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                                  static_cast<double>(q.z) * q.z);
    // Sine is that of the half angle, so this also catches turns near 360 degrees, where dividing
    // would only magnify rounding noise.
    if (sine < 1e-7)
        return KVector3(0.0f, 0.0f, 1.0f);
    return KVector3(static_cast<float>(q.x / sine), static_cast<float>(q.y / sine),
                    static_cast<float>(q.z / sine));
}

float KQuaternion::getAngle() const
{
    const KQuaternion q = getNormalized();
    const double sine = std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                                  static_cast<double>(q.z) * q.z);
    // atan2 keeps precision for small angles, where acos(w) would not.
    return static_cast<float>(2.0 * std::atan2(sine, static_cast<double>(q.w)) * K_RAD_TO_DEG_D);
}

KVector3 KQuaternion::getEulerAngles() const
{
    return getMatrix().getEulerAngles();
}

KMatrix4x4 KQuaternion::getMatrix() const
{
    KMatrix4x4 m;
    const double norm2 = squaredNorm(*this);
    if (!(norm2 > 0.0) || !std::isfinite(norm2))
        return m;
    // Dividing by the squared length here normalises without a square root.
    const double s = 2.0 / norm2;
    const double qx = x, qy = y, qz = z, qw = w;
    float* e = m.entries;
    // Entries are column by column: 90 degrees about z gives e[0] = 0, e[1] = 1 and e[4] = -1.
    // Entries not assigned keep their default-constructed values.
    e[0] = static_cast<float>(1.0 - s * (qy * qy + qz * qz));
    e[1] = static_cast<float>(s * (qx * qy + qz * qw));
    e[2] = static_cast<float>(s * (qx * qz - qy * qw));
    e[4] = static_cast<float>(s * (qx * qy - qz * qw));
    e[5] = static_cast<float>(1.0 - s * (qx * qx + qz * qz));
    e[6] = static_cast<float>(s * (qy * qz + qx * qw));
    e[8] = static_cast<float>(s * (qx * qz + qy * qw));
    e[9] = static_cast<float>(s * (qy * qz - qx * qw));
    e[10] = static_cast<float>(1.0 - s * (qx * qx + qy * qy));
    return m;
}

KQuaternion KQuaternion::operator*(const KQuaternion& q) const
{
    // Lengths multiply and nothing is renormalised, so long chains of products can drift from unit
    // length.
    return KQuaternion(w * q.x + x * q.w + y * q.z - z * q.y,
                       w * q.y - x * q.z + y * q.w + z * q.x,
                       w * q.z + x * q.y - y * q.x + z * q.w,
                       w * q.w - x * q.x - y * q.y - z * q.z);
}

KQuaternion& KQuaternion::operator*=(const KQuaternion& q)
{
    *this = *this * q;
    return *this;
}

KVector3 KQuaternion::operator*(const KVector3& v) const
{
    const KQuaternion q = getNormalized();
    // v' = v + w t + u × t with u = (x, y, z) and t = 2 u × v.
    const KVector3 u(q.x, q.y, q.z);
    // This shortcut holds only for unit q. Turning (1, 0, 0) by 90 degrees about z gives t = (0,
    // 1.414, 0), then (1, 0, 0) + (0, 1, 0) + (-1, 0, 0) = (0, 1, 0).
    const KVector3 t = u.crossProduct(v) * 2.0f;
    return v + t * q.w + u.crossProduct(t);
}
