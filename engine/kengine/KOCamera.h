// KOCamera: a scene object that views the scene along its local -Z axis (local +Y up). It holds
// the lens settings (perspective field of view or orthographic height, clipping distances), fog,
// clear colour, the scene drawn as a layer over it, optional render-to-texture targets, and the
// matrices and viewport of its last enable(), which projection, picking and the frustum use.
//
// Ownership: the render textures are level references (the level's texture manager owns them);
// the camera only points at them. The frustum is a member.
//
// Projection conventions:
// - perspective: vertical field of view fov in degrees, aspect = viewport width / height;
// - orthographic: the view is fov world units high and fov × aspect wide, centred on the axis;
// - the view matrix is the inverse of the world matrix with its scale removed, so a scaled
//   camera does not distort the picture;
// - window coordinates (getProjectedPoint, getUnProjectedPoint) are those of glProject: x and y
//   in pixels from the viewport's lower-left corner (plus the viewport's x, y), z the depth from
//   0 at the near plane to 1 at the far plane.
// Defaults: fov 60, clipping 1 to 1000, perspective, no fog (fog distance 0), clear colour
// (0.2, 0.3, 0.4), no layer, no render textures, viewport (0, 0, 0, 0) until enabled.
#pragma once

#include "KFrustum.h"
#include "KMatrix4x4.h"
#include "KObject3d.h"
#include "KVector3.h"

class KTextureRef;

class KOCamera : public KObject3d
{
public:
    KOCamera() = default;
    // Copies the object part (see KObject3d) and every setting, render textures included.
    KOCamera(const KOCamera& camera) = default;

    int getType() override { return K_OBJECT3D_CAMERA; }

    void setFov(float fov) { m_fov = fov; }
    float getFov() const { return m_fov; }
    void setClippingNear(float clippingNear) { m_clippingNear = clippingNear; }
    float getClippingNear() const { return m_clippingNear; }
    void setClippingFar(float clippingFar) { m_clippingFar = clippingFar; }
    float getClippingFar() const { return m_clippingFar; }
    void enableOrtho(bool ortho) { m_ortho = ortho; }
    bool isOrtho() const { return m_ortho; }

    void enableFog(bool fog) { m_fog = fog; }
    bool hasFog() const { return m_fog; }
    // Depth over which fog thickens before the far plane.
    void setFogDistance(float distance) { m_fogDistance = distance; }
    float getFogDistance() const { return m_fogDistance; }

    // Red, green, blue in 0..1.
    void setClearColor(const KVector3& color) { m_clearColor = color; }
    const KVector3& getClearColor() const { return m_clearColor; }

    // Scene drawn as a layer: scene index + 1, 0 for none.
    void setSceneLayer(unsigned int sceneLayer) { m_sceneLayer = sceneLayer; }
    unsigned int getSceneLayer() const { return m_sceneLayer; }

    // Render-to-texture targets; null when the camera draws to the screen.
    void setRenderColorTexture(KTextureRef* texture) { m_renderColorTexture = texture; }
    KTextureRef* getRenderColorTexture() const { return m_renderColorTexture; }
    void setRenderDepthTexture(KTextureRef* texture) { m_renderDepthTexture = texture; }
    KTextureRef* getRenderDepthTexture() const { return m_renderDepthTexture; }

    // Reads the viewport of the engine's rendering context (the caller set it), computes the
    // projection and view matrices from the settings and the current world matrix, and loads
    // them into the context's projection and model-view matrices (model-view mode is left
    // current). Without a rendering context the stored viewport is used and nothing is sent.
    void enable();
    // The matrix part of enable: projection and view from the stored viewport, settings and
    // world matrix, without touching any context.
    void updateCurrentMatrices();
    // Viewport used for the projection's aspect and for window coordinates: x, y, width, height.
    void setCurrentViewport(int x, int y, int width, int height);
    const int* getCurrentViewport() const { return m_currentViewport; }

    const KMatrix4x4* getCurrentViewMatrix() const { return &m_currentViewMatrix; }
    const KMatrix4x4* getCurrentProjMatrix() const { return &m_currentProjMatrix; }

    // World point to window coordinates (see above). A point in the camera's plane (w = 0) gives
    // (0, 0, 0).
    KVector3 getProjectedPoint(const KVector3& point) const;
    // Window coordinates back to a world point (z 0 on the near plane, 1 on the far plane). An
    // empty viewport or singular matrices give (0, 0, 0).
    KVector3 getUnProjectedPoint(const KVector3& point) const;

    // The frustum last built with makeVolume (renderers rebuild it every frame).
    KFrustum* getFrustum() { return &m_frustum; }
    const KFrustum* getFrustum() const { return &m_frustum; }

private:
    float m_fov = 60.0f;
    float m_clippingNear = 1.0f;
    float m_clippingFar = 1000.0f;
    bool m_ortho = false;
    bool m_fog = false;
    float m_fogDistance = 0.0f;
    KVector3 m_clearColor = KVector3(0.2f, 0.3f, 0.4f);
    unsigned int m_sceneLayer = 0;
    KTextureRef* m_renderColorTexture = nullptr;
    KTextureRef* m_renderDepthTexture = nullptr;

    int m_currentViewport[4] = {0, 0, 0, 0};
    KMatrix4x4 m_currentViewMatrix;
    KMatrix4x4 m_currentProjMatrix;
    KFrustum m_frustum;
};
