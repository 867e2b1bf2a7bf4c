// KMaterial: the surface of the displays that use it: blending, opacity, shininess, a custom
// value and four colours (diffuse, specular, emit, custom), optional GPU programs for the colour
// and the depth-only passes, and up to any number of texture passes (renderers use the first 8).
//
// Ownership: the mesh owns its materials; a material owns its texture passes. The FX references
// belong to the level's FX manager and the passes' textures to the mesh.
//
// Defaults: type basic, no blending, opacity 1, shininess 0, custom value 0, diffuse white
// (1, 1, 1), specular, emit and custom colour black, no programs, no passes.
#pragma once

#include "KRenderingContext.h"
#include "KVector3.h"

#include <vector>

class KFXRef;
class KTexture;
class KTexturePass;

// Material types, stored by number in mesh files.
enum K_MATERIAL_TYPES : int
{
    // Passes are combined by their own combine modes.
    K_MATERIAL_BASIC = 0,
    // Passes have fixed roles: 1 diffuse, 2 specular, 3 normal map, 4 emissive map.
    K_MATERIAL_STANDARD = 1
};

class KMaterial
{
public:
    KMaterial() = default;
    ~KMaterial();
    KMaterial(const KMaterial&) = delete;
    KMaterial& operator=(const KMaterial&) = delete;

    int getType() const { return m_type; }
    void setType(int type) { m_type = type; }
    K_BLEND_MODES getBlendMode() const { return m_blendMode; }
    void setBlendMode(K_BLEND_MODES blendMode) { m_blendMode = blendMode; }

    float getOpacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    float getShininess() const { return m_shininess; }
    void setShininess(float shininess) { m_shininess = shininess; }
    float getCustomValue() const { return m_customValue; }
    void setCustomValue(float customValue) { m_customValue = customValue; }

    const KVector3& getDiffuse() const { return m_diffuse; }
    void setDiffuse(const KVector3& diffuse) { m_diffuse = diffuse; }
    const KVector3& getSpecular() const { return m_specular; }
    void setSpecular(const KVector3& specular) { m_specular = specular; }
    const KVector3& getEmit() const { return m_emit; }
    void setEmit(const KVector3& emit) { m_emit = emit; }
    const KVector3& getCustomColor() const { return m_customColor; }
    void setCustomColor(const KVector3& customColor) { m_customColor = customColor; }

    // Program of the colour pass; null: the renderer's own.
    KFXRef* getFX() const { return m_fx; }
    void setFX(KFXRef* fx) { m_fx = fx; }
    // Program of the depth-only pass; null: the colour program (or the renderer's).
    KFXRef* getZFX() const { return m_zfx; }
    void setZFX(KFXRef* zfx) { m_zfx = zfx; }

    // Frees the passes and makes room for count of them.
    void allocTexturesPass(unsigned int count);
    void clearTexturesPass();
    // Appends a pass; null (nothing added) when the allocated count is reached. texture may be null.
    KTexturePass* addTexturePass(KTexture* texture, K_TEX_COMBINE_MODES combineMode, unsigned int mapChannel);
    unsigned int getTexturesPassNumber() const { return (unsigned int)m_texturesPass.size(); }
    // Null when index is out of range.
    KTexturePass* getTexturePass(unsigned int index) const
    {
        return index < m_texturesPass.size() ? m_texturesPass[index] : nullptr;
    }

private:
    int m_type = K_MATERIAL_BASIC;
    K_BLEND_MODES m_blendMode = K_BLEND_NONE;
    float m_opacity = 1.0f;
    float m_shininess = 0.0f;
    float m_customValue = 0.0f;
    KVector3 m_diffuse = KVector3(1.0f, 1.0f, 1.0f);
    KVector3 m_specular;
    KVector3 m_emit;
    KVector3 m_customColor;
    KFXRef* m_fx = nullptr;
    KFXRef* m_zfx = nullptr;

    unsigned int m_texturesPassCapacity = 0;
    std::vector<KTexturePass*> m_texturesPass;
};
