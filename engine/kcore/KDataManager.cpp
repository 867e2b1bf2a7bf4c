#include "KDataManager.h"

#include "KDataRef.h"

#include <algorithm>
#include <cstring>

KDataManager::~KDataManager()
{
    clear();
}

void KDataManager::addRef(KDataRef* ref)
{
    // Holding one reference twice would destroy it twice.
    if (!ref || std::find(m_refs.begin(), m_refs.end(), ref) != m_refs.end())
        return;
    m_refs.push_back(ref);
}

KDataRef* KDataManager::getRef(unsigned int index) const
{
    return index < m_refs.size() ? m_refs[index] : nullptr;
}

KDataRef* KDataManager::getRefByFilename(const char* filename) const
{
    if (!filename)
        return nullptr;
    for (KDataRef* ref : m_refs)
    {
        if (strcmp(ref->getFilename(), filename) == 0)
            return ref;
    }
    return nullptr;
}

void KDataManager::clear()
{
    // Detach the list first so a reference's destroy never sees a half-emptied manager.
    std::vector<KDataRef*> refs;
    refs.swap(m_refs);
    for (KDataRef* ref : refs)
        ref->destroy();
}
