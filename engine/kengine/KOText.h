// KOText: a scene object that shows a string in a shared font (KFontRef, owned by the level; a
// null reference or a font that failed to load is a normal state: the text then has no lines
// and an empty box). It keeps the string, size, alignment and RGBA colour, and the layout that
// the renderers and the editor read: one horizontal offset per line for the alignment, and the
// local bounding box of all glyph quads.
//
// Layout, in the text's local plane (x along the line, y down to the next line, z = 0), the way
// the renderers draw it: the pen starts at (0, 0); a byte '\n' that is not the last one starts
// the next line at y + size; '\t' moves x to the next multiple of 2 × size; any other byte with
// a glyph g puts the quad (x + g.offset.x × size + line offset, y + g.offset.y × size), of width
// g.scale.x × (texture width / font size) × size and height g.scale.y × (texture height / font
// size) × size, then advances x by g.advance × size; bytes without a glyph are skipped. A line's
// width is its pen x after its last byte. Offsets: left 0, right -width, centre -width / 2.
// The layout is recomputed by prepare(), which every setter calls; updateVisibility calls it only
// when the font reference's content changed since (a font reloaded from disk is picked up at the
// next frame), so a long text is not laid out again every frame.
//
// Visible area: updateVisibility also keeps the rectangle of the text's local plane that the
// camera's frustum cuts (the bounding rectangle of the cross-section), so the renderers skip the
// glyphs outside it.
//
// Defaults: empty text, size 16, left aligned, colour (1, 1, 1, 1).
#pragma once

#include <vector>

#include "KBox3d.h"
#include "KObject3d.h"
#include "KString.h"
#include "KVector2.h"
#include "KVector4.h"

class KFont;
class KFontRef;

enum K_ALIGN_MODES : int
{
    K_ALIGN_LEFT = 0,
    K_ALIGN_RIGHT = 1,
    K_ALIGN_CENTER = 2
};

class KOText : public KObject3d
{
public:
    // fontRef may be null.
    explicit KOText(KFontRef* fontRef);
    // Copies the object part (see KObject3d), the font reference, text, settings and layout.
    KOText(const KOText& text) = default;

    // Refreshes the layout when the font changed, then: visible when the box corners, in world
    // space, are not all outside one frustum plane; and keeps the visible area.
    void updateVisibility(KOCamera* camera) override;
    int getType() override { return K_OBJECT3D_TEXT; }

    // Null gives an empty text.
    void setText(const char* text);
    // Never null ("" when empty).
    const char* getText() const { return m_text.getSafeString(); }

    void setFontRef(KFontRef* fontRef);
    KFontRef* getFontRef() const { return m_fontRef; }
    // Null without a reference.
    KFont* getFont() const;

    void setSize(float size);
    float getSize() const { return m_size; }
    // K_ALIGN_MODES; other values are stored and laid out as left.
    void setAlign(int align);
    int getAlign() const { return m_align; }

    // Red, green, blue, alpha in 0..1.
    void setColor(const KVector4& color) { m_color = color; }
    const KVector4& getColor() const { return m_color; }

    // Recomputes the line offsets and the box from the current font.
    void prepare();
    // One offset per line; empty when the text is empty or there is no font with a non-zero
    // font size.
    const std::vector<float>& getLinesOffsets() const { return m_linesOffsets; }
    unsigned int getLinesNumber() const { return (unsigned int)m_linesOffsets.size(); }
    // 0 when out of range.
    float getLineOffset(unsigned int line) const;
    // The visible area of the last updateVisibility with a camera, in the local plane: true
    // with the rectangle when there is one, false when the whole plane is to be drawn (never
    // seen by a camera); an empty rectangle (min > max) when the camera does not see the plane.
    bool getVisibleArea(KVector2* min, KVector2* max) const;
    // Local box of the glyph quads; all zero when no glyph is drawn.
    KBox3d* getBoundingBox() { return &m_boundingBox; }
    const KBox3d* getBoundingBox() const { return &m_boundingBox; }

private:
    KString m_text;
    KFontRef* m_fontRef;
    float m_size = 16.0f;
    int m_align = K_ALIGN_LEFT;
    KVector4 m_color = KVector4(1.0f, 1.0f, 1.0f, 1.0f);

    void updateVisibleArea(KOCamera* camera);

    std::vector<float> m_linesOffsets;
    KBox3d m_boundingBox;
    // The font content the layout was made with.
    KFontRef* m_preparedFontRef = nullptr;
    unsigned int m_preparedFontChanges = 0;
    bool m_hasVisibleArea = false;
    KVector2 m_visibleMin, m_visibleMax;
};
