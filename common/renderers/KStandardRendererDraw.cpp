// KStandardRenderer: per-submesh light set-up, drawing of displays with the program table (or a
// material's own programs), GPU buffers of static submeshes, and text drawing.
#include "KStandardRenderer.h"

#include "KArmature.h"
#include "KCharacter.h"
#include "KDisplay.h"
#include "KEngine.h"
#include "KFXRef.h"
#include "KFont.h"
#include "KMaterial.h"
#include "KMaths.h"
#include "KMesh.h"
#include "KMeshTools.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOText.h"
#include "KRenderingContext.h"
#include "KScene.h"
#include "KStandardShaders.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KTexturePass.h"
#include "KTextureRef.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Bounds the per-pass arrays in drawDisplay. Four shadow maps and the noise texture follow the
// material's textures, so at most 8 + 4 + 1 = 13 texture units are used.
constexpr unsigned int MAX_PASSES = 8;

// GL keeps only the addresses of these arrays and reads them at each draw call, so they need to
// outlive the set-up and stay at one place while drawTextGlyphs rewrites them.
KVector2 g_glyphPositions[4];
KVector2 g_glyphTexCoords[4];

KTextureRef* getPassTexture(const KMaterial* material, unsigned int pass)
{
    // Any missing link, be it the pass, its texture or the texture's reference, gives null, so
    // callers need a single test.
    KTexturePass* texturePass = material->getTexturePass(pass);
    KTexture* texture = texturePass ? texturePass->getTexture() : nullptr;
    return texture ? texture->getTextureRef() : nullptr;
}

// Byte offsets of the arrays in a submesh's vertex buffer, in the order they are stored.
struct BufferLayout
{
    size_t normals, tangents, texCoords, colors, size;
    // Each offset is the end of the array before it, and an absent array takes no bytes. With 100
    // vertices, normals and texture coordinates but no tangents or colours, normals start at 1200,
    // tangents and texCoords both at 2400, and colors and size are both 3200.
    explicit BufferLayout(const KSubMesh* s)
    {
        normals = (size_t)s->getVerticesSize() * 12;
        tangents = normals + (size_t)s->getNormalsSize() * 12;
        texCoords = tangents + (size_t)s->getTangentsSize() * 12;
        colors = texCoords + (size_t)s->getTexCoordsSize() * 8;
        size = colors + (size_t)s->getColorsSize() * 4;
    }
};

// While a buffer is bound, GL takes the pointer argument as a byte offset into it, hence the cast.
const void* offsetPointer(size_t offset) { return reinterpret_cast<const void*>(offset); }

} // namespace

