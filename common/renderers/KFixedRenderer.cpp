/*
 * Draws a scene in two passes. The first walks the entities, animates each visible mesh, picks
 * lights for its submeshes and draws their unblended displays at once, while noting blended
 * submeshes in a process-wide table that texts join afterwards. The second sorts that table by
 * depth key and draws it with depth writes off. Both passes reach geometry through drawDisplays,
 * which skins on the CPU, and drawDisplay, which sets up the state of one display and undoes its
 * texture, fog and alpha test changes. Visibility and the frustum must be brought up to date
 * before the first pass.
 */
#include "KFixedRenderer.h"

#include "KArmature.h"
#include "KCharacter.h"
#include "KDisplay.h"
#include "KEngine.h"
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
#include "KSubMesh.h"
#include "KTexture.h"
#include "KTexturePass.h"
#include "KTextureRef.h"

#include <algorithm>
#include <cmath>

namespace {

// Lights reaching an entity beyond this number are not considered for it; the scan in drawScene
// stops when the table is full.
constexpr unsigned int MAX_LIGHT_CANDIDATES = 256;
// Shared by blended submeshes and texts. Once the table is full, further ones get no entry and so
// are not drawn in the blended pass.
constexpr unsigned int MAX_TRANSPARENT = 4096;
constexpr unsigned int MAX_LIGHTS = 4;
// Texture passes of a material past the eighth are ignored.
constexpr unsigned int MAX_PASSES = 8;

struct LightCandidate
{
    // In the local space of the entity being drawn, so it can be tested directly against submesh
    // boxes.
    KBox3d box;
    KOLight* light;
};

struct TransparentEntry
{
    // Used for entities only; a text stores 0 and is recognised by its object type.
    unsigned int subMeshIndex;
    unsigned int lightsNumber;
    KObject3d* object;
    // Only the first lightsNumber pointers are set; the rest hold whatever an earlier frame left.
    KOLight* lights[MAX_LIGHTS];
};

// Process-wide working tables, rebuilt by every drawScene.
LightCandidate g_candidates[MAX_LIGHT_CANDIDATES];
// Position n holds the index in g_candidates of the light whose score is at position n of
// g_candidatesScore.
int g_candidatesOrder[MAX_LIGHT_CANDIDATES];
float g_candidatesScore[MAX_LIGHT_CANDIDATES];
TransparentEntry g_transparent[MAX_TRANSPARENT];
int g_transparentOrder[MAX_TRANSPARENT];
float g_transparentKeys[MAX_TRANSPARENT];
// The four corners of the current glyph. drawText hands these addresses to GL once, and
// drawTextGlyphs rewrites the contents for each glyph it draws.
KVector2 g_glyphPositions[4];
KVector2 g_glyphTexCoords[4];

// Turns a world length into a local one that is long enough on every axis, by dividing by the
// smallest scale. With scale (2, 4, 0.5) the result is 2, so a light radius of 10 becomes 20 local
// units. A smallest scale of zero gives 0 rather than a division by zero.
float getInverseMinScale(const KMatrix4x4* matrix)
{
    KVector3 scale = matrix->getScale();
    float minScale = std::min(scale.x, std::min(scale.y, scale.z));
    return minScale > 0.0f ? 1.0f / minScale : 0.0f;
}

// Keeps the (at most four) candidates lighting the submesh box, most relevant first.
unsigned int chooseLights(unsigned int candidatesNumber, const KBox3d& box, const KVector3& worldCenter,
                          KOLight** lights)
{
    // Counts the accepted lights and is also the next free position in the score and order tables,
    // which are thereby packed without gaps.
    unsigned int number = 0;
    for (unsigned int i = 0; i < candidatesNumber; ++i)
    {
        if (!g_candidates[i].box.isInCollisionWith(box))
            continue;
        KOLight* light = g_candidates[i].light;
        float distance = (worldCenter - light->getTransformedPosition()).getLength();
        // A large or near light scores higher: radius 10 at distance 5 gives 2, while radius 30 at
        // distance 30 gives 1.
        g_candidatesScore[number] = light->getRadius() / distance;
        g_candidatesOrder[number] = (int)i;
        ++number;
    }
    if (number > 1)
    {
        // Scores are stored by position in the order list; sort an index list over them.
        int order[MAX_LIGHT_CANDIDATES];
        for (unsigned int i = 0; i < number; ++i)
            order[i] = (int)i;
        sortFloatList(order, g_candidatesScore, 0, (int)number - 1);
        unsigned int kept = std::min(number, MAX_LIGHTS);
        // Two lookups lead back to the light. If candidates 2, 5 and 7 were accepted with scores
        // 0.5, 2 and 1, order becomes 1, 2, 0 and the lights come out as 5, 7, 2.
        for (unsigned int i = 0; i < kept; ++i)
            lights[i] = g_candidates[g_candidatesOrder[order[i]]].light;
        return kept;
    }
    if (number == 1)
        lights[0] = g_candidates[g_candidatesOrder[0]].light;
    return number;
}

// Submesh boxes change with the skinned pose, so the mesh box is rebuilt from the current state
// before the entity receives its copy. The light filter in drawScene tests against that copy.
void copyMeshBox(KOEntity* entity, KMesh* mesh)
{
    mesh->updateBoundingBox();
    *entity->getBoundingBox() = *mesh->getBoundingBox();
}

// Fewer coordinates than vertices count as none, which makes drawDisplay switch its texture units
// off.
bool hasTexCoords(const KSubMesh* subMesh)
{
    return subMesh->getTexCoords() && subMesh->getTexCoordsSize() >= subMesh->getVerticesSize();
}

} // namespace

