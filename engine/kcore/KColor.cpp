#include "KColor.h"

#include "KVector4.h"

namespace {

// Converting an out-of-range float to unsigned char is undefined, so clamp first.
unsigned char toByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<unsigned char>(value * 255.0f + 0.5f);
}

} // namespace

KColor::KColor(const KVector4& color)
    : r(toByte(color.x)), g(toByte(color.y)), b(toByte(color.z)), a(toByte(color.w))
{
}