// Finds the lights whose reach touches the submesh, ranks them and writes the best four into the
// context's light slots, from which drawDisplay reads them back. Shadow data has no such slots and
// goes into the m_lightShadow members instead. Both stay valid until the next call, so it must
// come right before the submesh's drawDisplays.
void KStandardRenderer::setUpLights(KRenderingContext* context, KScene* scene, KOEntity* entity, KSubMesh* subMesh)
{
    KMatrix4x4* matrix = entity->getMatrix();
    KVector3 scale = matrix->getScale();
    // The light's radius is brought into entity space by dividing by the smallest scale, which
    // gives the largest local radius and so never misses a light under uneven scaling. For scale
    // (2, 1, 4) and radius 10 the local radius is 10, although 2.5 would do along z. A scale of
    // zero shrinks the light's box to a point.
    float minScale = std::min(scale.x, std::min(scale.y, scale.z));
    float invScale = minScale > 0.0f ? 1.0f / minScale : 0.0f;
    const KBox3d& box = *subMesh->getBoundingBox();
    KVector3 worldCenter = *matrix * box.getCenter();

    unsigned int number = 0;
    for (unsigned int l = 0; l < scene->getLightsNumber() && number < MAX_LIGHT_CANDIDATES; ++l)
    {
        KOLight* light = scene->getLightByIndex(l);
        // Requiring a positive radius also keeps the division by radius in the attenuation below
        // from dividing by zero.
        if (!light->isActive() || !light->isVisible() || !(light->getRadius() > 0.0f))
            continue;
        KVector3 localPosition = entity->getInversePosition(light->getTransformedPosition());
        float r = light->getRadius() * invScale;
        KBox3d lightBox(localPosition - KVector3(r, r, r), localPosition + KVector3(r, r, r));
        // A cube around the light stands in for its sphere, so a light near a corner may be
        // accepted without really reaching the submesh; that costs a slot but loses no light.
        if (!lightBox.isInCollisionWith(box))
            continue;
        m_candidates[number].box = lightBox;
        m_candidates[number].light = light;
        // Radius over distance favours large and near lights: radius 10 at distance 5 scores 2,
        // radius 20 at distance 40 scores 0.5. A light exactly at the centre scores infinity.
        m_candidatesScore[number] = light->getRadius() / (worldCenter - light->getTransformedPosition()).getLength();
        m_candidatesOrder[number] = (int)number;
        ++number;
    }
    if (number > 1)
        sortFloatList(m_candidatesOrder, m_candidatesScore, 0, (int)number - 1);
    // Larger scores come first after sorting, so the first four entries are the ones to keep.
    unsigned int used = std::min(number, 4u);

    // Posing here gives drawDisplays a current armature in every pass that sets up lights.
    if (KMesh* mesh = entity->getMesh())
        animateEntityMesh(entity, mesh);

    for (unsigned int j = 0; j < used; ++j)
    {
        KOLight* light = m_candidates[m_candidatesOrder[j]].light;
        float radius = light->getRadius();
        // The factor makes light fade out near its radius. For radius 16 and intensity 1 it is 0.5
        // * 0.5 = 0.25; at distance 16 the usual 1 / (1 + 0.25 * 256) leaves about 1.5 percent. A
        // spot angle of zero or less gives no fall-off with distance.
        float quadratic = light->getSpotAngle() > 0.0f ? (8.0f / radius) * (8.0f / radius) * light->getIntensity() : 0.0f;
        KVector3 color = light->getFinalColor();
        context->enableLight(j);
        context->setLightPosition(j, KVector4(light->getTransformedPosition(), 1.0f));
        // The fourth component doubles as the slot's on switch: drawDisplay treats a light as
        // active when it is above zero.
        context->setLightDiffuse(j, KVector4(color, 1.0f));
        context->setLightSpecular(j, KVector4(color, 1.0f));
        context->setLightAmbient(j, KVector4(0.0f, 0.0f, 0.0f, 1.0f));
        context->setLightAttenuation(j, 1.0f, 0.0f, quadratic);
        context->setLightSpotAngle(j, light->getSpotAngle());
        if (light->getSpotAngle() < 90.0f)
        {
            // The light shines along its own negative z axis, turned into world space here;
            // drawDisplay later turns it into eye space.
            context->setLightSpotDirection(j, light->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f)).getNormalized());
            context->setLightSpotExponent(j, light->getSpotExponent());
        }
        else
        {
            // Slots are reused between submeshes, so the exponent of an earlier spot has to be
            // cleared.
            context->setLightSpotExponent(j, 0.0f);
        }

        // Cleared first, so that a light without a map does not inherit the flag of the submesh
        // drawn before.
        m_lightShadow[j] = 0;
        if (light->isCastingShadow())
        {
            // Only a map drawn by the shadow pass is used; a light that has none (a point light,
            // or one outside the view this frame) lights without shadow.
            auto found = m_shadowMaps.find(light);
            if (found != m_shadowMaps.end() && found->second.textureId)
            {
                m_lightShadow[j] = 1;
                m_lightShadowTexture[j] = found->second.textureId;
                m_lightShadowBias[j] = found->second.biasScale * light->getShadowBias();
                m_lightShadowBlur[j] = light->getShadowBlur();
                // With the entity's matrix multiplied in, this takes positions straight from
                // entity space to the shadow map, without a separate step through world space.
                m_lightShadowMatrix[j] = found->second.matrix * *matrix;
            }
        }
    }
    // Slots beyond the lights in use still hold an earlier submesh's values. A zero fourth
    // component marks them inactive for drawDisplay, and the shadow flag is cleared with it.
    for (unsigned int j = used; j < 4; ++j)
    {
        context->setLightDiffuse(j, KVector4(0.0f, 0.0f, 0.0f, 0.0f));
        context->disableLight(j);
        m_lightShadow[j] = 0;
    }
}

