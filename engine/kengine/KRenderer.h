// KRenderer: base of the scene renderers (fixed-function, standard). A renderer draws a scene as
// seen by a camera that the caller has already enabled (viewport, projection and view set) and
// draws single texts; it reaches the GPU only through the engine's rendering context. It is
// created by its KRendererCreator and ended with destroy(); the host that created it owns it.
#pragma once

class KScene;
class KOCamera;
class KOText;

class KRenderer
{
public:
    KRenderer() = default;
    KRenderer(const KRenderer&) = delete;
    KRenderer& operator=(const KRenderer&) = delete;

    // Deletes the renderer (call instead of delete, so the renderer's own module frees it).
    virtual void destroy() = 0;
    // The name it is registered under, e.g. "FixedRenderer".
    virtual const char* getName() = 0;
    // Draws every visible entity and text of the scene; does not clear the frame.
    virtual void drawScene(KScene* scene, KOCamera* camera) = 0;
    // Draws one text in the current model-view frame.
    virtual void drawText(KOText* text) = 0;

protected:
    virtual ~KRenderer() {}
};
