/*
 * Keeps one GPU program id in step with two shader references. An id of 0 means nothing is linked
 * yet, and update() chooses between creating and relinking by that id alone, so clear(), which
 * resets it, makes the next update() build a new program.
 */
#include "KFXRef.h"

#include "KEngine.h"
#include "KRenderingContext.h"
#include "KShaderRef.h"

KFXRef::KFXRef(unsigned int fxId, KShaderRef* vertexShaderRef, KShaderRef* fragmentShaderRef)
    : m_fxId(fxId), m_vertexShaderRef(vertexShaderRef), m_fragmentShaderRef(fragmentShaderRef)
{
}

KFXRef* KFXRef::getNew(unsigned int fxId, KShaderRef* vertexShaderRef, KShaderRef* fragmentShaderRef)
{
    return new KFXRef(fxId, vertexShaderRef, fragmentShaderRef);
}

void KFXRef::update()
{
    KRenderingContext* render = KEngine::getInstance()->getRenderingContext();
    if (!render)
        return;
    if (m_fxId != 0)
    {
        render->relinkProgram(m_fxId);
        return;
    }
    if (!m_vertexShaderRef || !m_fragmentShaderRef)
        return;
    unsigned int vertexShader = m_vertexShaderRef->getShaderId();
    unsigned int fragmentShader = m_fragmentShaderRef->getShaderId();
    // A shader id of 0 leaves the program id at 0 too, so a later update() tries the creation
    // again.
    if (vertexShader == 0 || fragmentShader == 0)
        return;
    render->createProgram(&m_fxId, vertexShader, fragmentShader);
}

void KFXRef::clear()
{
    if (m_fxId != 0)
    {
        if (KRenderingContext* render = KEngine::getInstance()->getRenderingContext())
            render->deleteProgram(m_fxId);
        m_fxId = 0;
    }
}

void KFXRef::destroy()
{
    clear();
    delete this;
}
