/*
 * Passes the renderer manager plain functions, so registering builds no renderer: each one is
 * created only when its function is called.
 */
#include "KRenderers.h"

#include "KFixedRenderer.h"
#include "KRendererManager.h"
#include "KStandardRenderer.h"

#include <cstdio>

KRenderer* createFixedRenderer() { return new KFixedRenderer(); }
KRenderer* createStandardRenderer() { return new KStandardRenderer(); }

int parseGLMajorVersion(const char* versionText)
{
    int major = 0;
    // A null text is caught first because sscanf must not receive one; "2.1 Mesa" stops at the dot
    // and yields 2.
    if (!versionText || sscanf(versionText, "%d", &major) != 1)
        return 0;
    return major;
}

void registerRenderers(KRendererManager* manager, int glMajor)
{
    if (!manager)
        return;
    if (glMajor >= 2)
        manager->addRenderer("StandardRenderer", createStandardRenderer);
    manager->addRenderer("FixedRenderer", createFixedRenderer);
}
