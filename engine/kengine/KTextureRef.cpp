/*
 * Turns an image file into a GPU texture and gives it up again. load() decodes into a temporary
 * image, records its size, then creates or refills the texture; clear() drops the texture and
 * destroy() also frees the object.
 */
#include "KTextureRef.h"

#include "KEngine.h"
#include "KImage.h"
#include "KRenderingContext.h"

KTextureRef::KTextureRef(unsigned int textureId, const char* filename, bool mipmap)
    : m_textureId(textureId), m_mipmap(mipmap)
{
    setFilename(filename);
}

KTextureRef* KTextureRef::getNew(unsigned int textureId, const char* filename, bool mipmap)
{
    return new KTextureRef(textureId, filename, mipmap);
}

bool KTextureRef::load()
{
    KEngine* engine = KEngine::getInstance();
    KImage image;
    // An empty name fails here, before any loader is asked.
    if (getFilename()[0] == '\0' || !engine->getImageLoader()->loadData(getFilename(), &image))
        return false;

    m_width = image.getWidth();
    m_height = image.getHeight();
    m_components = image.getComponents();

    KRenderingContext* render = engine->getRenderingContext();
    if (!render)
        return true;

    // A reload refills the existing texture under the same id, so code that stored the id sees the
    // new image.
    if (m_textureId == 0)
        render->createTexture(&m_textureId);
    render->bindTexture(m_textureId, 0);
    render->setTextureFilters(m_mipmap ? K_TEX_FILTER_LINEAR_MIPMAP_LINEAR : K_TEX_FILTER_LINEAR,
                              K_TEX_FILTER_LINEAR);
    render->setTextureWrapS(K_WRAP_REPEAT);
    render->setTextureWrapT(K_WRAP_REPEAT);
    render->uploadImageTexture(&image, m_mipmap, true, false);
    render->bindTexture(0, 0);
    return true;
}

void KTextureRef::clear()
{
    if (m_textureId != 0)
    {
        if (KRenderingContext* render = KEngine::getInstance()->getRenderingContext())
            render->deleteTexture(m_textureId);
        m_textureId = 0;
    }
    m_width = 0;
    m_height = 0;
    m_components = 0;
}

void KTextureRef::destroy()
{
    // The destructor does not release the GPU texture, so this must come before the delete.
    clear();
    delete this;
}
