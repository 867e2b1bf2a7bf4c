// KStandardRenderer: draws a scene with GLSL programs: per-pixel lighting by the four most
// relevant lights of each submesh, soft shadow maps for up to three of them, diffuse, specular,
// normal and emissive maps from the first four texture passes, fog, a depth pre-pass with
// occlusion queries (opaque submeshes are shaded once, nearest first, and hidden ones skipped),
// and back-to-front blended transparency. Every GL effect goes through the engine's rendering
// context; the renderer must be built, used and destroyed while that context's GL context is
// current. Program sources: KStandardShaders.
//
// Ownership: the renderer owns its programs and shaders, the shadow framebuffer and shadow-map
// textures, the occlusion queries of its list entries, the random, white and flat-normal
// textures and the skinning buffers; all are deleted with it. GPU buffers it builds for static
// submeshes are handed to the submeshes (KSubMesh deletes them). Shadow maps are kept per light
// and deleted when their light has cast no shadow for a whole frame.
//
// The work is split by role: KStandardRenderer.cpp (set-up, frame structure, lists, pre-pass),
// KStandardRendererShadows.cpp (shadow pass and map upkeep), KStandardRendererDraw.cpp (light
// set-up, display drawing, text).
#pragma once

#include "KBox3d.h"
#include "KMatrix4x4.h"
#include "KRenderer.h"
#include "KRendererTools.h"

#include <map>

class KArmature;
class KDisplay;
class KMaterial;
class KMesh;
class KOEntity;
class KOLight;
class KObject3d;
class KRenderingContext;
class KSubMesh;

class KStandardRenderer : public KRenderer
{
public:
    KStandardRenderer();
    ~KStandardRenderer() override;

    void destroy() override { delete this; }
    const char* getName() override { return "StandardRenderer"; }
    void drawScene(KScene* scene, KOCamera* camera) override;
    void drawText(KOText* text) override;

    // Program of the table (0 to 8); 0 when out of range.
    unsigned int getProgram(unsigned int index) const { return index < m_programsNumber ? m_programs[index] : 0; }
    unsigned int getProgramsNumber() const { return m_programsNumber; }
    // Colour-pass draws of opaque submeshes in the last drawScene (submeshes whose occlusion
    // query passed no sample are not drawn).
    unsigned int getOpaqueColorDraws() const { return m_opaqueColorDraws; }
    // Shadow maps currently kept (one per shadow-casting light).
    unsigned int getShadowMapsNumber() const { return (unsigned int)m_shadowMaps.size(); }
    // Depth texture of the light's shadow map; 0 when it has none.
    unsigned int getShadowMapTexture(KOLight* light) const;
    // Width and height of the light's shadow map; 0 when it has none.
    unsigned int getShadowMapSize(KOLight* light) const;

    // A light's shadow map is its shadowQuality texels square, at most the GL's largest texture
    // size, halved until all kept maps fit in this many bytes (4 per texel); a light whose map
    // would be smaller than MIN_SHADOW_MAP_SIZE casts no shadow.
    static constexpr unsigned long long SHADOW_MAPS_BUDGET_BYTES = 256ull << 20;
    static constexpr unsigned long long SHADOW_MAP_TEXEL_BYTES = 4;
    static constexpr unsigned int MIN_SHADOW_MAP_SIZE = 16;

private:
    static constexpr unsigned int MAX_PROGRAMS = 16;
    static constexpr unsigned int MAX_OPAQUE = 4096;
    static constexpr unsigned int MAX_TRANSPARENT = 2048;
    static constexpr unsigned int MAX_LIGHT_CANDIDATES = 256;

    struct ShadowMap
    {
        int useCounter = 0;
        unsigned int textureId = 0;
        unsigned int size = 0;
        float biasScale = 0.0f;
        KMatrix4x4 matrix;
    };
    struct ListEntry
    {
        unsigned int queryId = 0;
        unsigned int subMeshIndex = 0;
        KObject3d* object = nullptr;
    };
    struct LightCandidate
    {
        KBox3d box;
        KOLight* light = nullptr;
    };

    void addProgram(const char* vertexSource, const char* fragmentSource);
    void createTextures(KRenderingContext* context);

    // Shadow pass (KStandardRendererShadows.cpp).
    void updateShadowMaps(KRenderingContext* context);
    // The map size for a light of the given quality (> 0) under the limits above; 0: no map.
    unsigned int shadowMapSize(KRenderingContext* context, KOLight* light, unsigned int quality) const;
    // True when the light's map was drawn.
    bool drawShadowMap(KRenderingContext* context, KScene* scene, KOLight* light);

    // Collecting and ordering (KStandardRenderer.cpp).
    void collectEntries(KRenderingContext* context, KScene* scene, KOCamera* camera);
    void updateEntityBox(KOEntity* entity, KMesh* mesh);

    // Drawing (KStandardRendererDraw.cpp).
    void setUpLights(KRenderingContext* context, KScene* scene, KOEntity* entity, KSubMesh* subMesh);
    void drawDisplays(KRenderingContext* context, KSubMesh* subMesh, KArmature* armature, bool transparent);
    void drawDisplay(KRenderingContext* context, KSubMesh* subMesh, KDisplay* display, const KVector3* vertices,
                     const KVector3* normals, const KVector3* tangents, bool skinned);
    void createBuffers(KRenderingContext* context, KSubMesh* subMesh);
    // The program of the display; passes may drop to what the program reads (depth pass), and
    // colorSetUp tells whether lights, fog and shadows are sent.
    unsigned int chooseProgram(KMaterial* material, bool tangents, unsigned int* passes, bool* colorSetUp) const;

    bool m_depthOnly = false;
    unsigned int m_shadowFramebuffer = 0;
    int m_lightShadow[4] = {0, 0, 0, 0};
    unsigned int m_lightShadowTexture[4] = {0, 0, 0, 0};
    float m_lightShadowBias[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_lightShadowBlur[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    KMatrix4x4 m_modelView;
    KMatrix4x4 m_lightShadowMatrix[4];
    KOCamera* m_currentCamera = nullptr;
    unsigned int m_randomTexture = 0;
    // 1×1 stand-ins bound for a pass without a texture or a mesh without texture coordinates:
    // white for colour maps, a flat normal for the normal map.
    unsigned int m_whiteTexture = 0;
    unsigned int m_flatNormalTexture = 0;
    std::map<KOLight*, ShadowMap> m_shadowMaps;

    KVector3Buffer m_skinVertices;
    KVector3Buffer m_skinNormals;
    KVector3Buffer m_skinTangents;

    unsigned int m_programsNumber = 0;
    unsigned int m_vertexShaders[MAX_PROGRAMS] = {};
    unsigned int m_fragmentShaders[MAX_PROGRAMS] = {};
    unsigned int m_programs[MAX_PROGRAMS] = {};

    ListEntry m_transparent[MAX_TRANSPARENT];
    int m_transparentOrder[MAX_TRANSPARENT] = {};
    float m_transparentKeys[MAX_TRANSPARENT] = {};
    unsigned int m_transparentNumber = 0;
    ListEntry m_opaque[MAX_OPAQUE];
    int m_opaqueOrder[MAX_OPAQUE] = {};
    float m_opaqueKeys[MAX_OPAQUE] = {};
    unsigned int m_opaqueNumber = 0;
    LightCandidate m_candidates[MAX_LIGHT_CANDIDATES];
    int m_candidatesOrder[MAX_LIGHT_CANDIDATES] = {};
    float m_candidatesScore[MAX_LIGHT_CANDIDATES] = {};

    unsigned int m_opaqueColorDraws = 0;
};