// Positions and directions are given in world space, and GL transforms them by the modelview
// matrix current at the time of the call. This must therefore run before the entity matrix is
// multiplied in, or the lights would move with the entity.
void KFixedRenderer::setLights(KRenderingContext* context, KOLight* const* lights, unsigned int number)
{
    for (unsigned int j = 0; j < number; ++j)
    {
        KOLight* light = lights[j];
        KVector3 color = light->getFinalColor();
        float radius = light->getRadius();
        // Scales the falloff to the radius: at a distance equal to the radius the divisor is 1 +
        // 64 * intensity. With intensity 1, radius 8 gives a factor of 1 and radius 16 gives 0.25,
        // and both lights are down to 1/65 at their radius.
        float quadratic = (8.0f / radius) * (8.0f / radius) * light->getIntensity();
        context->enableLight(j);
        context->setLightPosition(j, KVector4(light->getTransformedPosition(), 1.0f));
        context->setLightDiffuse(j, KVector4(color, 1.0f));
        context->setLightSpecular(j, KVector4(color, 1.0f));
        context->setLightAmbient(j, KVector4(0.0f, 0.0f, 0.0f, 1.0f));
        context->setLightAttenuation(j, 1.0f, 0.0f, quadratic);
        context->setLightSpotAngle(j, light->getSpotAngle());
        if (light->getSpotAngle() < 90.0f)
        {
            context->setLightSpotDirection(j, light->getRotatedVector(KVector3(0.0f, 0.0f, -1.0f)).getNormalized());
            context->setLightSpotExponent(j, light->getSpotExponent());
        }
        else
        {
            // Clears the exponent that a spot light may have left in this slot during an earlier
            // call.
            context->setLightSpotExponent(j, 0.0f);
        }
    }
    // Slots keep their state between submeshes, so the unused ones must be turned off or lights of
    // the previous submesh would still shine on this one.
    for (unsigned int j = number; j < MAX_LIGHTS; ++j)
        context->disableLight(j);
}

// The armature must already be posed for the current frame. The skinned vertices are needed only
// to measure the box, so normals are passed as null and the buffer is free for reuse on the next
// submesh. Submeshes without skin data keep their box.
void KFixedRenderer::updateSkinnedBoxes(KMesh* mesh)
{
    KArmature* armature = mesh->getArmature();
    for (unsigned int s = 0; s < mesh->getSubMeshsNumber(); ++s)
    {
        KSubMesh* subMesh = mesh->getSubMesh(s);
        if (!subMesh->getSkinData() || !subMesh->getVertices())
            continue;
        unsigned int count = subMesh->getVerticesSize();
        KVector3* skinned = m_skinVertices.get(count);
        computeSkinning(armature, subMesh->getSkinData(), subMesh->getVertices(), nullptr, nullptr, skinned,
                        nullptr, nullptr, count);
        subMesh->getBoundingBox()->initFromPoints(skinned, count);
    }
}

