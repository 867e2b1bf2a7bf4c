// KStandardRenderer: the shadow pass (one depth map per shadow-casting spot light, drawn from
// the light with its depth range fitted to the casters) and the upkeep of the kept maps.
#include "KStandardRenderer.h"

#include "KEngine.h"
#include "KMesh.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KRenderingContext.h"
#include "KScene.h"
#include "KSubMesh.h"

#include <algorithm>

// A map drawn by drawShadowMap starts at 1 and outlives one call here: that call lowers it to 0,
// and the next one deletes the texture and the entry unless the light was drawn again in between.
void KStandardRenderer::updateShadowMaps(KRenderingContext* context)
{
    for (auto it = m_shadowMaps.begin(); it != m_shadowMaps.end();)
    {
        if (it->second.useCounter <= 0)
        {
            if (it->second.textureId)
                context->deleteTexture(it->second.textureId);
            it = m_shadowMaps.erase(it);
        }
        else
        {
            --it->second.useCounter;
            ++it;
        }
    }
}

unsigned int KStandardRenderer::shadowMapSize(KRenderingContext* context, KOLight* light, unsigned int quality) const
{
    // A hostile quality must not reach the driver: GL refuses sizes past its limit, and a size
    // within it can still ask for gigabytes (Mesa aborted on 10^9).
    unsigned long long size = std::min(quality, context->getMaxTextureSize());
    unsigned long long others = 0;
    // The light's own map is left out because the new one takes its place. The cast keeps the
    // product in 64 bits: 65536 squared would wrap to 0 in 32.
    for (const auto& kept : m_shadowMaps)
        if (kept.first != light)
            others += (unsigned long long)kept.second.size * kept.second.size * SHADOW_MAP_TEXEL_BYTES;
    if (others >= SHADOW_MAPS_BUDGET_BYTES)
        return 0;
    unsigned long long room = SHADOW_MAPS_BUDGET_BYTES - others;
    // Halves until the square map fits: with room for 20 million texels, 8192 (67 million) drops
    // to 4096 (16.8 million).
    while (size > 0 && size * size * SHADOW_MAP_TEXEL_BYTES > room)
        size /= 2;
    return size < MIN_SHADOW_MAP_SIZE ? 0 : (unsigned int)size;
}

