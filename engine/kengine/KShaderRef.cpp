/*
 * Reads a GLSL source file and compiles it into a GPU shader whose id it keeps. load() checks the
 * type and file name, reads the text, then creates the shader if needed and compiles it. clear()
 * deletes the shader, and destroy() does so before freeing the reference.
 */
#include "KShaderRef.h"

#include "KEngine.h"
#include "KRenderingContext.h"
#include "KTools.h"

KShaderRef::KShaderRef(unsigned int shaderId, int type, const char* filename)
    : m_shaderId(shaderId), m_type(type)
{
    setFilename(filename);
}

KShaderRef* KShaderRef::getNew(unsigned int shaderId, int type, const char* filename)
{
    return new KShaderRef(shaderId, type, filename);
}

bool KShaderRef::load()
{
    if (m_type != K_SHADER_VERTEX && m_type != K_SHADER_FRAGMENT)
        return false;
    if (getFilename()[0] == '\0')
        return false;
    char* text = readTextFile(getFilename());
    if (!text)
        return false;

    if (KRenderingContext* render = KEngine::getInstance()->getRenderingContext())
    {
        // A reload compiles into the existing id, so getShaderId() keeps its value.
        if (m_shaderId == 0)
        {
            if (m_type == K_SHADER_VERTEX)
                render->createVertexShader(&m_shaderId);
            else
                render->createFragmentShader(&m_shaderId);
        }
        if (m_shaderId != 0)
            render->compileShader(m_shaderId, text);
    }
    delete[] text;
    return true;
}

void KShaderRef::clear()
{
    if (m_shaderId != 0)
    {
        if (KRenderingContext* render = KEngine::getInstance()->getRenderingContext())
            render->deleteShader(m_shaderId);
        m_shaderId = 0;
    }
}

void KShaderRef::destroy()
{
    // Frees the object itself, so it must come from new, as getNew() makes it.
    clear();
    delete this;
}
