// KColor: a plain 8-bit RGBA colour (r, g, b, a, 0-255 each) as glColor4ub takes it, used for
// vertex colours. It owns nothing.
#pragma once

class KVector4;

class KColor
{
public:
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    unsigned char a = 255;

    KColor() = default;
    KColor(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha = 255)
        : r(red), g(green), b(blue), a(alpha) {}
    // Each component of 0..1 scaled to 0..255 and rounded; values outside 0..1 (and NaN, as 0)
    // are clamped.
    explicit KColor(const KVector4& color);

    void set(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha = 255)
    {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }

    bool operator==(const KColor& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const KColor& c) const { return !(*this == c); }
};

static_assert(sizeof(KColor) == 4, "KColor arrays are handed to GL as packed bytes");
