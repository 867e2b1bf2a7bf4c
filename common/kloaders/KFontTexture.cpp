/*
 * Hands a finished glyph atlas to the GPU under the font's own texture id.
 */
#include "KFontTexture.h"

#include "KEngine.h"
#include "KFont.h"
#include "KRenderingContext.h"

void K_uploadFontTexture(KFont* font, const KImage* image)
{
    KRenderingContext* render = KEngine::getInstance()->getRenderingContext();
    if (!render || !font)
        return;
    if (font->getTextureId() == 0)
        render->createTexture(font->getTextureIdPointer());
    // The calls below name no texture, so they depend on this bind.
    render->bindTexture(font->getTextureId(), 0);
    render->setTextureWrapS(K_WRAP_REPEAT);
    render->setTextureWrapT(K_WRAP_REPEAT);
    render->uploadImageTexture(image, false, true, false);
}
