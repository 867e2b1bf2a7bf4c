// KQuaternion: a rotation stored as the quaternion (x, y, z, w), w the scalar part; the
// default is the identity (0, 0, 0, 1). It owns nothing. Angles are in degrees; Euler angles
// follow the convention documented in KMatrix4x4.h (R = Rz(z) · Ry(y) · Rx(x)), so
// setFromAngles and getEulerAngles round-trip with the matrix functions of the same name.
// q1 * q2 applies q2 first, as matrices do.
#pragma once

#include "KMatrix4x4.h"
#include "KVector3.h"

class KQuaternion
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    KQuaternion() = default;
    KQuaternion(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue) {}

    void loadIdentity() { x = y = z = 0.0f; w = 1.0f; }

    void setFromAngles(float angleX, float angleY, float angleZ);
    void setFromAngles(const KVector3& angles) { setFromAngles(angles.x, angles.y, angles.z); }
    // Angle degrees about the axis; a zero axis gives the identity.
    void setFromAxisAngle(float angle, const KVector3& axis);
    // The shortest rotation taking the direction of source onto that of destination. Opposite
    // directions give a half turn about an axis perpendicular to source; a zero vector gives
    // the identity.
    void setFromVectors(const KVector3& source, const KVector3& destination);
    // Spherical interpolation from q1 (factor 0) to q2 (factor 1) along the shorter arc; the
    // result has unit length.
    void slerp(const KQuaternion& q1, const KQuaternion& q2, float factor);

    // A zero quaternion becomes the identity.
    void normalize();
    KQuaternion getNormalized() const;
    // The inverse rotation (conjugate over squared length); the identity for a zero quaternion.
    KQuaternion getInverse() const;

    // Unit rotation axis; (0, 0, 1) when the rotation is (close to) none.
    KVector3 getAxis() const;
    // Rotation angle about getAxis in degrees, in [0, 360].
    float getAngle() const;
    KVector3 getEulerAngles() const;
    // The rotation as a matrix with no translation; the quaternion need not be unit length.
    KMatrix4x4 getMatrix() const;

    KQuaternion operator*(const KQuaternion& q) const;
    KQuaternion& operator*=(const KQuaternion& q);
    // Rotates the vector (the quaternion is normalised for the purpose).
    KVector3 operator*(const KVector3& v) const;
    KQuaternion operator-() const { return KQuaternion(-x, -y, -z, -w); }

    // Exact comparison of the components (q and −q are the same rotation but compare unequal).
    bool operator==(const KQuaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const KQuaternion& q) const { return !(*this == q); }

    float dotProduct(const KQuaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
};
