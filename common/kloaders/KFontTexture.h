// The font atlas upload shared by the font loaders. The texture belongs to the font's owner.
#pragma once

class KFont;
class KImage;

// Creates the font's texture when its id is 0, binds it on unit 0 and uploads the atlas with
// repeat wrapping, linear filtering, no mipmaps and no compression. Does nothing when the
// engine has no rendering context (the font then keeps no texture).
void K_uploadFontTexture(KFont* font, const KImage* image);
