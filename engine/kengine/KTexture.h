// KTexture: one texture slot of a mesh: the shared image (a KTextureRef, owned by the level's
// texture manager, may be null) and how the mesh samples it: generation mode, wrap modes and the
// texture-matrix transform (translate, scale about the centre, rotate in degrees) that texture
// animations change. The mesh owns its textures; a texture owns nothing.
#pragma once

#include "KRenderingContext.h"
#include "KVector2.h"

class KTextureRef;

// How texture coordinates are obtained; the mesh file stores the mode plus one.
enum K_TEX_GEN_MODES : int
{
    K_TEX_GEN_UV = 0,     // from the submesh's texture coordinates
    K_TEX_GEN_SPHERE = 1, // sphere environment mapping
    K_TEX_GEN_CUBE = 2    // cube environment mapping
};

class KTexture
{
public:
    explicit KTexture(KTextureRef* textureRef = nullptr) : m_textureRef(textureRef) {}

    // Null for an empty slot.
    KTextureRef* getTextureRef() const { return m_textureRef; }
    void setTextureRef(KTextureRef* textureRef) { m_textureRef = textureRef; }

    int getGenMode() const { return m_genMode; }
    void setGenMode(int genMode) { m_genMode = genMode; }

    K_WRAP_MODES getUWrapMode() const { return m_wrapU; }
    K_WRAP_MODES getVWrapMode() const { return m_wrapV; }
    void setUWrapMode(K_WRAP_MODES wrap) { m_wrapU = wrap; }
    void setVWrapMode(K_WRAP_MODES wrap) { m_wrapV = wrap; }

    // (0, 0) by default.
    const KVector2& getTexTranslate() const { return m_texTranslate; }
    void setTexTranslate(const KVector2& translate) { m_texTranslate = translate; }
    // (1, 1) by default.
    const KVector2& getTexScale() const { return m_texScale; }
    void setTexScale(const KVector2& scale) { m_texScale = scale; }
    // Degrees, 0 by default.
    float getTexRotate() const { return m_texRotate; }
    void setTexRotate(float rotate) { m_texRotate = rotate; }

private:
    KTextureRef* m_textureRef;
    int m_genMode = K_TEX_GEN_UV;
    K_WRAP_MODES m_wrapU = K_WRAP_REPEAT;
    K_WRAP_MODES m_wrapV = K_WRAP_REPEAT;
    KVector2 m_texTranslate;
    KVector2 m_texScale = KVector2(1.0f, 1.0f);
    float m_texRotate = 0.0f;
};