// Chooses the vertex arrays once for the whole submesh, skinned or as stored, then draws those of
// its displays that belong to the pass.
void KStandardRenderer::drawDisplays(KRenderingContext* context, KSubMesh* subMesh, KArmature* armature, bool transparent)
{
    const KVector3* vertices = subMesh->getVertices();
    if (!vertices)
        return;
    unsigned int count = subMesh->getVerticesSize();
    // Arrays shorter than the vertex array are not handed to GL (it would read past them).
    const KVector3* normals = subMesh->getNormalsSize() >= count ? subMesh->getNormals() : nullptr;
    const KVector3* tangents = subMesh->getTangentsSize() >= count ? subMesh->getTangents() : nullptr;
    bool skinned = false;
    // Skinning runs on the CPU into buffers shared by all submeshes, so the result holds only
    // until the next skinned submesh and has to be drawn at once. The pre-pass and the colour pass
    // each repeat it from the same pose and so get equal positions.
    if (armature && subMesh->getSkinData())
    {
        KVector3* skinVertices = m_skinVertices.get(count);
        KVector3* skinNormals = normals ? m_skinNormals.get(count) : nullptr;
        KVector3* skinTangents = tangents ? m_skinTangents.get(count) : nullptr;
        computeSkinning(armature, subMesh->getSkinData(), vertices, normals, tangents, skinVertices, skinNormals,
                        skinTangents, count);
        // The box follows the pose, so later culling, depth keys and light selection use the shape
        // as drawn.
        subMesh->getBoundingBox()->initFromPoints(skinVertices, count);
        vertices = skinVertices;
        normals = skinNormals;
        tangents = skinTangents;
        // Tells drawDisplay to read these arrays from memory, because a static GPU buffer would
        // hold the unposed vertices.
        skinned = true;
    }

    for (unsigned int d = 0; d < subMesh->getDisplaysNumber(); ++d)
    {
        KDisplay* display = subMesh->getDisplay(d);
        if (!isDisplayInPass(display, transparent))
            continue;
        drawDisplay(context, subMesh, display, vertices, normals, tangents, skinned);
    }
}

void KStandardRenderer::createBuffers(KRenderingContext* context, KSubMesh* subMesh)
{
    // Runs before every unskinned display but uploads once: a submesh that already has a buffer is
    // left alone. One with dynamic vertices never gets a buffer here, and drawDisplay then passes
    // its arrays directly.
    if (subMesh->getVertexBufferId() || subMesh->hasDynamicVertices())
        return;
    BufferLayout layout(subMesh);
    unsigned int vertexBuffer = 0;
    context->createBuffer(&vertexBuffer);
    context->bindBuffer(K_VERTEX_BUFFER, vertexBuffer);
    // Reserves the whole range first; the copies below then fill each array's part at the offsets
    // that drawDisplay recomputes from the same layout.
    context->setBufferData(K_VERTEX_BUFFER, nullptr, layout.size, K_BUFFER_STATIC);
    context->setBufferSubData(K_VERTEX_BUFFER, 0, subMesh->getVertices(), layout.normals);
    if (subMesh->getNormals())
        context->setBufferSubData(K_VERTEX_BUFFER, layout.normals, subMesh->getNormals(), layout.tangents - layout.normals);
    if (subMesh->getTangents())
        context->setBufferSubData(K_VERTEX_BUFFER, layout.tangents, subMesh->getTangents(), layout.texCoords - layout.tangents);
    if (subMesh->getTexCoords())
        context->setBufferSubData(K_VERTEX_BUFFER, layout.texCoords, subMesh->getTexCoords(), layout.colors - layout.texCoords);
    if (subMesh->getColors())
        context->setBufferSubData(K_VERTEX_BUFFER, layout.colors, subMesh->getColors(), layout.size - layout.colors);
    subMesh->setVertexBufferId(vertexBuffer);

    if (subMesh->getIndices())
    {
        // Any type other than K_UINT is counted as two bytes per index, as in drawDisplay: 300
        // short indices take 600 bytes.
        size_t size = (size_t)subMesh->getIndicesSize() * (subMesh->getIndicesType() == K_UINT ? 4 : 2);
        unsigned int indexBuffer = 0;
        context->createBuffer(&indexBuffer);
        context->bindBuffer(K_INDEX_BUFFER, indexBuffer);
        context->setBufferData(K_INDEX_BUFFER, subMesh->getIndices(), size, K_BUFFER_STATIC);
        subMesh->setIndexBufferId(indexBuffer);
    }
    // Left bound, these would make GL take the next plain memory pointer for a buffer offset.
    context->bindBuffer(K_VERTEX_BUFFER, 0);
    context->bindBuffer(K_INDEX_BUFFER, 0);
}

