/*
 * Runs a frame in fixed order: shadow maps, then lists of visible submeshes and texts, then opaque
 * depth, opaque colour and transparent surfaces. The lists hold slots that are sorted through
 * separate order arrays, so an entry and its occlusion query stay in place while the drawing order
 * changes. The drawing methods learn the current pass from members set here: m_depthOnly selects
 * depth programs, m_currentCamera supplies the matrices and m_modelView must be set before each
 * draw. Light slots live in the rendering context and are refilled for every submesh that is
 * shaded.
 */
#include "KStandardRenderer.h"

#include "KDisplay.h"
#include "KEngine.h"
#include "KImage.h"
#include "KMaterial.h"
#include "KMaths.h"
#include "KMesh.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOText.h"
#include "KRenderingContext.h"
#include "KScene.h"
#include "KStandardShaders.h"
#include "KSubMesh.h"

#include <cstdlib>

KStandardRenderer::KStandardRenderer()
{
    // Without a context no program is added, m_programsNumber stays 0, and both drawScene and
    // drawText return at once.
    KRenderingContext* context = KEngine::getInstance()->getRenderingContext();
    if (!context)
        return;
    // The loop index becomes the program's place in m_programs, and chooseProgram and drawText
    // pick programs by that fixed number, so the order of the shader table matters.
    for (unsigned int p = 0; p < K_STANDARD_PROGRAMS_NUMBER; ++p)
    {
        const char* vertexSource = nullptr;
        const char* fragmentSource = nullptr;
        getStandardShaderSources(p, &vertexSource, &fragmentSource);
        addProgram(vertexSource, fragmentSource);
    }
    createTextures(context);
}

KStandardRenderer::~KStandardRenderer()
{
    KRenderingContext* context = KEngine::getInstance()->getRenderingContext();
    if (!context)
        return;
    for (unsigned int p = 0; p < m_programsNumber; ++p)
    {
        context->deleteProgram(m_programs[p]);
        context->deleteShader(m_vertexShaders[p]);
        context->deleteShader(m_fragmentShaders[p]);
    }
    for (auto& shadowMap : m_shadowMaps)
        if (shadowMap.second.textureId)
            context->deleteTexture(shadowMap.second.textureId);
    // All slots are walked, not just the first m_opaqueNumber: queries are created on a slot's
    // first use and kept, so a smaller last frame would otherwise leave some undeleted.
    for (ListEntry& entry : m_opaque)
        if (entry.queryId)
            context->deleteQuery(entry.queryId);
    for (ListEntry& entry : m_transparent)
        if (entry.queryId)
            context->deleteQuery(entry.queryId);
    for (unsigned int texture : {m_randomTexture, m_whiteTexture, m_flatNormalTexture})
        if (texture)
            context->deleteTexture(texture);
    if (m_shadowFramebuffer)
        context->deleteFramebuffer(m_shadowFramebuffer);
}

void KStandardRenderer::addProgram(const char* vertexSource, const char* fragmentSource)
{
    // A full table drops the program without counting it. The count is also what drawScene and
    // drawText compare with K_STANDARD_PROGRAMS_NUMBER before they draw.
    if (m_programsNumber >= MAX_PROGRAMS)
        return;
    KRenderingContext* context = KEngine::getInstance()->getRenderingContext();
    unsigned int index = m_programsNumber;
    context->createVertexShader(&m_vertexShaders[index]);
    context->compileShader(m_vertexShaders[index], vertexSource);
    context->createFragmentShader(&m_fragmentShaders[index]);
    context->compileShader(m_fragmentShaders[index], fragmentSource);
    context->createProgram(&m_programs[index], m_vertexShaders[index], m_fragmentShaders[index]);
    ++m_programsNumber;
}

