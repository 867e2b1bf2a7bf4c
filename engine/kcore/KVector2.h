// KVector2: a plain two-float value (x, y) for texture coordinates, screen points and 2-D
// directions. It owns nothing; angles are in degrees, counter-clockwise for positive values.
#pragma once

class KVector2
{
public:
    float x = 0.0f;
    float y = 0.0f;

    KVector2() = default;
    KVector2(float xValue, float yValue) : x(xValue), y(yValue) {}
    explicit KVector2(float value) : x(value), y(value) {}

    KVector2 operator+(const KVector2& v) const { return KVector2(x + v.x, y + v.y); }
    KVector2 operator-(const KVector2& v) const { return KVector2(x - v.x, y - v.y); }
    KVector2 operator*(const KVector2& v) const { return KVector2(x * v.x, y * v.y); }
    KVector2 operator/(const KVector2& v) const { return KVector2(x / v.x, y / v.y); }
    KVector2 operator*(float value) const { return KVector2(x * value, y * value); }
    KVector2 operator/(float value) const { return KVector2(x / value, y / value); }
    KVector2 operator-() const { return KVector2(-x, -y); }
    friend KVector2 operator*(float value, const KVector2& v) { return v * value; }

    KVector2& operator+=(const KVector2& v) { x += v.x; y += v.y; return *this; }
    KVector2& operator-=(const KVector2& v) { x -= v.x; y -= v.y; return *this; }
    KVector2& operator*=(const KVector2& v) { x *= v.x; y *= v.y; return *this; }
    KVector2& operator/=(const KVector2& v) { x /= v.x; y /= v.y; return *this; }
    KVector2& operator*=(float value) { x *= value; y *= value; return *this; }
    KVector2& operator/=(float value) { x /= value; y /= value; return *this; }

    // Exact comparison of the components.
    bool operator==(const KVector2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const KVector2& v) const { return !(*this == v); }

    float getLength() const;
    float getSquaredLength() const { return x * x + y * y; }
    // A zero vector stays zero.
    void normalize();
    KVector2 getNormalized() const;

    float dotProduct(const KVector2& v) const { return x * v.x + y * v.y; }
    // The z component of the 3-D cross product of the two vectors.
    float crossProduct(const KVector2& v) const { return x * v.y - y * v.x; }

    void rotate(float angle);
    KVector2 getRotated(float angle) const;

    // this × (1 − factor) + v × factor.
    KVector2 lerp(const KVector2& v, float factor) const { return *this + (v - *this) * factor; }
};

static_assert(sizeof(KVector2) == 2 * sizeof(float), "KVector2 arrays are handed to GL as packed floats");
