/*
 * Two structures move together here: a vector leads from a handle to its object and a hash map
 * from the object back to its handle, so getHandle adds to both, while forget empties one slot and
 * erases one entry.
 */
#include "KScriptHandles.h"

#include <unordered_map>
#include <vector>

#include "KObject3d.h"

namespace {

struct HandleTable
{
    // Indexed by handle; slot 0 stays null.
    std::vector<void*> objects = std::vector<void*>(1, nullptr);
    std::unordered_map<void*, int> handles;
};

HandleTable& table()
{
    static HandleTable* instance = new HandleTable;
    return *instance;
}

} // namespace

int KScriptHandles::getHandle(void* object)
{
    if (!object)
        return 0;
    if (KObject3d::getDeleteHook() != &KScriptHandles::onObjectDeleted)
        KObject3d::setDeleteHook(&KScriptHandles::onObjectDeleted);

    HandleTable& t = table();
    auto found = t.handles.find(object);
    if (found != t.handles.end())
        return found->second;
    int handle = (int)t.objects.size();
    t.objects.push_back(object);
    t.handles.emplace(object, handle);
    return handle;
}

void* KScriptHandles::getObject(int handle)
{
    const HandleTable& t = table();
    if (handle <= 0 || (size_t)handle >= t.objects.size())
        return nullptr;
    return t.objects[(size_t)handle];
}

void KScriptHandles::forget(void* object)
{
    HandleTable& t = table();
    auto found = t.handles.find(object);
    if (found == t.handles.end())
        return;
    // The slot is emptied, not removed: a handle is an index and the next one is the vector's
    // size, so shrinking it would give an old number to a new object.
    t.objects[(size_t)found->second] = nullptr;
    t.handles.erase(found);
}

void KScriptHandles::onObjectDeleted(KObject3d* object)
{
    forget(object);
}
