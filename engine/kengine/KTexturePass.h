// KTexturePass: one texturing stage of a material: which of the mesh's textures it samples (may
// be null: an empty stage), how it combines with the stages below and which map channel of the
// submesh's texture coordinates it reads. The material owns its passes; a pass only points at a
// texture the mesh owns.
#pragma once

#include "KRenderingContext.h"

class KTexture;

class KTexturePass
{
public:
    KTexturePass(KTexture* texture, K_TEX_COMBINE_MODES combineMode, unsigned int mapChannel)
        : m_texture(texture), m_combineMode(combineMode), m_mapChannel(mapChannel) {}

    KTexture* getTexture() const { return m_texture; }
    void setTexture(KTexture* texture) { m_texture = texture; }
    K_TEX_COMBINE_MODES getCombineMode() const { return m_combineMode; }
    void setCombineMode(K_TEX_COMBINE_MODES combineMode) { m_combineMode = combineMode; }
    unsigned int getMapChannel() const { return m_mapChannel; }
    void setMapChannel(unsigned int mapChannel) { m_mapChannel = mapChannel; }

private:
    KTexture* m_texture;
    K_TEX_COMBINE_MODES m_combineMode;
    unsigned int m_mapChannel;
};