bool KStandardRenderer::drawShadowMap(KRenderingContext* context, KScene* scene, KOLight* light)
{
    int quality = light->getShadowQuality();
    // Tested while still signed, since -1 cast to unsigned would become 4294967295. This return
    // and the next leave a kept map's counter alone, so a light that stops casting loses its map
    // through updateShadowMaps.
    if (quality <= 0)
        return false;
    unsigned int size = shadowMapSize(context, light, (unsigned int)quality);
    if (size == 0)
        return false;

    ShadowMap& shadowMap = m_shadowMaps[light];
    shadowMap.useCounter = 1;
    if (!shadowMap.textureId || shadowMap.size != size)
    {
        if (!shadowMap.textureId)
        {
            context->createTexture(&shadowMap.textureId);
            context->bindTexture(shadowMap.textureId, 0);
            context->setTextureFilters(K_TEX_FILTER_LINEAR, K_TEX_FILTER_LINEAR);
            context->setTextureWrapS(K_WRAP_CLAMP);
            context->setTextureWrapT(K_WRAP_CLAMP);
        }
        else
        {
            context->bindTexture(shadowMap.textureId, 0);
        }
        context->setTextureImage(0, size, size, K_UBYTE, K_TEX_FORMAT_DEPTH, nullptr);
        shadowMap.size = size;
    }

    context->bindFramebuffer(m_shadowFramebuffer);
    context->attachFramebufferTexture(K_ATTACH_DEPTH, shadowMap.textureId);
    for (unsigned int slot = 0; slot < 4; ++slot)
    {
        context->setLightDiffuse(slot, KVector4(0.0f, 0.0f, 0.0f, 0.0f));
        context->disableLight(slot);
        m_lightShadow[slot] = 0;
    }

    float radius = light->getRadius();
    float nearDistance = radius * 0.001f;
    float farDistance = radius;
    KOCamera shadowCamera;
    shadowCamera.setMatrix(*light->getMatrix());
    if (light->getSpotAngle() == 0.0f)
    {
        shadowCamera.enableOrtho(true);
        shadowCamera.setFov(radius * 0.01f);
    }
    else
    {
        shadowCamera.setFov(light->getSpotAngle() * 2.0f);
    }
    shadowCamera.setClippingNear(nearDistance);
    shadowCamera.setClippingFar(farDistance);
    KVector3 direction = light->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f)).getNormalized();
    KVector3 position = light->getTransformedPosition();

    context->disableScissorTest();
    context->enableDepthTest();
    context->setViewport(0, 0, size, size);
    shadowCamera.enable();
    KFrustum* frustum = shadowCamera.getFrustum();
    frustum->makeVolume(&shadowCamera);

    // Casters: their visible flag now says whether they are inside the light's frustum.
    float minT = farDistance;
    float maxT = nearDistance;
    for (unsigned int e = 0; e < scene->getEntitiesNumber(); ++e)
    {
        KOEntity* entity = scene->getEntityByIndex(e);
        if (!entity->isActive() || !entity->hasShadow() || entity->isInvisible())
        {
            // The drawing loop tests neither hasShadow nor isInvisible, so entities ruled out here
            // must lose their visible flag or they would be drawn into the map.
            entity->setVisible(false);
            continue;
        }
        KVector3 corners[8];
        entity->getBoundingBox()->getCorners(corners);
        for (KVector3& corner : corners)
            corner = *entity->getMatrix() * corner;
        bool visible = frustum->isVolumePointsVisible(corners, 8);
        entity->setVisible(visible);
        if (!visible)
            continue;
        for (const KVector3& corner : corners)
        {
            float t = (corner - position).dotProduct(direction);
            minT = std::min(minT, t);
            maxT = std::max(maxT, t);
        }
    }
    // Fit the depth range to the casters; a range that closes up (no caster, or casters all in
    // one plane) keeps the light's own range.
    float fittedFar = std::min(farDistance, maxT);
    float fittedNear = std::max(nearDistance, minT);
    if (fittedNear < fittedFar)
    {
        shadowCamera.setClippingNear(fittedNear);
        shadowCamera.setClippingFar(fittedFar);
    }
    // Repeated after the clipping change, so that the sub-mesh test and the matrices read below
    // belong to the fitted range.
    shadowCamera.enable();
    frustum->makeVolume(&shadowCamera);
    // Points at a local object, so it has to be cleared before returning.
    m_currentCamera = &shadowCamera;

    context->clear(K_DEPTH_BUFFER);
    context->setColorMask(false, false, false, false);
    context->enablePolygonOffset(1.0f, 4096.0f);

    const KMatrix4x4& shadowView = *shadowCamera.getCurrentViewMatrix();
    for (unsigned int e = 0; e < scene->getEntitiesNumber(); ++e)
    {
        KOEntity* entity = scene->getEntityByIndex(e);
        KMesh* mesh = entity->getMesh();
        if (!entity->isActive() || !entity->isVisible() || !mesh)
            continue;
        animateEntityMesh(entity, mesh);
        KMatrix4x4* matrix = entity->getMatrix();
        unsigned int subMeshsNumber = mesh->getSubMeshsNumber();
        for (unsigned int s = 0; s < subMeshsNumber; ++s)
        {
            KSubMesh* subMesh = mesh->getSubMesh(s);
            // A lone sub-mesh is not tested again, because the entity's box has already passed.
            if (subMeshsNumber > 1 && !isBoxInFrustum(frustum, *subMesh->getBoundingBox(), *matrix))
                continue;
            m_modelView = shadowView * *matrix;
            drawDisplays(context, subMesh, mesh->getArmature(), false);
        }
        updateEntityBox(entity, mesh);
    }
    context->disablePolygonOffset();

    // Moves clip coordinates from -1..1 to the 0..1 of texture coordinates and stored depths. The
    // resulting matrix starts from world space.
    KMatrix4x4 bias;
    bias.translate(KVector3(0.5f, 0.5f, 0.5f));
    bias.scale(KVector3(0.5f, 0.5f, 0.5f));
    shadowMap.matrix = bias * *shadowCamera.getCurrentProjMatrix() * shadowView;
    // One and two units along the axis give z1 = a + b and z2 = 2a + b, so 0.5 * z2 - z1 leaves -b
    // / 2, the constant part of the projected depth. For a GL perspective range of 200 to 450, b
    // is -360 and the scale is 180 * 0.01 = 1.8.
    float z1 = (shadowMap.matrix * KVector4(position + direction, 1.0f)).z;
    float z2 = (shadowMap.matrix * KVector4(position + direction * 2.0f, 1.0f)).z;
    shadowMap.biasScale = (0.5f * z2 - z1) * 0.01f;

    // The shadow framebuffer and the map-sized viewport stay set, so a caller that draws elsewhere
    // next must set its own.
    context->setColorMask(true, true, true, true);
    context->bindTexture(0, 0);
    m_currentCamera = nullptr;
    return true;
}
