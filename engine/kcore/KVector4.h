// KVector4: a plain four-float value (x, y, z, w) for homogeneous points, plane equations and
// floating-point colours (red, green, blue, alpha in x, y, z, w). It owns nothing.
#pragma once

#include "KVector3.h"

class KColor;

class KVector4
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    KVector4() = default;
    KVector4(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue) {}
    explicit KVector4(float value) : x(value), y(value), z(value), w(value) {}
    // The homogeneous point (v, w); w defaults to 1.
    explicit KVector4(const KVector3& v, float wValue = 1.0f) : x(v.x), y(v.y), z(v.z), w(wValue) {}
    // Each byte of the colour divided by 255.
    explicit KVector4(const KColor& color);

    KVector4 operator+(const KVector4& v) const { return KVector4(x + v.x, y + v.y, z + v.z, w + v.w); }
    KVector4 operator-(const KVector4& v) const { return KVector4(x - v.x, y - v.y, z - v.z, w - v.w); }
    // Component-wise product and quotient.
    KVector4 operator*(const KVector4& v) const { return KVector4(x * v.x, y * v.y, z * v.z, w * v.w); }
    KVector4 operator/(const KVector4& v) const { return KVector4(x / v.x, y / v.y, z / v.z, w / v.w); }
    KVector4 operator*(float value) const { return KVector4(x * value, y * value, z * value, w * value); }
    KVector4 operator/(float value) const { return KVector4(x / value, y / value, z / value, w / value); }
    KVector4 operator-() const { return KVector4(-x, -y, -z, -w); }
    friend KVector4 operator*(float value, const KVector4& v) { return v * value; }

    KVector4& operator+=(const KVector4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    KVector4& operator-=(const KVector4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    KVector4& operator*=(const KVector4& v) { x *= v.x; y *= v.y; z *= v.z; w *= v.w; return *this; }
    KVector4& operator/=(const KVector4& v) { x /= v.x; y /= v.y; z /= v.z; w /= v.w; return *this; }
    KVector4& operator*=(float value) { x *= value; y *= value; z *= value; w *= value; return *this; }
    KVector4& operator/=(float value) { x /= value; y /= value; z /= value; w /= value; return *this; }

    // Exact comparison of the components.
    bool operator==(const KVector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const KVector4& v) const { return !(*this == v); }

    float getLength() const;
    float getSquaredLength() const { return x * x + y * y + z * z + w * w; }
    // A zero vector stays zero (never NaN).
    void normalize();
    KVector4 getNormalized() const;
    float dotProduct(const KVector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }

    // x, y, z without w (no division).
    KVector3 getXYZ() const { return KVector3(x, y, z); }

    // this × (1 − factor) + v × factor.
    KVector4 lerp(const KVector4& v, float factor) const { return *this + (v - *this) * factor; }
};

static_assert(sizeof(KVector4) == 4 * sizeof(float), "KVector4 arrays are handed to GL as packed floats");
