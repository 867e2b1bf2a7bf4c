// KDisplay: one draw call of a submesh: a primitive type over `size` indices (or vertices, when
// the submesh has no index array) starting at `begin`, drawn with one material, a face-culling
// mode and a visibility flag. The submesh owns its displays; the material belongs to the mesh.
#pragma once

#include "KRenderingContext.h"

class KMaterial;

class KDisplay
{
public:
    // Back faces culled, visible, no material.
    KDisplay(K_PRIMITIVE_TYPES primitiveType, unsigned int begin, unsigned int size)
        : m_primitiveType(primitiveType), m_begin(begin), m_size(size) {}

    K_PRIMITIVE_TYPES getPrimitiveType() const { return m_primitiveType; }
    void setPrimitiveType(K_PRIMITIVE_TYPES primitiveType) { m_primitiveType = primitiveType; }
    unsigned int getBegin() const { return m_begin; }
    void setBegin(unsigned int begin) { m_begin = begin; }
    unsigned int getSize() const { return m_size; }
    void setSize(unsigned int size) { m_size = size; }

    // Null: renderers skip the display.
    KMaterial* getMaterial() const { return m_material; }
    void setMaterial(KMaterial* material) { m_material = material; }
    // K_CULL_NONE draws both faces.
    K_CULL_MODES getCullMode() const { return m_cullMode; }
    void setCullMode(K_CULL_MODES cullMode) { m_cullMode = cullMode; }
    bool isVisible() const { return m_visible; }
    void setVisibility(bool visible) { m_visible = visible; }

private:
    K_PRIMITIVE_TYPES m_primitiveType;
    unsigned int m_begin;
    unsigned int m_size;
    KMaterial* m_material = nullptr;
    K_CULL_MODES m_cullMode = K_CULL_BACK;
    bool m_visible = true;
};
