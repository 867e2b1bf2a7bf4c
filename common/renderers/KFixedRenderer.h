// KFixedRenderer: draws a scene with the OpenGL fixed-function pipeline: per-vertex lighting by
// the four most relevant lights of each submesh, material colours, up to eight texture passes
// combined by the texture environment, software skinning, fog, and blended transparency drawn
// farthest first after the opaque geometry. Every GL effect goes through the engine's rendering
// context, fetched on each call; nothing is drawn without one.
//
// Ownership: the renderer owns only its two skinning buffers (they grow to the largest skinned
// submesh and are freed with the renderer). The working tables (light candidates, transparent
// list) are process-wide, so two renderers must not draw at the same time. The caller enables
// the camera and clears the frame before drawScene.
#pragma once

#include "KRenderer.h"
#include "KRendererTools.h"

class KArmature;
class KDisplay;
class KOLight;
class KRenderingContext;
class KSubMesh;

class KFixedRenderer : public KRenderer
{
public:
    KFixedRenderer() = default;
    ~KFixedRenderer() override = default;

    void destroy() override { delete this; }
    const char* getName() override { return "FixedRenderer"; }
    void drawScene(KScene* scene, KOCamera* camera) override;
    void drawText(KOText* text) override;

private:
    // Draws the displays of one blending kind: blend mode none when transparent is false, any
    // other mode when true. With an armature the skinned pose is drawn and the box refreshed.
    void drawDisplays(KRenderingContext* context, KSubMesh* subMesh, KArmature* armature, bool transparent);
    void drawDisplay(KRenderingContext* context, KSubMesh* subMesh, KDisplay* display,
                     const KVector3* vertices, const KVector3* normals);
    // Skins the vertices of every skinned submesh and refreshes their boxes without drawing.
    void updateSkinnedBoxes(KMesh* mesh);
    // Sets GL lights 0 to number - 1 from the lights and disables the others up to 3.
    static void setLights(KRenderingContext* context, KOLight* const* lights, unsigned int number);

    KVector3Buffer m_skinVertices;
    KVector3Buffer m_skinNormals;
};
