// KVector3: a plain three-float value (x, y, z) for positions, directions, scales and Euler
// angles. It owns nothing. Rotations take degrees and are right-handed: a positive angle turns
// counter-clockwise when the axis points at the viewer, as glRotatef does.
#pragma once

class KVector3
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    KVector3() = default;
    KVector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}
    explicit KVector3(float value) : x(value), y(value), z(value) {}

    KVector3 operator+(const KVector3& v) const { return KVector3(x + v.x, y + v.y, z + v.z); }
    KVector3 operator-(const KVector3& v) const { return KVector3(x - v.x, y - v.y, z - v.z); }
    // Component-wise product and quotient.
    KVector3 operator*(const KVector3& v) const { return KVector3(x * v.x, y * v.y, z * v.z); }
    KVector3 operator/(const KVector3& v) const { return KVector3(x / v.x, y / v.y, z / v.z); }
    KVector3 operator*(float value) const { return KVector3(x * value, y * value, z * value); }
    KVector3 operator/(float value) const { return KVector3(x / value, y / value, z / value); }
    KVector3 operator-() const { return KVector3(-x, -y, -z); }
    friend KVector3 operator*(float value, const KVector3& v) { return v * value; }

    KVector3& operator+=(const KVector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    KVector3& operator-=(const KVector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    KVector3& operator*=(const KVector3& v) { x *= v.x; y *= v.y; z *= v.z; return *this; }
    KVector3& operator/=(const KVector3& v) { x /= v.x; y /= v.y; z /= v.z; return *this; }
    KVector3& operator*=(float value) { x *= value; y *= value; z *= value; return *this; }
    KVector3& operator/=(float value) { x /= value; y /= value; z /= value; return *this; }

    // Exact comparison of the components.
    bool operator==(const KVector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const KVector3& v) const { return !(*this == v); }

    float getLength() const;
    float getSquaredLength() const { return x * x + y * y + z * z; }
    // A zero vector stays zero (never NaN).
    void normalize();
    KVector3 getNormalized() const;

    float dotProduct(const KVector3& v) const { return x * v.x + y * v.y + z * v.z; }
    KVector3 crossProduct(const KVector3& v) const
    {
        return KVector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }

    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);
    // Turns the vector about the axis through the origin; a zero axis leaves it unchanged.
    void rotateAxis(float angle, const KVector3& axis);
    KVector3 getRotatedX(float angle) const;
    KVector3 getRotatedY(float angle) const;
    KVector3 getRotatedZ(float angle) const;
    KVector3 getRotatedAxis(float angle, const KVector3& axis) const;

    // this × (1 − factor) + v × factor.
    KVector3 lerp(const KVector3& v, float factor) const { return *this + (v - *this) * factor; }
};

static_assert(sizeof(KVector3) == 3 * sizeof(float), "KVector3 arrays are handed to GL as packed floats");
