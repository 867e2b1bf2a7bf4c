/*
 * Lays out a string as glyph quads and works out which part of it a camera can see. prepare()
 * measures the lines, turns the widths into alignment offsets, then walks the text again to box
 * the shifted quads. Both walks must split lines and move the pen alike, or the offsets no longer
 * fit. updateVisibility redoes the layout if the font changed, tests the box against the frustum
 * and, for visible text, cuts the text's plane with the frustum.
 */
#include "KOText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "KCharacter.h"
#include "KFont.h"
#include "KFontRef.h"
#include "KFrustum.h"
#include "KOCamera.h"

KOText::KOText(KFontRef* fontRef) : m_fontRef(fontRef) {}

void KOText::updateVisibility(KOCamera* camera)
{
    // Comparing pointers catches another reference, and the change count catches new content
    // behind the same one. This comes before the camera test, so the layout is refreshed even
    // without a camera.
    if (m_fontRef != m_preparedFontRef || (m_fontRef && m_fontRef->getChangesNumber() != m_preparedFontChanges))
        prepare();
    if (!camera)
        return;
    KVector3 corners[8];
    m_boundingBox.getCorners(corners);
    for (KVector3& corner : corners)
        corner = m_matrix * corner;
    m_isVisible = camera->getFrustum()->isVolumePointsVisible(corners, 8);
    if (m_isVisible)
        updateVisibleArea(camera);
}

void KOText::updateVisibleArea(KOCamera* camera)
{
    // The cross-section of a convex volume by a plane has the points where the volume's edges
    // cross the plane as its corners: their bounding rectangle is the area to draw.
    KFrustum* frustum = camera->getFrustum();
    // Bringing the frustum into local space turns the text's plane into z = 0, so the sign of z
    // tells a corner's side.
    KMatrix4x4 inverse = m_matrix.getInverse();
    KVector3 local[8];
    for (unsigned int i = 0; i < 8; i++)
        local[i] = inverse * *frustum->getCorner(i);
    m_hasVisibleArea = true;
    // If no edge meets the plane, this inverted rectangle remains and stands for an empty area.
    m_visibleMin = KVector2(1.0f, 1.0f);
    m_visibleMax = KVector2(-1.0f, -1.0f);
    bool any = false;
    auto add = [&](const KVector3& point) {
        if (!any)
        {
            m_visibleMin = m_visibleMax = KVector2(point.x, point.y);
            any = true;
            return;
        }
        m_visibleMin.x = std::min(m_visibleMin.x, point.x);
        m_visibleMin.y = std::min(m_visibleMin.y, point.y);
        m_visibleMax.x = std::max(m_visibleMax.x, point.x);
        m_visibleMax.y = std::max(m_visibleMax.y, point.y);
    };
    for (unsigned int a = 0; a < 8; a++)
        for (unsigned int bit = 1; bit < 8; bit <<= 1)
        {
            // Relies on joined frustum corners having indices that differ in one bit. Setting a
            // clear bit visits each of the twelve edges once: corner 1 leads to 3 and 5.
            unsigned int b = a | bit;
            if (b == a)
                continue;
            const KVector3& p = local[a];
            const KVector3& q = local[b];
            if ((p.z > 0.0f && q.z > 0.0f) || (p.z < 0.0f && q.z < 0.0f))
                continue;
            // Past the sign test, equal z values can only both be 0: the edge lies in the plane,
            // both ends count, and the division below is avoided. Otherwise z values of 2 and -6
            // put the crossing at 2 / 8, a quarter of the way from p to q.
            if (p.z == q.z)
            {
                add(p);
                add(q);
            }
            else
                add(p + (q - p) * (p.z / (p.z - q.z)));
        }
    // A singular matrix or a degenerate frustum gives no usable area: draw everything.
    if (!std::isfinite(m_visibleMin.x) || !std::isfinite(m_visibleMin.y) || !std::isfinite(m_visibleMax.x) ||
        !std::isfinite(m_visibleMax.y))
        m_hasVisibleArea = false;
}

bool KOText::getVisibleArea(KVector2* min, KVector2* max) const
{
    // The outputs are left untouched on false, so the caller must check the result before reading
    // them.
    if (!m_hasVisibleArea)
        return false;
    *min = m_visibleMin;
    *max = m_visibleMax;
    return true;
}

void KOText::setText(const char* text)
{
    m_text.set(text);
    prepare();
}

void KOText::setFontRef(KFontRef* fontRef)
{
    m_fontRef = fontRef;
    prepare();
}