unsigned int KStandardRenderer::chooseProgram(KMaterial* material, bool tangents, unsigned int* passes,
                                              bool* colorSetUp) const
{
    *colorSetUp = !m_depthOnly;
    if (m_depthOnly)
    {
        // A material's own depth program comes first, then its colour program, so that a program
        // which moves vertices can lay down the same shape in the depth pass. Such programs get
        // the full set of uniforms and keep all their passes.
        KFXRef* fx = material->getZFX() ? material->getZFX() : material->getFX();
        if (fx)
        {
            *colorSetUp = true;
            return fx->getFXId();
        }
        // More than three components means the first texture has alpha, which may cut holes in the
        // surface. That texture is then kept in the depth pass so the holes do not write depth;
        // otherwise no texture is bound at all.
        KTextureRef* texture = *passes > 0 ? getPassTexture(material, 0) : nullptr;
        if (texture && texture->getComponents() > 3)
        {
            *passes = 1;
            return m_programs[7];
        }
        *passes = 0;
        return m_programs[0];
    }
    // A material's own program keeps the full pass count, so all its textures, up to MAX_PASSES,
    // are bound for it.
    if (KFXRef* fx = material->getFX())
        return fx->getFXId();
    // The built-in program follows from the number of passes, whether or not each has a texture,
    // since drawDisplay binds neutral texels for missing ones. Two passes give program 3; four or
    // more give program 6 if the third pass has a texture and there are tangents, else program 5.
    switch (*passes)
    {
    case 0: return m_programs[1];
    case 1: return m_programs[2];
    case 2: return m_programs[3];
    // A normal map needs tangents; without them the surface keeps its own normals.
    case 3: return tangents ? m_programs[4] : m_programs[3];
    default: return getPassTexture(material, 2) && tangents ? m_programs[6] : m_programs[5];
    }
}

