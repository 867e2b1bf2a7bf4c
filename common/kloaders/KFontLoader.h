// The outline-font loader: rasterises character codes 0 to 255 of any font FreeType reads at a
// height of 32 pixels into one 512-pixel-wide atlas (white pixels, glyph coverage as alpha) and
// fills a KFont with its size, texture size and one KCharacter per code that has a glyph. The
// atlas is uploaded through the engine's rendering context when there is one (the texture is
// created when the font has none and stays the font owner's). The font belongs to the caller.
#pragma once

// Engine data-loader signature: data is a KFont*. Failures print a message on standard error.
bool K_loadFont(const char* filename, void* data);
