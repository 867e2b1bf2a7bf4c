/*
 * Gathers vertices in fixed arrays and hands them to the renderer in a single call. The order is
 * begin(), addVertex() for each point, then draw(), which leaves the batch as it was, so it can be
 * drawn again until the next begin().
 */
#include "LineBatch.h"

LineBatch* LineBatch::getInstance()
{
    static LineBatch batch;
    return &batch;
}

void LineBatch::begin(K_PRIMITIVE_TYPES primitive)
{
    m_primitive = primitive;
    m_count = 0;
    // Colour and texture coordinate go back to their defaults here, so setColor() and
    // setTexCoord() must come after begin().
    m_color = KVector4(1.0f, 1.0f, 1.0f, 1.0f);
    m_texCoord = KVector2(0.0f, 0.0f);
    m_useColors = false;
    m_useTexCoords = false;
}

void LineBatch::addVertex(const KVector3& position)
{
    if (m_count >= CAPACITY)
        return;
    m_positions[m_count] = position;
    m_colors[m_count] = m_color;
    m_texCoords[m_count] = m_texCoord;
    ++m_count;
}

void LineBatch::draw(KRenderingContext* render)
{
    if (m_count == 0 || !render)
        return;
    if (m_useColors)
    {
        render->enableColorArray();
        render->setColorPointer(K_FLOAT, 4, m_colors);
    }
    else
        render->disableColorArray();
    if (m_useTexCoords)
    {
        render->enableTexCoordArray();
        render->setTexCoordPointer(K_FLOAT, 2, m_texCoords);
    }
    else
        render->disableTexCoordArray();
    // Arrays the batch does not supply are switched off, or the draw call could read pointers left
    // by an earlier drawing.
    render->disableNormalArray();
    render->enableVertexArray();
    render->setVertexPointer(K_FLOAT, 3, m_positions);
    render->drawArrays(m_primitive, 0, m_count);
}
