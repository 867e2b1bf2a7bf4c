/*
 * Computes length, normalisation and rotation; the get forms apply the in-place ones to a copy.
 */
#include "KVector2.h"

#include "KMaths.h"

#include <cmath>

float KVector2::getLength() const
{
    return std::sqrt(getSquaredLength());
}

void KVector2::normalize()
{
    const float length = getLength();
    if (length > 0.0f)
    {
        x /= length;
        y /= length;
    }
}

KVector2 KVector2::getNormalized() const
{
    KVector2 v(*this);
    v.normalize();
    return v;
}

void KVector2::rotate(float angle)
{
    const double radians = static_cast<double>(angle) * K_DEG_TO_RAD_D;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // Both results use the old x and y, so neither is stored before both are computed; (1, 0)
    // turned by 90 gives about (0, 1).
    const double nx = x * c - y * s;
    const double ny = x * s + y * c;
    x = static_cast<float>(nx);
    y = static_cast<float>(ny);
}

KVector2 KVector2::getRotated(float angle) const
{
    KVector2 v(*this);
    v.rotate(angle);
    return v;
}