void KFixedRenderer::drawScene(KScene* scene, KOCamera* camera)
{
    KRenderingContext* context = KEngine::getInstance()->getRenderingContext();
    if (!context || !scene || !camera)
        return;

    context->enableLighting();
    context->enableBlending();
    // Comes before the entity loop because isVisible() and the submesh frustum test both depend on
    // what it computes.
    updateSceneVisibility(scene, camera);
    KFrustum* frustum = camera->getFrustum();

    setUpFog(context, camera);

    unsigned int transparentNumber = 0;
    for (unsigned int e = 0; e < scene->getEntitiesNumber(); ++e)
    {
        KOEntity* entity = scene->getEntityByIndex(e);
        if (!entity->isActive())
            continue;
        KMesh* mesh = entity->getMesh();
        if (!mesh)
            continue;

        if (!entity->isVisible())
        {
            // Keep the box of a skinned entity following its pose, so it becomes visible when it
            // moves back into view.
            if (KArmature* armature = mesh->getArmature())
            {
                if (mesh->getArmatureAnim())
                {
                    animateArmature(armature, mesh->getArmatureAnim(), entity->getCurrentFrame());
                }
                else
                {
                    armature->processBonesLinking();
                    armature->updateBonesSkinMatrix();
                }
                updateSkinnedBoxes(mesh);
                copyMeshBox(entity, mesh);
            }
            continue;
        }

        KMatrix4x4* matrix = entity->getMatrix();
        float invScale = getInverseMinScale(matrix);

        unsigned int candidatesNumber = 0;
        for (unsigned int l = 0; l < scene->getLightsNumber() && candidatesNumber < MAX_LIGHT_CANDIDATES; ++l)
        {
            KOLight* light = scene->getLightByIndex(l);
            if (!light->isActive() || !light->isVisible())
                continue;
            // The light is brought into entity space rather than the boxes into world space, so
            // one conversion per light serves the entity box and all its submesh boxes.
            KVector3 localPosition = entity->getInversePosition(light->getTransformedPosition());
            float r = light->getRadius() * invScale;
            KBox3d lightBox(localPosition - KVector3(r, r, r), localPosition + KVector3(r, r, r));
            if (!lightBox.isInCollisionWith(*entity->getBoundingBox()))
                continue;
            g_candidates[candidatesNumber].box = lightBox;
            g_candidates[candidatesNumber].light = light;
            ++candidatesNumber;
        }

        // Skinning in drawDisplays reads the armature pose, so the mesh is animated before its
        // first submesh is drawn.
        animateEntityMesh(entity, mesh);
        KArmature* armature = mesh->getArmature();

        unsigned int subMeshsNumber = mesh->getSubMeshsNumber();
        for (unsigned int s = 0; s < subMeshsNumber; ++s)
        {
            KSubMesh* subMesh = mesh->getSubMesh(s);
            KBox3d* box = subMesh->getBoundingBox();
            // With a single submesh this test is left out and the entity's own visibility, checked
            // above, decides alone.
            if (subMeshsNumber > 1 && !isBoxInFrustum(frustum, *box, *matrix))
                continue;
            KVector3 worldCenter = *matrix * (box->min + (box->max - box->min) * 0.5f);

            KOLight* lights[MAX_LIGHTS];
            unsigned int lightsNumber = chooseLights(candidatesNumber, *box, worldCenter, lights);
            // Must stay ahead of pushMatrix and multMatrix, since setLights expects the modelview
            // matrix without the entity's transform.
            setLights(context, lights, lightsNumber);

            context->pushMatrix();
            context->multMatrix(*matrix);
            drawDisplays(context, subMesh, armature, false);
            // A submesh can mix blended and unblended displays. The unblended ones were drawn just
            // above; the entry brings the submesh back for the others.
            if (subMesh->hasTransparency() && transparentNumber < MAX_TRANSPARENT)
            {
                TransparentEntry& entry = g_transparent[transparentNumber];
                entry.subMeshIndex = s;
                entry.lightsNumber = lightsNumber;
                entry.object = entity;
                // The lights array is local to this iteration, so the choice is copied for the
                // second pass, where g_candidates will hold the lights of another entity.
                std::copy(lights, lights + lightsNumber, entry.lights);
                g_transparentKeys[transparentNumber] = getDepthKey(camera, worldCenter);
                g_transparentOrder[transparentNumber] = (int)transparentNumber;
                ++transparentNumber;
            }
            context->popMatrix();
        }
        // Follows the submesh loop because drawDisplays refreshes the boxes of skinned submeshes
        // as it draws them.
        copyMeshBox(entity, mesh);
    }

    // Texts are treated as blended and drawn unlit, so they carry no lights, but they need a depth
    // key to be interleaved properly with the blended submeshes.
    for (unsigned int t = 0; t < scene->getTextsNumber() && transparentNumber < MAX_TRANSPARENT; ++t)
    {
        KOText* text = scene->getTextByIndex(t);
        if (!text->isActive() || !text->isVisible())
            continue;
        TransparentEntry& entry = g_transparent[transparentNumber];
        entry.subMeshIndex = 0;
        entry.lightsNumber = 0;
        entry.object = text;
        g_transparentKeys[transparentNumber] = getDepthKey(camera, *text->getMatrix() * text->getBoundingBox()->getCenter());
        g_transparentOrder[transparentNumber] = (int)transparentNumber;
        ++transparentNumber;
    }

    if (transparentNumber > 1)
        sortFloatList(g_transparentOrder, g_transparentKeys, 0, (int)transparentNumber - 1);

    // Depth testing still hides what lies behind opaque geometry, but blended surfaces no longer
    // write depth and so cannot cut away one another.
    context->setDepthMask(false);
    for (unsigned int i = 0; i < transparentNumber; ++i)
    {
        TransparentEntry& entry = g_transparent[g_transparentOrder[i]];
        if (entry.object->getType() == K_OBJECT3D_TEXT)
        {
            context->pushMatrix();
            context->multMatrix(*entry.object->getMatrix());
            drawText(static_cast<KOText*>(entry.object));
            context->popMatrix();
            // drawText ends with depth writes on and lighting off; this pass wants neither.
            context->setDepthMask(false);
            context->enableLighting();
            continue;
        }
        KOEntity* entity = static_cast<KOEntity*>(entry.object);
        KMesh* mesh = entity->getMesh();
        KSubMesh* subMesh = mesh->getSubMesh(entry.subMeshIndex);
        // The pose and the animated materials live in the mesh. If several entities share it, the
        // first pass left it in the state of the last one drawn, so it is animated again for this
        // entity.
        animateEntityMesh(entity, mesh);
        setLights(context, entry.lights, entry.lightsNumber);
        context->pushMatrix();
        context->multMatrix(*entity->getMatrix());
        drawDisplays(context, subMesh, mesh->getArmature(), true);
        context->popMatrix();
        copyMeshBox(entity, mesh);
    }
    context->setDepthMask(true);
    context->disableLighting();
    context->disableFog();
}

