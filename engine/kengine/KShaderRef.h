// KShaderRef: one GLSL shader (vertex or fragment) shared by file name. update() reads the source
// text through the engine's file functions (so packaged files read too) and compiles it through
// the engine's rendering context. Programs that use the shader must be relinked afterwards
// (KFXRef::update).
//
// Ownership: the GPU shader belongs to the reference and is deleted by clear() and destroy(). A
// level's shader manager owns the reference.
#pragma once

#include "KDataRef.h"

enum K_SHADER_TYPES : int
{
    K_SHADER_VERTEX = 0,
    K_SHADER_FRAGMENT = 1
};

class KShaderRef : public KDataRef
{
public:
    // shaderId 0 means no GPU shader yet.
    static KShaderRef* getNew(unsigned int shaderId, int type, const char* filename);

    // Reads and compiles the source, creating the shader when its id is 0. False (shader kept)
    // when the file cannot be read or the type is neither vertex nor fragment. Compile errors are
    // reported by the rendering context; without one only the file is checked.
    bool load();
    void update() override { load(); }
    void clear() override;
    void destroy() override;

    // K_SHADER_VERTEX or K_SHADER_FRAGMENT (any other value loads nothing).
    int getType() const { return m_type; }
    unsigned int getShaderId() const { return m_shaderId; }
    void setShaderId(unsigned int shaderId) { m_shaderId = shaderId; }

private:
    KShaderRef(unsigned int shaderId, int type, const char* filename);
    ~KShaderRef() override = default;

    unsigned int m_shaderId;
    int m_type;
};
