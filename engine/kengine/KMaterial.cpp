/*
 * Manages the texture passes a material owns: allocTexturesPass sets a limit, addTexturePass
 * appends up to it, and clearing resets it to zero, so passes are accepted only after an
 * allocation.
 */
#include "KMaterial.h"

#include "KTexturePass.h"

KMaterial::~KMaterial()
{
    clearTexturesPass();
}

void KMaterial::allocTexturesPass(unsigned int count)
{
    clearTexturesPass();
    m_texturesPassCapacity = count;
    // Reserve only plausible counts: a huge count from a file must not throw here.
    if (count <= 256)
        m_texturesPass.reserve(count);
}

void KMaterial::clearTexturesPass()
{
    for (KTexturePass* pass : m_texturesPass)
        delete pass;
    m_texturesPass.clear();
    m_texturesPassCapacity = 0;
}

KTexturePass* KMaterial::addTexturePass(KTexture* texture, K_TEX_COMBINE_MODES combineMode, unsigned int mapChannel)
{
    // After allocTexturesPass(2), the third call returns null.
    if (m_texturesPass.size() >= m_texturesPassCapacity)
        return nullptr;
    KTexturePass* pass = new KTexturePass(texture, combineMode, mapChannel);
    m_texturesPass.push_back(pass);
    return pass;
}