// Draws one display and then undoes its bindings. Everything the program needs is gathered first,
// from the material, the camera and the light slots filled by setUpLights, and sent as uniforms
// and attributes after the program is bound. The vertex pointers are either skinned arrays or the
// submesh's own; the latter are used only when it has no GPU buffer.
void KStandardRenderer::drawDisplay(KRenderingContext* context, KSubMesh* subMesh, KDisplay* display,
                                    const KVector3* vertices, const KVector3* normals, const KVector3* tangents,
                                    bool skinned)
{
    KMaterial* material = display->getMaterial();
    if (!skinned)
        createBuffers(context, subMesh);
    // These tests come before any state is changed, so an early return has nothing to restore. An
    // opacity that is not a number fails the first one too.
    if (!(material->getOpacity() > 0.0f) || !isDisplayInRange(subMesh, display) || !m_currentCamera)
        return;

    // Saved because the blend mode may replace the fog colour for this display only; it is put
    // back at the end.
    KVector3 savedFogColor;
    context->getFogColor(&savedFogColor);
    if (display->getCullMode() == K_CULL_NONE)
    {
        context->disableCullFace();
    }
    else
    {
        context->enableCullFace();
        context->setCullMode(display->getCullMode());
    }
    K_BLEND_MODES blendMode = material->getBlendMode();
    context->setBlendMode(blendMode);
    // Fog has to fade a surface to whatever leaves the background as it is: black for adding and
    // screening, since 0 + b = b, and white for multiplying, since 1 * b = b. With the scene's fog
    // colour, distant surfaces would tint what is behind them.
    if (blendMode == K_BLEND_ADD || blendMode == K_BLEND_SCREEN)
        context->setFogColor(KVector3(0.0f, 0.0f, 0.0f));
    else if (blendMode == K_BLEND_MULTIPLY)
        context->setFogColor(KVector3(1.0f, 1.0f, 1.0f));

    unsigned int passes = std::min(material->getTexturesPassNumber(), MAX_PASSES);
    bool colorSetUp = false;
    // The call may lower passes, so texture set-up must come after it and use the new value.
    unsigned int program = chooseProgram(material, tangents != nullptr, &passes, &colorSetUp);

    const KMatrix4x4& projection = *m_currentCamera->getCurrentProjMatrix();
    KMatrix4x4 projModelView = projection * m_modelView;

    KVector4 fogColor;
    float fogEnd = 0.0f;
    float fogScale = 0.0f;
    int lightActive[4];
    KVector4 lightPosition[4];
    KVector3 lightSpotDirection[4];
    KVector3 lightDiffuseProduct[4];
    KVector3 lightSpecularProduct[4];
    float lightConstant[4];
    float lightQuadratic[4];
    float lightSpotCos[4];
    float lightSpotExponent[4];
    KMatrix4x4 normalMatrix;
    if (colorSetUp)
    {
        KVector3 fog;
        float fogStart = 0.0f;
        // Read back here, after the blend mode has had its say, so the uniform carries the
        // replaced colour.
        context->getFogColor(&fog);
        context->getFogDistance(&fogStart, &fogEnd);
        fogColor = KVector4(fog, 1.0f);
        // A fog range of no depth would divide by zero: fog then only covers the far plane.
        fogScale = fogEnd > fogStart ? 1.0f / (fogEnd - fogStart) : 1.0e30f;
        const KMatrix4x4& view = *m_currentCamera->getCurrentViewMatrix();
        for (unsigned int i = 0; i < 4; ++i)
        {
            KVector4 diffuse, position;
            KVector3 direction;
            float linear = 0.0f, angle = 180.0f, exponent = 0.0f;
            lightConstant[i] = 1.0f;
            lightQuadratic[i] = 0.0f;
            context->getLightDiffuse(i, &diffuse);
            context->getLightPosition(i, &position);
            context->getLightSpotDirection(i, &direction);
            context->getLightAttenuation(i, &lightConstant[i], &linear, &lightQuadratic[i]);
            context->getLightSpotAngle(i, &angle);
            context->getLightSpotExponent(i, &exponent);
            KVector3 lightColor(diffuse.x, diffuse.y, diffuse.z);
            lightActive[i] = diffuse.w > 0.0f;
            // Lighting is done in eye space: positions take the full view matrix, while directions
            // are only rotated, as moving the camera must not change them.
            lightPosition[i] = view * position;
            lightSpotDirection[i] = view.getRotatedVector3(direction).getNormalized();
            lightDiffuseProduct[i] = lightColor * material->getDiffuse();
            lightSpecularProduct[i] = lightColor * material->getSpecular();
            // The factor is pi / 180. An angle of 45 gives about 0.707, and 180 gives -1, a limit
            // that no direction falls below, so such a light has no cone.
            lightSpotCos[i] = cosf(angle * 0.0174533f);
            lightSpotExponent[i] = exponent;
        }
        // The inverse transpose keeps normals perpendicular under uneven scaling. Stretching x by
        // 2 turns a surface direction (1, -1, 0) into (2, -1, 0); the normal (1, 1, 0) becomes
        // (0.5, 1, 0), and their dot product is still 0.
        normalMatrix = m_modelView.getInverse().getTranspose();
    }

    context->bindProgram(program);
    unsigned int vertexBuffer = skinned ? 0 : subMesh->getVertexBufferId();
    unsigned int indexBuffer = skinned ? 0 : subMesh->getIndexBufferId();
    // Must agree with the layout used at upload, so the array sizes of a submesh with a buffer may
    // not change afterwards.
    BufferLayout layout(subMesh);
    if (vertexBuffer)
        context->bindBuffer(K_VERTEX_BUFFER, vertexBuffer);

    // Room for Vertex, Normal, Tangent and Color plus one set of texture coordinates per pass.
    int enabled[4 + MAX_PASSES];
    unsigned int enabledNumber = 0;
    auto setAttribute = [&](const char* name, K_TYPES type, unsigned int components, const void* pointer,
                            size_t offset, bool normalized) {
        int location = -1;
        // A location below zero means the program does not use that attribute, so it is skipped.
        // The others are recorded, so that exactly the enabled ones are disabled after the draw.
        context->getAttribLocation(program, name, &location);
        if (location < 0)
            return;
        context->enableAttribArray((unsigned int)location);
        context->setAttribPointer((unsigned int)location, type, components,
                                  vertexBuffer ? offsetPointer(offset) : pointer, normalized);
        enabled[enabledNumber++] = location;
    };
    setAttribute("Vertex", K_FLOAT, 3, vertices, 0, false);
    if (colorSetUp)
    {
        if (normals)
            setAttribute("Normal", K_FLOAT, 3, normals, layout.normals, false);
        if (tangents)
            setAttribute("Tangent", K_FLOAT, 3, tangents, layout.tangents, false);
        // Colours are bytes and are normalised, so 255 reaches the program as 1.0. Too short an
        // array is not used, because GL would read past its end.
        if (subMesh->getColors() && subMesh->getColorsSize() >= subMesh->getVerticesSize())
            setAttribute("Color", K_UBYTE, 4, subMesh->getColors(), layout.colors, true);
    }

    bool texCoords = subMesh->getTexCoords() && subMesh->getTexCoordsSize() >= subMesh->getVerticesSize();
    KMatrix4x4 textureMatrices[MAX_PASSES];
    int textureUnits[MAX_PASSES];
    for (unsigned int i = 0; i < passes; ++i)
    {
        textureUnits[i] = (int)i;
        KTexturePass* pass = material->getTexturePass(i);
        KTexture* texture = pass->getTexture();
        KTextureRef* textureRef = texture ? texture->getTextureRef() : nullptr;
        if (!textureRef || !texCoords)
        {
            // Sampling an empty unit gives black; a neutral texel keeps the material's colour.
            context->bindTexture(i == 2 ? m_flatNormalTexture : m_whiteTexture, i);
            continue;
        }
        context->bindTexture(textureRef->getTextureId(), i);
        context->setTextureWrapS(texture->getUWrapMode());
        context->setTextureWrapT(texture->getVWrapMode());
        const KVector2& scale = texture->getTexScale();
        const KVector2& translate = texture->getTexTranslate();
        KMatrix4x4& m = textureMatrices[i];
        // The two half-unit moves make scaling and rotation work about the texture's centre rather
        // than its corner: with scale 2, u = 0.5 stays at 0.5 and u = 1 becomes 1.5.
        m.translate(KVector3(0.5f, 0.5f, 0.0f));
        m.scale(KVector3(scale.x, scale.y, 0.0f));
        m.rotate(KVector3(0.0f, 0.0f, -1.0f), texture->getTexRotate());
        m.translate(KVector3(-0.5f, -0.5f, 0.0f));
        m.translate(KVector3(translate.x, translate.y, 0.0f));
        unsigned int channel = pass->getMapChannel();
        // All map channels share one coordinate array, and the offset counts elements of 8 bytes:
        // offset 100 starts 800 bytes into that part of the buffer. A channel the submesh lacks
        // falls back to the start of the array.
        unsigned int offset = subMesh->isMapChannelExist(channel) ? subMesh->getMapChannelOffset(channel) : 0;
        char name[24];
        snprintf(name, sizeof(name), "TexCoord%u", i);
        setAttribute(name, K_FLOAT, 2, subMesh->getTexCoords() + offset, layout.texCoords + (size_t)offset * 8, false);
    }

    unsigned int lastUnit = passes;
    if (colorSetUp)
    {
        int shadowUnits[4];
        for (unsigned int j = 0; j < 4; ++j)
        {
            // Units follow the material's textures. With two passes the shadow maps take units 2
            // to 5, the noise texture takes 6 and lastUnit is 7. A light without shadow keeps its
            // unit but has texture 0 bound there.
            shadowUnits[j] = (int)(passes + j);
            context->bindTexture(m_lightShadow[j] ? m_lightShadowTexture[j] : 0, passes + j);
        }
        int randomUnit = (int)(passes + 4);
        context->bindTexture(m_randomTexture, passes + 4);
        lastUnit = passes + 5;

        float shininess = material->getShininess();
        const KVector3& emit = material->getEmit();
        context->sendUniformVec4(program, "FogColor", &fogColor, 1);
        context->sendUniformFloat(program, "FogEnd", &fogEnd, 1);
        context->sendUniformFloat(program, "FogScale", &fogScale, 1);
        context->sendUniformVec3(program, "MaterialEmit", &emit, 1);
        context->sendUniformFloat(program, "MaterialShininess", &shininess, 1);
        context->sendUniformVec4(program, "LightPosition", lightPosition, 4);
        context->sendUniformVec3(program, "LightDiffuseProduct", lightDiffuseProduct, 4);
        context->sendUniformVec3(program, "LightSpecularProduct", lightSpecularProduct, 4);
        context->sendUniformVec3(program, "LightSpotDirection", lightSpotDirection, 4);
        context->sendUniformFloat(program, "LightConstantAttenuation", lightConstant, 4);
        context->sendUniformFloat(program, "LightQuadraticAttenuation", lightQuadratic, 4);
        context->sendUniformFloat(program, "LightSpotCosCutoff", lightSpotCos, 4);
        context->sendUniformFloat(program, "LightSpotExponent", lightSpotExponent, 4);
        context->sendUniformInt(program, "LightActive", lightActive, 4);
        context->sendUniformInt(program, "LightShadowMap", shadowUnits, 4);
        context->sendUniformInt(program, "LightShadow", m_lightShadow, 4);
        context->sendUniformFloat(program, "LightShadowBias", m_lightShadowBias, 4);
        context->sendUniformFloat(program, "LightShadowBlur", m_lightShadowBlur, 4);
        context->sendUniformMatrix(program, "LightShadowMatrix", m_lightShadowMatrix, 4, false);
        context->sendUniformInt(program, "RandTexture", &randomUnit, 1);
        context->sendUniformMatrix(program, "ModelViewMatrix", &m_modelView, 1, false);
        context->sendUniformMatrix(program, "NormalMatrix", &normalMatrix, 1, false);
        context->sendUniformMatrix(program, "ProjectionMatrix", &projection, 1, false);
    }
    if (passes > 0)
    {
        // Alpha blending shows partly transparent texels as they are, so the alpha test is
        // requested only for the other modes.
        int alphaTest = blendMode != K_BLEND_ALPHA;
        context->sendUniformInt(program, "AlphaTest", &alphaTest, 1);
        context->sendUniformInt(program, "Texture", textureUnits, passes);
        context->sendUniformMatrix(program, "TextureMatrix", textureMatrices, passes, false);
    }
    float opacity = material->getOpacity();
    // Opacity and the combined matrix are sent in every pass, outside the colour set-up, because
    // the depth programs get no other transform.
    context->sendUniformFloat(program, "MaterialOpacity", &opacity, 1);
    context->sendUniformMatrix(program, "ProjModelViewMatrix", &projModelView, 1, false);

    K_PRIMITIVE_TYPES primitive = display->getPrimitiveType();
    if (const void* indices = subMesh->getIndices())
    {
        K_TYPES type = subMesh->getIndicesType();
        size_t elementSize = type == K_UINT ? 4 : 2;
        // An index type other than these two draws nothing. The display's begin counts indices and
        // is turned into bytes: 300 short indices start at byte 600.
        if (type == K_USHORT || type == K_UINT)
        {
            if (indexBuffer)
            {
                context->bindBuffer(K_INDEX_BUFFER, indexBuffer);
                context->drawElements(primitive, display->getSize(), type,
                                      offsetPointer((size_t)display->getBegin() * elementSize));
            }
            else
            {
                context->drawElements(primitive, display->getSize(), type,
                                      static_cast<const unsigned char*>(indices) + (size_t)display->getBegin() * elementSize);
            }
        }
    }
    else
    {
        context->drawArrays(primitive, display->getBegin(), display->getSize());
    }

    // An array left enabled would keep pointing at this submesh's data, and a later draw with
    // another program could read past it or from a skinning buffer since reallocated.
    for (unsigned int i = 0; i < enabledNumber; ++i)
        context->disableAttribArray((unsigned int)enabled[i]);
    // Counts down so that unit 0 is the last one selected.
    for (int unit = (int)lastUnit - 1; unit >= 0; --unit)
    {
        context->bindTexture(0, (unsigned int)unit);
        context->disableTexture();
    }
    context->bindProgram(0);
    context->bindBuffer(K_VERTEX_BUFFER, 0);
    context->bindBuffer(K_INDEX_BUFFER, 0);
    context->setFogColor(savedFogColor);
}

