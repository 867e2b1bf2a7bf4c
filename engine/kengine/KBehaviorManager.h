// KBehaviorManager: the registry of behaviour types, in the order they were added, looked up by
// index or by name (the level reader rebuilds behaviours by their registered name). It owns its
// creators.
#pragma once

#include "KBehaviorCreator.h"

#include <vector>

class KBehaviorManager
{
public:
    KBehaviorManager() = default;
    ~KBehaviorManager();
    KBehaviorManager(const KBehaviorManager&) = delete;
    KBehaviorManager& operator=(const KBehaviorManager&) = delete;

    // Registers a type. A name already registered is replaced in place (keeping its index), so
    // registering again after a restart never lists a type twice. A null or empty name or a null
    // function is ignored.
    void addBehavior(const char* name, int objectType, KBehaviorCreateFunction function);
    unsigned int getBehaviorsNumber() const { return (unsigned int)m_creators.size(); }
    // Null when index is out of range.
    KBehaviorCreator* getBehaviorByIndex(unsigned int index) const;
    // Exact (case-sensitive) name match; null when none or name is null.
    KBehaviorCreator* getBehaviorByName(const char* name) const;
    void clear();

private:
    std::vector<KBehaviorCreator*> m_creators;
};
