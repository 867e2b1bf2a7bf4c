/*
 * Tries the stored loader functions on a file in insertion order and stops at the first success,
 * so an earlier loader takes precedence over later ones.
 */
#include "KDataLoader.h"

void KDataLoader::addLoader(LoaderFunction function)
{
    if (function)
        m_loaders.push_back(function);
}

bool KDataLoader::loadData(const char* filename, void* data) const
{
    if (!filename)
        return false;
    for (LoaderFunction function : m_loaders)
    {
        if (function(filename, data))
            return true;
    }
    return false;
}

KDataLoader::LoaderFunction KDataLoader::getLoader(unsigned int index) const
{
    return index < m_loaders.size() ? m_loaders[index] : nullptr;
}
