// KRendererCreator: one registered renderer: its name and the function that builds a new
// instance. The renderer manager owns its creators; whoever calls getNewRenderer owns the result.
#pragma once

#include "KString.h"

class KRenderer;

// Builds a new renderer; the caller owns it and ends it with destroy().
typedef KRenderer* (*KRendererCreateFunction)();

class KRendererCreator
{
public:
    KRendererCreator(const char* name, KRendererCreateFunction function);

    const char* getName() const { return m_name.getSafeString(); }
    // A new renderer; null when the creator has no function.
    KRenderer* getNewRenderer() const;

private:
    KString m_name;
    KRendererCreateFunction m_function;
};