KFont* KOText::getFont() const
{
    return m_fontRef ? m_fontRef->getFont() : nullptr;
}

void KOText::setSize(float size)
{
    m_size = size;
    prepare();
}

void KOText::setAlign(int align)
{
    m_align = align;
    prepare();
}

float KOText::getLineOffset(unsigned int line) const
{
    return line < m_linesOffsets.size() ? m_linesOffsets[line] : 0.0f;
}

void KOText::prepare()
{
    m_linesOffsets.clear();
    m_boundingBox = KBox3d();
    // Recorded before the early return below, so that a missing font or empty text is not prepared
    // again on every visibility update.
    m_preparedFontRef = m_fontRef;
    m_preparedFontChanges = m_fontRef ? m_fontRef->getChangesNumber() : 0;

    const KFont* font = getFont();
    const char* text = m_text.getSafeString();
    const size_t length = strlen(text);
    // A zero font size would be a divisor further down; the cleared offsets and box are the result
    // here.
    if (!font || length == 0 || font->getFontSize() == 0)
        return;

    const float size = m_size;
    const float tab = 2.0f * size;
    // With size 16 the stops are 32 apart: x = 40 goes to 64, and x = 32 also goes to 64, since a
    // pen already on a stop moves to the next one.
    const auto nextTab = [tab](float x) { return tab != 0.0f ? tab * (std::floor(x / tab) + 1.0f) : x; };

    // Line widths: the pen position after each line's last byte.
    std::vector<float> widths;
    float x = 0.0f;
    for (size_t i = 0; i < length; i++)
    {
        // Made unsigned so that bytes above 127 do not become negative character codes.
        const unsigned char c = (unsigned char)text[i];
        if (c == '\n')
        {
            // A final newline opens no line: "a\n" has one width, "a\n\nb" has three.
            if (i + 1 < length)
            {
                widths.push_back(x);
                x = 0.0f;
            }
        }
        else if (c == '\t')
        {
            x = nextTab(x);
        }
        else if (const KCharacter* character = font->getCharacter(c))
        {
            x += character->getAdvance() * size;
        }
    }
    widths.push_back(x);

    m_linesOffsets.reserve(widths.size());
    for (float width : widths)
    {
        if (m_align == K_ALIGN_RIGHT)
            m_linesOffsets.push_back(-width);
        else if (m_align == K_ALIGN_CENTER)
            m_linesOffsets.push_back(-width * 0.5f);
        else
            m_linesOffsets.push_back(0.0f);
    }

    // Box of the glyph quads, laid out as the renderers draw them.
    const float sw = (float)font->getTextureWidth() / (float)font->getFontSize();
    const float sh = (float)font->getTextureHeight() / (float)font->getFontSize();
    // Without this flag the box would start from a default point rather than from the first quad.
    bool hasQuad = false;
    KVector3 boxMin, boxMax;
    x = 0.0f;
    float y = 0.0f;
    size_t line = 0;
    for (size_t i = 0; i < length; i++)
    {
        const unsigned char c = (unsigned char)text[i];
        if (c == '\n')
        {
            if (i + 1 < length)
            {
                line++;
                y += size;
                x = 0.0f;
            }
            continue;
        }
        if (c == '\t')
        {
            x = nextTab(x);
            continue;
        }
        const KCharacter* character = font->getCharacter(c);
        if (!character)
            continue;
        // The index stays within the offsets because this walk starts a new line on the same
        // condition as the first.
        const float px = character->getOffset().x * size + m_linesOffsets[line];
        const float py = character->getOffset().y * size;
        const float w = character->getScale().x * sw * size;
        const float h = character->getScale().y * sh * size;
        // A negative size or scale flips the quad, so its edges are sorted before they widen the
        // box.
        const float x0 = std::min(x + px, x + px + w), x1 = std::max(x + px, x + px + w);
        const float y0 = std::min(y + py, y + py + h), y1 = std::max(y + py, y + py + h);
        if (!hasQuad)
        {
            boxMin = KVector3(x0, y0, 0.0f);
            boxMax = KVector3(x1, y1, 0.0f);
            hasQuad = true;
        }
        else
        {
            boxMin.x = std::min(boxMin.x, x0);
            boxMin.y = std::min(boxMin.y, y0);
            boxMax.x = std::max(boxMax.x, x1);
            boxMax.y = std::max(boxMax.y, y1);
        }
        x += character->getAdvance() * size;
    }
    if (hasQuad)
        m_boundingBox = KBox3d(boxMin, boxMax);
}
