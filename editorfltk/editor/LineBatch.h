// LineBatch: the editor view's immediate-mode vertex batch. Lines, loops and strips of the grid,
// icons, boxes, cones and gizmo are gathered here between begin() and draw() and sent to the
// rendering context in one draw call. The arrays are fixed (no allocation per frame) and belong
// to the batch; one process-wide instance serves every drawing of the editor view.
//
// Only positions are sent: colours and texture coordinates are stored for each vertex but both
// flags stay false, so the rendering context's current colour applies.
#pragma once

#include "KRenderingContext.h"
#include "KVector2.h"
#include "KVector3.h"
#include "KVector4.h"

class LineBatch
{
public:
    static constexpr unsigned int CAPACITY = 100000;

    static LineBatch* getInstance();

    // Starts a batch of primitive (the engine's primitive codes; other values draw points).
    void begin(K_PRIMITIVE_TYPES primitive);
    // Stores position with the current colour and texture coordinate. Vertices past CAPACITY are
    // dropped, so a batch never writes beyond its arrays.
    void addVertex(const KVector3& position);
    // Sends the batch; nothing when it holds no vertex.
    void draw(KRenderingContext* render);

    void setColor(const KVector4& color) { m_color = color; }
    void setTexCoord(const KVector2& texCoord) { m_texCoord = texCoord; }

    K_PRIMITIVE_TYPES getPrimitive() const { return m_primitive; }
    unsigned int getVerticesNumber() const { return m_count; }
    const KVector3* getVertices() const { return m_positions; }

private:
    K_PRIMITIVE_TYPES m_primitive = K_PRIMITIVE_LINES;
    unsigned int m_count = 0;
    KVector3 m_positions[CAPACITY];
    KVector4 m_colors[CAPACITY];
    KVector2 m_texCoords[CAPACITY];
    KVector4 m_color = KVector4(1.0f, 1.0f, 1.0f, 1.0f);
    KVector2 m_texCoord;
    bool m_useColors = false;
    bool m_useTexCoords = false;
};