void KStandardRenderer::createTextures(KRenderingContext* context)
{
    KImage image;
    if (image.create(K_UBYTE, 64, 64, 4))
    {
        unsigned char* pixels = static_cast<unsigned char*>(image.getData());
        for (size_t i = 0; i < image.getByteSize(); ++i)
            pixels[i] = (unsigned char)(rand() & 255);
        context->createTexture(&m_randomTexture);
        context->bindTexture(m_randomTexture, 0);
        // One level, linear, no anisotropy: noise gains nothing from mipmaps, and with them the
        // cost of a lookup grows with its footprint, which is huge near the plane through a light.
        context->setTextureFilters(K_TEX_FILTER_LINEAR, K_TEX_FILTER_LINEAR);
        context->setTextureWrapS(K_WRAP_REPEAT);
        context->setTextureWrapT(K_WRAP_REPEAT);
        context->enableTexture();
        context->setTextureImage(0, 64, 64, K_UBYTE, K_TEX_FORMAT_RGBA, image.getData());
    }

    const unsigned char white[4] = {255, 255, 255, 255};
    // With the usual 2c - 1 decoding, 128/255 gives about 0.004 and 255/255 gives 1, so this texel
    // reads as a normal pointing straight out of the surface.
    const unsigned char flatNormal[4] = {128, 128, 255, 255};
    unsigned int* ids[2] = {&m_whiteTexture, &m_flatNormalTexture};
    const unsigned char* texels[2] = {white, flatNormal};
    for (int i = 0; i < 2; ++i)
    {
        context->createTexture(ids[i]);
        context->bindTexture(*ids[i], 0);
        context->setTextureFilters(K_TEX_FILTER_NEAREST, K_TEX_FILTER_NEAREST);
        context->setTextureWrapS(K_WRAP_REPEAT);
        context->setTextureWrapT(K_WRAP_REPEAT);
        context->setTextureImage(0, 1, 1, K_UBYTE, K_TEX_FORMAT_RGBA, texels[i]);
    }
    context->bindTexture(0, 0);
}

unsigned int KStandardRenderer::getShadowMapTexture(KOLight* light) const
{
    // Uses find, not the index operator, because asking about a light without a map must not
    // insert an empty entry for it.
    auto found = m_shadowMaps.find(light);
    return found == m_shadowMaps.end() ? 0 : found->second.textureId;
}

unsigned int KStandardRenderer::getShadowMapSize(KOLight* light) const
{
    auto found = m_shadowMaps.find(light);
    return found == m_shadowMaps.end() ? 0 : found->second.size;
}

void KStandardRenderer::updateEntityBox(KOEntity* entity, KMesh* mesh)
{
    // Meant to run after drawDisplays, which resets a skinned submesh's box to its posed vertices.
    // The mesh's box is refreshed first and then copied by value into the entity's own box.
    mesh->updateBoundingBox();
    *entity->getBoundingBox() = *mesh->getBoundingBox();
}

