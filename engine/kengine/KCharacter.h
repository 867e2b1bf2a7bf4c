// KCharacter: where one glyph lies in its font's texture and how to place it. Placement values
// are in units of the font size (a text of size s multiplies them by s); texture values are in
// texture units (0 to 1). It owns nothing.
#pragma once

#include "KVector2.h"

class KCharacter
{
public:
    KCharacter() = default;
    KCharacter(float advance, const KVector2& offset, const KVector2& pos, const KVector2& scale)
        : m_advance(advance), m_offset(offset), m_pos(pos), m_scale(scale) {}

    // Horizontal pen advance after the glyph.
    void setAdvance(float advance) { m_advance = advance; }
    float getAdvance() const { return m_advance; }
    // Glyph box's top-left corner relative to the pen (y grows downwards, along the text lines).
    void setOffset(const KVector2& offset) { m_offset = offset; }
    const KVector2& getOffset() const { return m_offset; }
    // Top-left corner of the glyph box in the texture.
    void setPos(const KVector2& pos) { m_pos = pos; }
    const KVector2& getPos() const { return m_pos; }
    // Size of the glyph box in the texture.
    void setScale(const KVector2& scale) { m_scale = scale; }
    const KVector2& getScale() const { return m_scale; }

private:
    float m_advance = 0.0f;
    KVector2 m_offset;
    KVector2 m_pos;
    KVector2 m_scale;
};
