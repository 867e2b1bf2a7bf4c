// KFontRef: a font file shared by the texts of a level. It owns its KFont (and the font's GL
// texture, deleted through the engine's rendering context). update() reads the file again
// through the engine's font data loader into a fresh font and takes its content only when the
// load succeeds, so a half-written file never empties a font in use; the KFont object itself
// stays the same. A font that never loaded is empty, a normal state in which texts show nothing.
// The level's font manager owns the reference.
#pragma once

#include "KDataRef.h"

class KFont;

class KFontRef : public KDataRef
{
public:
    // font (owned from now on) may be null: the reference then makes an empty one.
    static KFontRef* getNew(KFont* font, const char* filename);

    // Reads the file; on success the font's content (characters, sizes, texture) is replaced and
    // the old texture deleted, on failure the font is kept as it was.
    void update() override;
    // Empties the font and deletes its texture.
    void clear() override;
    void destroy() override;

    // Never null.
    KFont* getFont() const { return m_font; }
    // True when the font holds a loaded file: made with a filled font, or the last update
    // succeeded (a failed update after a good one keeps the old font and reports false).
    bool isLoaded() const { return m_loaded; }
    // Counts the changes of the font's content through update() and clear(), so texts can tell
    // that their layout is out of date without laying themselves out again every frame.
    unsigned int getChangesNumber() const { return m_changes; }

private:
    KFontRef(KFont* font, const char* filename);
    ~KFontRef() override;

    KFont* m_font;
    bool m_loaded = false;
    unsigned int m_changes = 0;
};