void KStandardRenderer::drawScene(KScene* scene, KOCamera* camera)
{
    KRenderingContext* context = KEngine::getInstance()->getRenderingContext();
    if (!context || !scene || !camera || m_programsNumber < K_STANDARD_PROGRAMS_NUMBER)
        return;

    // Viewport, matrices and framebuffer are saved because the shadow pass renders with others.
    // The saved view also serves the rest of the frame, as the left factor of every m_modelView.
    int viewport[4];
    KMatrix4x4 view;
    KMatrix4x4 projection;
    unsigned int framebuffer = 0;
    context->getViewport(viewport);
    context->getModelViewMatrix(&view);
    context->getProjectionMatrix(&projection);
    context->getCurrentFramebuffer(&framebuffer);
    context->setAlphaTest(0.0f);
    // Vertex data is fed through generic attribute arrays in drawDisplay, so conventional arrays
    // left enabled by earlier drawing are switched off before any draw call could read them.
    context->disableVertexArray();
    context->disableTexCoordArray();
    context->disableNormalArray();
    context->disableColorArray();

    updateShadowMaps(context);

    KFrustum* frustum = camera->getFrustum();
    frustum->makeVolume(camera);
    // The shadow loop below tests isVisible, but updateSceneVisibility runs only after that loop,
    // so the lights need their visibility computed here.
    for (unsigned int l = 0; l < scene->getLightsNumber(); ++l)
    {
        KOLight* light = scene->getLightByIndex(l);
        if (light->isActive())
            light->updateVisibility(camera);
    }

    // Created once, on the first frame, and given no draw buffers because shadow maps hold depth
    // only.
    if (!m_shadowFramebuffer)
    {
        context->createFramebuffer(&m_shadowFramebuffer);
        context->bindFramebuffer(m_shadowFramebuffer);
        context->setDrawBuffers(nullptr, 0);
        context->bindFramebuffer(framebuffer);
    }

    context->disableLighting();
    context->disableBlending();
    // Stays true through both the shadow maps and the pre-pass, and is cleared just before the
    // colour pass.
    m_depthOnly = true;

    bool shadowDrawn = false;
    for (unsigned int l = 0; l < scene->getLightsNumber(); ++l)
    {
        KOLight* light = scene->getLightByIndex(l);
        // Only spots narrower than 90 degrees get a map: 45 passes, 180 does not. Written as a
        // negated comparison, the test also rejects an angle that is not a number.
        if (!light->isActive() || !light->isVisible() || !(light->getSpotAngle() < 90.0f) ||
            !light->isCastingShadow())
            continue;
        if (drawShadowMap(context, scene, light))
        {
            shadowDrawn = true;
            context->bindFramebuffer(framebuffer);
        }
    }
    if (shadowDrawn)
    {
        context->setViewport(viewport[0], viewport[1], (unsigned int)viewport[2], (unsigned int)viewport[3]);
        // Loading identity and then multiplying amounts to loading the saved matrix, for each of
        // the two stacks.
        context->setMatrixMode(K_MATRIX_PROJECTION);
        context->loadIdentity();
        context->multMatrix(projection);
        context->setMatrixMode(K_MATRIX_MODELVIEW);
        context->loadIdentity();
        context->multMatrix(view);
        context->clear(K_DEPTH_BUFFER);
    }

    // Runs after the shadow pass so that the isVisible flags collectEntries reads belong to this
    // camera.
    updateSceneVisibility(scene, camera);
    setUpFog(context, camera);
    context->enableBlending();
    // While this is null drawDisplay draws nothing, so it must be set before the first pass below.
    m_currentCamera = camera;

    collectEntries(context, scene, camera);

    // Depth pre-pass, nearest first; each entry's query counts its visible samples.
    if (m_opaqueNumber > 1)
        sortFloatList(m_opaqueOrder, m_opaqueKeys, 0, (int)m_opaqueNumber - 1);
    context->setDepthFunc(K_DEPTH_LEQUAL);
    context->setColorMask(false, false, false, false);
    // Sorting puts larger keys first, so the list is read backwards to get the nearest first. Keys
    // 4, 100 and 25 in slots 0, 1 and 2 give the order 1, 2, 0, which is drawn as 0, 2, 1. Near
    // surfaces then fill the depth buffer early, and what lies behind them passes no samples.
    for (int i = (int)m_opaqueNumber - 1; i >= 0; --i)
    {
        ListEntry& entry = m_opaque[m_opaqueOrder[i]];
        KOEntity* entity = static_cast<KOEntity*>(entry.object);
        KMesh* mesh = entity->getMesh();
        // The pose must be current before drawDisplays, which skins the vertices from the
        // armature.
        animateEntityMesh(entity, mesh);
        m_modelView = view * *entity->getMatrix();
        context->beginQuery(entry.queryId);
        drawDisplays(context, mesh->getSubMesh(entry.subMeshIndex), mesh->getArmature(), false);
        context->endQuery();
        updateEntityBox(entity, mesh);
    }

    // Colour pass: each pixel is shaded once, by the surface the pre-pass kept.
    context->setColorMask(true, true, true, true);
    m_depthOnly = false;
    // Equal testing works only if both passes produce the same depth for a vertex. Both therefore
    // build m_modelView from the same view and entity matrix; a change to the transform in one
    // pass must be made in the other, or surfaces lose pixels.
    context->setDepthMask(false);
    context->setDepthFunc(K_DEPTH_EQUAL);
    m_opaqueColorDraws = 0;
    for (int i = (int)m_opaqueNumber - 1; i >= 0; --i)
    {
        ListEntry& entry = m_opaque[m_opaqueOrder[i]];
        unsigned int samples = 0;
        // Results are read only after every pre-pass query has been issued, rather than right
        // after each one, which leaves the GPU time to finish them.
        context->getQueryResult(entry.queryId, &samples);
        if (samples == 0)
            continue;
        KOEntity* entity = static_cast<KOEntity*>(entry.object);
        KMesh* mesh = entity->getMesh();
        KSubMesh* subMesh = mesh->getSubMesh(entry.subMeshIndex);
        setUpLights(context, scene, entity, subMesh);
        m_modelView = view * *entity->getMatrix();
        drawDisplays(context, subMesh, mesh->getArmature(), false);
        ++m_opaqueColorDraws;
    }

    context->setDepthMask(true);
    // Transparent surfaces left no depth in the pre-pass, so the equal test would reject them.
    // They are tested against the opaque depth but write none, so one does not hide another that
    // is blended later.
    context->setDepthFunc(K_DEPTH_LEQUAL);
    context->setDepthMask(false);
    if (m_transparentNumber > 1)
        sortFloatList(m_transparentOrder, m_transparentKeys, 0, (int)m_transparentNumber - 1);
    // Read forwards, the same sort order gives the farthest first, as blending needs.
    for (unsigned int i = 0; i < m_transparentNumber; ++i)
    {
        ListEntry& entry = m_transparent[m_transparentOrder[i]];
        if (entry.object->getType() == K_OBJECT3D_TEXT)
        {
            // drawText takes m_modelView while a camera is current, so the text's matrix has to be
            // in place before the call.
            m_modelView = view * *entry.object->getMatrix();
            drawText(static_cast<KOText*>(entry.object));
            // drawText ends with depth writes on; the transparent pass keeps them off.
            context->setDepthMask(false);
            continue;
        }
        KOEntity* entity = static_cast<KOEntity*>(entry.object);
        KMesh* mesh = entity->getMesh();
        KSubMesh* subMesh = mesh->getSubMesh(entry.subMeshIndex);
        // This also poses the mesh, which matters here because an entity with only transparent
        // displays was not animated by the pre-pass.
        setUpLights(context, scene, entity, subMesh);
        m_modelView = view * *entity->getMatrix();
        drawDisplays(context, subMesh, mesh->getArmature(), true);
        updateEntityBox(entity, mesh);
    }

    context->setDepthMask(true);
    // From here on, a drawText call outside drawScene uses the context's own matrices again.
    m_currentCamera = nullptr;
}

