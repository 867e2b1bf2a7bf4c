// KRendererManager: the registry of renderers, in the order they were added, looked up by index
// or by name (a project file names its renderer). It owns its creators, not the renderers they
// build.
#pragma once

#include "KRendererCreator.h"

#include <vector>

class KRendererManager
{
public:
    KRendererManager() = default;
    ~KRendererManager();
    KRendererManager(const KRendererManager&) = delete;
    KRendererManager& operator=(const KRendererManager&) = delete;

    // Registers a renderer. A name already registered is replaced in place; a null or empty name
    // or a null function is ignored.
    void addRenderer(const char* name, KRendererCreateFunction function);
    unsigned int getRenderersNumber() const { return (unsigned int)m_creators.size(); }
    // Null when index is out of range.
    KRendererCreator* getRendererByIndex(unsigned int index) const;
    // Exact name match; null when none or name is null.
    KRendererCreator* getRendererByName(const char* name) const;
    void clear();

private:
    std::vector<KRendererCreator*> m_creators;
};