// Skin data is used only when an armature is given; otherwise the submesh's own arrays are drawn
// unchanged.
void KFixedRenderer::drawDisplays(KRenderingContext* context, KSubMesh* subMesh, KArmature* armature, bool transparent)
{
    const KVector3* vertices = subMesh->getVertices();
    if (!vertices)
        return;
    unsigned int count = subMesh->getVerticesSize();
    // Arrays shorter than the vertex array are not handed to GL (it would read past them).
    const KVector3* normals = subMesh->getNormalsSize() >= count ? subMesh->getNormals() : nullptr;

    if (armature && subMesh->getSkinData())
    {
        // These buffers are overwritten by the next skinned submesh. That works because GL reads
        // client arrays during the draw call, and every display is drawn before this method
        // returns.
        KVector3* skinVertices = m_skinVertices.get(count);
        KVector3* skinNormals = normals ? m_skinNormals.get(count) : nullptr;
        computeSkinning(armature, subMesh->getSkinData(), vertices, normals, nullptr, skinVertices, skinNormals,
                        nullptr, count);
        subMesh->getBoundingBox()->initFromPoints(skinVertices, count);
        vertices = skinVertices;
        normals = skinNormals;
    }

    for (unsigned int d = 0; d < subMesh->getDisplaysNumber(); ++d)
    {
        KDisplay* display = subMesh->getDisplay(d);
        if (!isDisplayInPass(display, transparent))
            continue;
        drawDisplay(context, subMesh, display, vertices, normals);
    }
}