void KStandardRenderer::collectEntries(KRenderingContext* context, KScene* scene, KOCamera* camera)
{
    // Only the counts are reset; the slots keep their query ids for reuse.
    m_opaqueNumber = 0;
    m_transparentNumber = 0;
    KFrustum* frustum = camera->getFrustum();

    // Callers check the list's limit first, as the lambda does not. The order starts as the
    // identity, 0, 1, 2 and so on, which is already right for a list of one entry that is never
    // sorted.
    auto addEntry = [context](ListEntry* list, int* order, float* keys, unsigned int* number, KObject3d* object,
                              unsigned int subMeshIndex, float key) {
        ListEntry& entry = list[*number];
        if (!entry.queryId)
            context->createQuery(&entry.queryId);
        entry.object = object;
        entry.subMeshIndex = subMeshIndex;
        keys[*number] = key;
        order[*number] = (int)*number;
        ++*number;
    };

    for (unsigned int e = 0; e < scene->getEntitiesNumber(); ++e)
    {
        KOEntity* entity = scene->getEntityByIndex(e);
        KMesh* mesh = entity->getMesh();
        if (!entity->isActive() || !entity->isVisible() || !mesh)
            continue;
        KMatrix4x4* matrix = entity->getMatrix();
        unsigned int subMeshsNumber = mesh->getSubMeshsNumber();
        for (unsigned int s = 0; s < subMeshsNumber; ++s)
        {
            KSubMesh* subMesh = mesh->getSubMesh(s);
            KBox3d* box = subMesh->getBoundingBox();
            // A mesh with a single submesh relies on the entity's visibility test above; the
            // separate test pays off only when parts of a mesh can lie outside the view. For a
            // skinned submesh the box is the one left by its last draw.
            if (subMeshsNumber > 1 && !isBoxInFrustum(frustum, *box, *matrix))
                continue;
            float key = getDepthKey(camera, *matrix * box->getCenter());

            // A submesh may hold both kinds of displays: it then goes to both lists, each pass
            // drawing its own kind.
            bool transparent = subMesh->hasTransparency();
            bool opaque = false;
            for (unsigned int d = 0; d < subMesh->getDisplaysNumber() && !opaque; ++d)
                opaque = isDisplayInPass(subMesh->getDisplay(d), false);
            // Once a list is full, further submeshes are left out of that pass for the frame.
            if (transparent && m_transparentNumber < MAX_TRANSPARENT)
                addEntry(m_transparent, m_transparentOrder, m_transparentKeys, &m_transparentNumber, entity, s, key);
            if (opaque && m_opaqueNumber < MAX_OPAQUE)
                addEntry(m_opaque, m_opaqueOrder, m_opaqueKeys, &m_opaqueNumber, entity, s, key);
        }
    }

    // Texts share the transparent list, and thus its depth order, with submeshes. They are added
    // last, so they get only the slots the entities left free.
    for (unsigned int t = 0; t < scene->getTextsNumber() && m_transparentNumber < MAX_TRANSPARENT; ++t)
    {
        KOText* text = scene->getTextByIndex(t);
        if (!text->isActive() || !text->isVisible())
            continue;
        float key = getDepthKey(camera, *text->getMatrix() * text->getBoundingBox()->getCenter());
        addEntry(m_transparent, m_transparentOrder, m_transparentKeys, &m_transparentNumber, text, 0, key);
    }
}
