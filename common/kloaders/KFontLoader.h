// The outline-font loader: rasterises character codes 0 to 255 of any font FreeType reads at a
// height of 32 pixels into one 512-pixel-wide atlas (white pixels, glyph coverage as alpha) and
// fills a KFont with its size, texture size and one KCharacter per code that has a glyph. The
// atlas is uploaded through the engine's rendering context when there is one (the texture is
// created when the font has none and stays the font owner's). The font belongs to the caller.
#pragma once

// Engine data-loader signature: data is a KFont*. False without a word for a file that cannot be
// opened or that starts with the binary font signature "KFONT" (the next loader's); other
// failures print a message on standard error ("unable to read data <file>" for an empty file or
// one FreeType cannot read).
bool K_loadFont(const char* filename, void* data);
