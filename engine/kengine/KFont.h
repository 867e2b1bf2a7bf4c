// KFont: a font as one texture of glyphs plus a KCharacter per character code. The font loaders
// fill it; texts read it to lay out and draw their characters. The GL texture belongs to the
// font's owner (KFontRef deletes it through the rendering context); the font keeps only its id.
#pragma once

#include <map>

#include "KCharacter.h"

class KFont
{
public:
    KFont() = default;
    KFont(const KFont&) = delete;
    KFont& operator=(const KFont&) = delete;

    // GL texture of the glyphs; 0 when none was created.
    void setTextureId(unsigned int id) { m_textureId = id; }
    unsigned int getTextureId() const { return m_textureId; }
    unsigned int* getTextureIdPointer() { return &m_textureId; }
    void setTextureWidth(unsigned int width) { m_textureWidth = width; }
    unsigned int getTextureWidth() const { return m_textureWidth; }
    void setTextureHeight(unsigned int height) { m_textureHeight = height; }
    unsigned int getTextureHeight() const { return m_textureHeight; }
    // Pixel size the glyphs were rasterised at.
    void setFontSize(unsigned int size) { m_fontSize = size; }
    unsigned int getFontSize() const { return m_fontSize; }

    // Stores (or replaces) the character of that code.
    void setCharacter(unsigned int code, const KCharacter& character) { m_characters[code] = character; }
    // Null when the font has no glyph for the code. Valid until the characters change.
    KCharacter* getCharacter(unsigned int code);
    const KCharacter* getCharacter(unsigned int code) const;
    unsigned int getCharactersNumber() const { return (unsigned int)m_characters.size(); }
    // Removes every character and forgets the sizes; the texture id is kept.
    void clearCharacters();
    // Exchanges everything, texture id included, with the other font.
    void swap(KFont& other);

private:
    unsigned int m_textureId = 0;
    unsigned int m_textureWidth = 0;
    unsigned int m_textureHeight = 0;
    unsigned int m_fontSize = 0;
    std::map<unsigned int, KCharacter> m_characters;
};
