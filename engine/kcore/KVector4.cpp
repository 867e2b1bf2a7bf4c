/*
 * Builds a four-float vector from a colour's bytes and normalizes over all four components, w
 * included.
 */
#include "KVector4.h"

#include "KColor.h"

#include <cmath>

// The float divisor prevents integer division: 51 gives 0.2 and 255 gives 1.
KVector4::KVector4(const KColor& color)
    : x(color.r / 255.0f), y(color.g / 255.0f), z(color.b / 255.0f), w(color.a / 255.0f)
{
}

float KVector4::getLength() const
{
    return std::sqrt(getSquaredLength());
}

void KVector4::normalize()
{
    const float length = getLength();
    if (length > 0.0f)
    {
        x /= length;
        y /= length;
        z /= length;
        w /= length;
    }
}

KVector4 KVector4::getNormalized() const
{
    KVector4 v(*this);
    v.normalize();
    return v;
}