// Works both inside drawScene, with the camera and m_modelView of the current entry, and on its
// own, with the matrices set in the context. The glyph arrays are attached once, then refilled and
// drawn for one glyph after another.
void KStandardRenderer::drawText(KOText* text)
{
    KRenderingContext* context = KEngine::getInstance()->getRenderingContext();
    if (!context || !text || m_programsNumber < K_STANDARD_PROGRAMS_NUMBER)
        return;
    if (!hasTextToDraw(text))
        return;
    KFont* font = text->getFont();

    KMatrix4x4 projModelView;
    if (m_currentCamera)
    {
        projModelView = *m_currentCamera->getCurrentProjMatrix() * m_modelView;
    }
    else
    {
        KMatrix4x4 projection, modelView;
        context->getProjectionMatrix(&projection);
        context->getModelViewMatrix(&modelView);
        projModelView = projection * modelView;
    }

    unsigned int program = m_programs[8];
    // With culling off, the text can be seen from behind as well.
    context->disableCullFace();
    context->setDepthMask(false);
    context->enableBlending();
    context->setBlendMode(K_BLEND_ALPHA);
    context->bindProgram(program);
    int unit = 0;
    const KVector4& color = text->getColor();
    context->sendUniformMatrix(program, "ProjModelViewMatrix", &projModelView, 1, false);
    context->sendUniformInt(program, "Texture0", &unit, 1);
    context->sendUniformVec4(program, "Color", &color, 1);

    int vertexLocation = -1;
    int texCoordLocation = -1;
    context->getAttribLocation(program, "Vertex", &vertexLocation);
    context->getAttribLocation(program, "TexCoord", &texCoordLocation);
    if (vertexLocation >= 0)
    {
        context->enableAttribArray((unsigned int)vertexLocation);
        // Positions have two components, so GL supplies z = 0 and the text lies flat in its own
        // plane. No vertex buffer may be bound here, since the pointer is a memory address.
        context->setAttribPointer((unsigned int)vertexLocation, K_FLOAT, 2, g_glyphPositions, false);
    }
    if (texCoordLocation >= 0)
    {
        context->enableAttribArray((unsigned int)texCoordLocation);
        context->setAttribPointer((unsigned int)texCoordLocation, K_FLOAT, 2, g_glyphTexCoords, false);
    }
    context->bindTexture(font->getTextureId(), 0);

    drawTextGlyphs(context, text, g_glyphPositions, g_glyphTexCoords);

    if (vertexLocation >= 0)
        context->disableAttribArray((unsigned int)vertexLocation);
    if (texCoordLocation >= 0)
        context->disableAttribArray((unsigned int)texCoordLocation);
    context->bindProgram(0);
    // Sets depth writes on whatever they were before, so a caller that needs them off has to turn
    // them off again.
    context->setDepthMask(true);
}
