/*
 * Looks up, empties and exchanges the glyph table of a font.
 */
#include "KFont.h"

#include <utility>

KCharacter* KFont::getCharacter(unsigned int code)
{
    // find() is used because operator[] would insert a blank character for a missing code.
    auto it = m_characters.find(code);
    return it != m_characters.end() ? &it->second : nullptr;
}

const KCharacter* KFont::getCharacter(unsigned int code) const
{
    auto it = m_characters.find(code);
    return it != m_characters.end() ? &it->second : nullptr;
}

void KFont::clearCharacters()
{
    m_characters.clear();
    m_textureWidth = 0;
    m_textureHeight = 0;
    m_fontSize = 0;
}

void KFont::swap(KFont& other)
{
    std::swap(m_textureId, other.m_textureId);
    std::swap(m_textureWidth, other.m_textureWidth);
    std::swap(m_textureHeight, other.m_textureHeight);
    std::swap(m_fontSize, other.m_fontSize);
    // Swapping maps copies no character: pointers from getCharacter stay valid but now belong to
    // the other font.
    m_characters.swap(other.m_characters);
}