// Expects a display that passed isDisplayInPass, which guarantees a material. The vertices and
// normals may be skinned copies, while colours, texture coordinates and indices come from the
// submesh itself.
void KFixedRenderer::drawDisplay(KRenderingContext* context, KSubMesh* subMesh, KDisplay* display,
                                 const KVector3* vertices, const KVector3* normals)
{
    KMaterial* material = display->getMaterial();
    context->setColor4(KVector4(1.0f, 1.0f, 1.0f, 1.0f));
    // Written as a negated comparison so that a NaN opacity is skipped along with zero and
    // negative ones.
    if (!(material->getOpacity() > 0.0f) || !isDisplayInRange(subMesh, display))
        return;

    // Saved because some blend modes replace the fog colour below; it is put back at the end for
    // the next display.
    KVector3 fogColor;
    context->getFogColor(&fogColor);

    if (display->getCullMode() == K_CULL_NONE)
    {
        context->disableCullFace();
    }
    else
    {
        context->enableCullFace();
        context->setCullMode(display->getCullMode());
    }

    unsigned int passes = std::min(material->getTexturesPassNumber(), MAX_PASSES);
    K_BLEND_MODES blendMode = material->getBlendMode();
    context->setBlendMode(blendMode);
    // In modes other than alpha blending, the alpha channel of the first texture acts as a cutout
    // mask with a threshold of one half. Alpha blending is left out because it needs the
    // intermediate values.
    if (blendMode != K_BLEND_ALPHA && passes > 0)
    {
        KTexture* texture = material->getTexturePass(0)->getTexture();
        if (texture && texture->getTextureRef() && texture->getTextureRef()->getComponents() > 3)
            context->setAlphaTest(0.5f);
    }
    // Fog must fade a surface towards the colour that has no effect in its blend mode: black adds
    // nothing and white multiplies to no change. The scene's fog colour would tint what lies
    // behind instead.
    if (blendMode == K_BLEND_ADD || blendMode == K_BLEND_SCREEN)
        context->setFogColor(KVector3(0.0f, 0.0f, 0.0f));
    else if (blendMode == K_BLEND_MULTIPLY)
        context->setFogColor(KVector3(1.0f, 1.0f, 1.0f));

    context->bindProgram(0);
    context->enableVertexArray();
    context->setVertexPointer(K_FLOAT, 3, vertices);
    if (normals)
    {
        context->enableNormalArray();
        context->setNormalPointer(K_FLOAT, normals);
    }
    else
    {
        context->disableNormalArray();
    }
    const KColor* colors = subMesh->getColorsSize() >= subMesh->getVerticesSize() ? subMesh->getColors() : nullptr;
    if (colors)
    {
        // Under fixed-function lighting the colour comes from the material, so lighting is
        // switched off to let the vertex colours through.
        context->disableLighting();
        context->enableColorArray();
        context->setColorPointer(K_UBYTE, 4, colors);
    }
    else
    {
        context->disableColorArray();
    }

    const KVector3& diffuse = material->getDiffuse();
    // With lighting on, GL takes the alpha of the result from the diffuse alpha, which is why the
    // opacity travels here.
    context->setMaterialDiffuse(KVector4(diffuse.x, diffuse.y, diffuse.z, material->getOpacity()));
    context->setMaterialSpecular(KVector4(material->getSpecular(), 1.0f));
    // A black ambient colour keeps GL's global ambient light from brightening the surface.
    context->setMaterialAmbient(KVector4(0.0f, 0.0f, 0.0f, 0.0f));
    context->setMaterialEmission(KVector4(material->getEmit(), 1.0f));
    context->setMaterialShininess(material->getShininess());

    if (passes == 0)
    {
        context->bindTexture(0, 0);
        context->disableTexture();
        context->disableTexCoordArray();
    }
    else
    {
        context->setMatrixMode(K_MATRIX_TEXTURE);
        bool texCoords = hasTexCoords(subMesh);
        for (unsigned int i = 0; i < passes; ++i)
        {
            KTexturePass* pass = material->getTexturePass(i);
            KTexture* texture = pass->getTexture();
            KTextureRef* textureRef = texture ? texture->getTextureRef() : nullptr;
            // A pass that lacks a texture or coordinates turns off its own unit only; the
            // remaining passes are still set up.
            if (!textureRef || !texCoords)
            {
                context->bindTexture(0, i);
                context->disableTexture();
                context->disableTexCoordArray();
                continue;
            }
            unsigned int channel = pass->getMapChannel();
            // An unknown map channel falls back to the start of the coordinate array.
            unsigned int offset = subMesh->isMapChannelExist(channel) ? subMesh->getMapChannelOffset(channel) : 0;
            context->bindTexture(textureRef->getTextureId(), i);
            context->enableTexture();
            context->setTextureCombineMode(pass->getCombineMode());
            context->setTextureWrapS(texture->getUWrapMode());
            context->setTextureWrapT(texture->getVWrapMode());
            const KVector2& scale = texture->getTexScale();
            const KVector2& translate = texture->getTexTranslate();
            // The last call acts on the coordinates first: translate, move the centre to the
            // origin, rotate, scale, move back. With scale 2, no rotation and translation 0.25, u
            // = 0.5 becomes 0.75, then 0.25, 0.5 and finally 1.0. Reordering the calls would shift
            // the point that rotation and scale turn about.
            context->loadIdentity();
            context->translate(KVector3(0.5f, 0.5f, 0.0f));
            context->scale(KVector3(scale.x, scale.y, 0.0f));
            context->rotate(KVector3(0.0f, 0.0f, -1.0f), texture->getTexRotate());
            context->translate(KVector3(-0.5f, -0.5f, 0.0f));
            context->translate(KVector3(translate.x, translate.y, 0.0f));
            context->enableTexCoordArray();
            context->setTexCoordPointer(K_FLOAT, 2, subMesh->getTexCoords() + offset);
        }
        // The caller's popMatrix has to act on the modelview stack, so the mode cannot be left on
        // texture.
        context->setMatrixMode(K_MATRIX_MODELVIEW);
    }

    K_PRIMITIVE_TYPES primitive = display->getPrimitiveType();
    // The begin value counts indices, not bytes, hence the cast to the index type before it is
    // added. Index types other than these two draw nothing.
    if (const void* indices = subMesh->getIndices())
    {
        if (subMesh->getIndicesType() == K_USHORT)
            context->drawElements(primitive, display->getSize(), K_USHORT,
                                  static_cast<const unsigned short*>(indices) + display->getBegin());
        else if (subMesh->getIndicesType() == K_UINT)
            context->drawElements(primitive, display->getSize(), K_UINT,
                                  static_cast<const unsigned int*>(indices) + display->getBegin());
    }
    else
    {
        context->drawArrays(primitive, display->getBegin(), display->getSize());
    }

    context->disableVertexArray();
    context->disableNormalArray();
    context->disableColorArray();

    // Runs from the last unit down to 0, for example 2, 1, 0 with three passes, so that unit 0 is
    // the last one selected. Combine mode and texture matrix go back to neutral, since the next
    // display may use fewer passes.
    for (int i = (int)passes - 1; i >= 0; --i)
    {
        context->bindTexture(0, (unsigned int)i);
        context->disableTexture();
        context->disableTexCoordArray();
        context->setTextureCombineMode(K_TEX_COMBINE_MODULATE);
        context->setMatrixMode(K_MATRIX_TEXTURE);
        context->loadIdentity();
        context->setMatrixMode(K_MATRIX_MODELVIEW);
    }

    context->setFogColor(fogColor);
    if (blendMode != K_BLEND_ALPHA)
        context->setAlphaTest(0.0f);
    // Lighting is restored only if vertex colours turned it off above.
    if (colors)
        context->enableLighting();
}

// Also usable outside drawScene; the text's matrix must already be on the modelview stack. Glyph
// positions have two components, so the text lies in its local z = 0 plane.
void KFixedRenderer::drawText(KOText* text)
{
    KRenderingContext* context = KEngine::getInstance()->getRenderingContext();
    if (!context || !text)
        return;
    // Has to pass before drawTextGlyphs runs, which reads the first line offset and divides by the
    // font size without checking.
    if (!hasTextToDraw(text))
        return;
    KFont* font = text->getFont();

    context->enableBlending();
    context->enableTexture();
    context->disableLighting();
    context->disableCullFace();
    context->setDepthMask(false);
    context->setColor4(text->getColor());
    context->setBlendMode(K_BLEND_ALPHA);

    context->disableNormalArray();
    context->disableColorArray();
    context->enableVertexArray();
    context->enableTexCoordArray();
    context->setVertexPointer(K_FLOAT, 2, g_glyphPositions);
    context->setTexCoordPointer(K_FLOAT, 2, g_glyphTexCoords);
    context->bindTexture(font->getTextureId(), 0);

    drawTextGlyphs(context, text, g_glyphPositions, g_glyphTexCoords);
    context->setDepthMask(true);
}
