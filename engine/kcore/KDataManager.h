// KDataManager: the owner of a set of shared resource references (KDataRef), kept in the order
// they were added. References handed to addRef belong to the manager, which destroys them in
// clear() and at its own end.
#pragma once

#include <vector>

class KDataRef;

class KDataManager
{
public:
    KDataManager() = default;
    ~KDataManager();
    KDataManager(const KDataManager&) = delete;
    KDataManager& operator=(const KDataManager&) = delete;

    // Takes ownership. Null, or a reference the manager already holds, is ignored.
    void addRef(KDataRef* ref);
    unsigned int getRefsNumber() const { return (unsigned int)m_refs.size(); }
    // Null when index is out of range.
    KDataRef* getRef(unsigned int index) const;
    // The first reference with exactly that file name; null when none (or filename is null).
    KDataRef* getRefByFilename(const char* filename) const;
    // Destroys every reference.
    void clear();

private:
    std::vector<KDataRef*> m_refs;
};
