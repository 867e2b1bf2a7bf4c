/*
 * Keeps a list of owned creators with unique names, searched from the front. Adding a type either
 * replaces the creator of that name or appends a new one.
 */
#include "KBehaviorManager.h"

#include <cstring>

KBehaviorManager::~KBehaviorManager()
{
    clear();
}

void KBehaviorManager::addBehavior(const char* name, int objectType, KBehaviorCreateFunction function)
{
    if (!name || !name[0] || !function)
        return;
    KBehaviorCreator* creator = new KBehaviorCreator(name, objectType, function);
    // The loop variable is a reference to the stored pointer, so assigning it updates the list
    // itself. Pointers obtained earlier to the replaced creator become invalid.
    for (KBehaviorCreator*& existing : m_creators)
    {
        if (strcmp(existing->getName(), name) == 0)
        {
            delete existing;
            existing = creator;
            return;
        }
    }
    m_creators.push_back(creator);
}

KBehaviorCreator* KBehaviorManager::getBehaviorByIndex(unsigned int index) const
{
    return index < m_creators.size() ? m_creators[index] : nullptr;
}

KBehaviorCreator* KBehaviorManager::getBehaviorByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (KBehaviorCreator* creator : m_creators)
        if (strcmp(creator->getName(), name) == 0)
            return creator;
    return nullptr;
}

void KBehaviorManager::clear()
{
    for (KBehaviorCreator* creator : m_creators)
        delete creator;
    m_creators.clear();
}
