// KTextureRef: a texture image shared by file name. The reference holds the GPU texture id, the
// image's size and component count and the mipmap choice; update() reads the file through the
// engine's image loader chain and uploads it through the engine's rendering context.
//
// Ownership: the GPU texture belongs to the reference and is deleted by clear() (and destroy())
// through the rendering context in force at that time. A level's texture manager owns the
// reference. A texture id given to getNew, or set with setTextureId (render targets), becomes
// the reference's too.
#pragma once

#include "KDataRef.h"

class KTextureRef : public KDataRef
{
public:
    // textureId 0 means no GPU texture yet; filename may be null (a render target).
    static KTextureRef* getNew(unsigned int textureId, const char* filename, bool mipmap = true);

    // Reads the image file and uploads it into the texture (created when the id is 0), with
    // repeat wrapping, linear filtering and, when mipmap is on, a mipmap chain. Without a
    // rendering context only the image's size and components are taken. False, with texture and
    // size kept as they were, when no image loader accepts the file.
    bool load();
    void update() override { load(); }
    // Deletes the GPU texture (when there is a rendering context) and forgets size and id.
    void clear() override;
    void destroy() override;

    unsigned int getTextureId() const { return m_textureId; }
    void setTextureId(unsigned int textureId) { m_textureId = textureId; }
    unsigned int getWidth() const { return m_width; }
    void setWidth(unsigned int width) { m_width = width; }
    unsigned int getHeight() const { return m_height; }
    void setHeight(unsigned int height) { m_height = height; }
    // Components per pixel of the image last loaded (4 for RGBA); 0 before any.
    unsigned int getComponents() const { return m_components; }
    void setComponents(unsigned int components) { m_components = components; }
    bool isMipmapEnabled() const { return m_mipmap; }

private:
    KTextureRef(unsigned int textureId, const char* filename, bool mipmap);
    ~KTextureRef() override = default;

    unsigned int m_textureId;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    unsigned int m_components = 0;
    bool m_mipmap;
};
