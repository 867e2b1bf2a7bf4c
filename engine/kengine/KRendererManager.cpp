/*
 * Keeps one heap-allocated creator per renderer name in a vector and finds it by index or by a
 * linear, case-sensitive name search. Adding a known name swaps the creator in its slot, so the
 * indices of the others hold.
 */
#include "KRendererManager.h"

#include <cstring>

KRendererManager::~KRendererManager()
{
    clear();
}

void KRendererManager::addRenderer(const char* name, KRendererCreateFunction function)
{
    if (!name || !name[0] || !function)
        return;
    KRendererCreator* creator = new KRendererCreator(name, function);
    for (KRendererCreator*& existing : m_creators)
    {
        if (strcmp(existing->getName(), name) == 0)
        {
            // Pointers to the old creator handed out earlier by the getters dangle from here on.
            delete existing;
            existing = creator;
            return;
        }
    }
    m_creators.push_back(creator);
}

KRendererCreator* KRendererManager::getRendererByIndex(unsigned int index) const
{
    return index < m_creators.size() ? m_creators[index] : nullptr;
}

KRendererCreator* KRendererManager::getRendererByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (KRendererCreator* creator : m_creators)
        if (strcmp(creator->getName(), name) == 0)
            return creator;
    return nullptr;
}

void KRendererManager::clear()
{
    for (KRendererCreator* creator : m_creators)
        delete creator;
    m_creators.clear();
}
