/*
 * Reloads a font through a temporary KFont and swaps the result in, so the KFont that texts point
 * to keeps its address while its content changes.
 */
#include "KFontRef.h"

#include "KEngine.h"
#include "KFont.h"
#include "KRenderingContext.h"

KFontRef::KFontRef(KFont* font, const char* filename)
    : m_font(font ? font : new KFont()), m_loaded(font && font->getCharactersNumber() > 0)
{
    setFilename(filename);
}

KFontRef::~KFontRef()
{
    delete m_font;
}

KFontRef* KFontRef::getNew(KFont* font, const char* filename)
{
    return new KFontRef(font, filename);
}

namespace {

void deleteTexture(KFont* font)
{
    if (font->getTextureId() == 0)
        return;
    if (KRenderingContext* context = KEngine::getInstance()->getRenderingContext())
        context->deleteTexture(font->getTextureId());
    font->setTextureId(0);
}

} // namespace

void KFontRef::update()
{
    // Every read starts from an empty font, so glyphs of an earlier version cannot mix with the
    // new ones.
    KFont loaded;
    m_loaded = KEngine::getInstance()->getFontLoader()->loadData(getFilename(), &loaded);
    if (m_loaded)
    {
        m_font->swap(loaded);
        m_changes++;
    }
    // The font not kept: the old one after a success, the partly read one after a failure.
    deleteTexture(&loaded);
}

void KFontRef::clear()
{
    m_font->clearCharacters();
    m_loaded = false;
    m_changes++;
    // deleteTexture also resets the id to 0, so a second clear(), as from destroy(), deletes
    // nothing twice.
    deleteTexture(m_font);
}

void KFontRef::destroy()
{
    clear();
    delete this;
}
