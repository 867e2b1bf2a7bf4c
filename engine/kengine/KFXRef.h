// KFXRef: a GPU program made of a vertex and a fragment shader reference. It has no file of its
// own; update() links the program (creating it the first time) or relinks it after one of its
// shaders was recompiled.
//
// Ownership: the program belongs to the reference and is deleted by clear() and destroy(); the
// two shader references belong to the level's shader manager and must outlive the program. A
// level's FX manager owns the reference.
#pragma once

#include "KDataRef.h"

class KShaderRef;

class KFXRef : public KDataRef
{
public:
    // fxId 0 means no program yet; either shader may be null (nothing is linked then).
    static KFXRef* getNew(unsigned int fxId, KShaderRef* vertexShaderRef, KShaderRef* fragmentShaderRef);

    // Creates the program from the two shaders when its id is 0, else relinks it. Nothing
    // without a rendering context or when a shader is missing or not compiled.
    void update() override;
    void clear() override;
    void destroy() override;

    unsigned int getFXId() const { return m_fxId; }
    void setFXId(unsigned int fxId) { m_fxId = fxId; }
    KShaderRef* getVertexShaderRef() const { return m_vertexShaderRef; }
    KShaderRef* getFragmentShaderRef() const { return m_fragmentShaderRef; }
    // True when the program uses that shader (for relinking after a shader reload).
    bool usesShader(const KShaderRef* shaderRef) const
    {
        return shaderRef && (shaderRef == m_vertexShaderRef || shaderRef == m_fragmentShaderRef);
    }

private:
    KFXRef(unsigned int fxId, KShaderRef* vertexShaderRef, KShaderRef* fragmentShaderRef);
    ~KFXRef() override = default;

    unsigned int m_fxId;
    KShaderRef* m_vertexShaderRef;
    KShaderRef* m_fragmentShaderRef;
};
