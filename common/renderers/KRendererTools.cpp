/*
 * Holds the steps of drawing a scene that do not depend on how surfaces are shaded: fog,
 * visibility, animation, depth keys, display filtering and text layout. A renderer first calls
 * updateSceneVisibility, which builds the frustum that isBoxInFrustum later tests against, then
 * animates each mesh before skinning or drawing it. The functions keep no state of their own;
 * results go into the scene objects, the rendering context or arrays passed by the caller. Text
 * needs hasTextToDraw to succeed before drawTextGlyphs is called.
 */
#include "KRendererTools.h"

#include "KArmature.h"
#include "KBox3d.h"
#include "KCharacter.h"
#include "KDisplay.h"
#include "KFont.h"
#include "KFrustum.h"
#include "KMaterial.h"
#include "KMatrix4x4.h"
#include "KMesh.h"
#include "KMeshTools.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOText.h"
#include "KRenderingContext.h"
#include "KScene.h"
#include "KSubMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

void setUpFog(KRenderingContext* context, KOCamera* camera)
{
    float farDistance = camera->getClippingFar();
    // Keeps the fog range from being empty when the fog distance is zero. With a far plane at 1000
    // the start is at most 999.9, and a fog distance of 300 moves it to 700.
    float start = farDistance * 0.9999f;
    if (camera->hasFog())
    {
        context->enableFog();
        float fogStart = farDistance - camera->getFogDistance();
        if (fogStart < start)
            start = fogStart;
    }
    else
    {
        context->disableFog();
    }
    // Using the clear colour makes distant surfaces fade into the background.
    context->setFogColor(camera->getClearColor());
    context->setFogDistance(start, farDistance);
}

// Squared distances sort in the same order as real ones and save the root. An orthographic camera
// compares depth along its viewing axis only: from the origin looking down -z, the point (3, 0,
// -4) gets 16, against 25 in perspective.
float getDepthKey(KOCamera* camera, const KVector3& point)
{
    KVector3 delta = point - camera->getTransformedPosition();
    if (camera->isOrtho())
    {
        KVector3 axis = camera->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f)).getNormalized();
        float along = delta.dotProduct(axis);
        return along * along;
    }
    return delta.getSquaredLength();
}

// Leaves its results in the mesh and its armature, so it must be called again whenever the mesh
// may have been animated for another entity. Without an armature animation the bone matrices are
// still refreshed, because skinning reads them.
void animateEntityMesh(KOEntity* entity, KMesh* mesh)
{
    float frame = entity->getCurrentFrame();
    if (KArmature* armature = mesh->getArmature())
    {
        if (KArmatureAnim* armatureAnim = mesh->getArmatureAnim())
        {
            animateArmature(armature, armatureAnim, frame);
        }
        else
        {
            armature->processBonesLinking();
            armature->updateBonesSkinMatrix();
        }
    }
    if (KTexturesAnim* texturesAnim = mesh->getTexturesAnim())
        animateTextures(mesh, texturesAnim, frame);
    if (KMaterialsAnim* materialsAnim = mesh->getMaterialsAnim())
        animateMaterials(mesh, materialsAnim, frame);
}

bool isDisplayInRange(const KSubMesh* subMesh, const KDisplay* display)
{
    // Added in 64 bits because a 32-bit sum could wrap: 4294967290 + 10 would become 4 and pass
    // the test.
    unsigned long long end = (unsigned long long)display->getBegin() + display->getSize();
    if (subMesh->getIndices())
        return end <= subMesh->getIndicesSize();
    return end <= subMesh->getVerticesSize();
}

// A visible display with a material belongs to exactly one of the two passes, so it is neither
// missed nor drawn twice.
bool isDisplayInPass(const KDisplay* display, bool transparent)
{
    const KMaterial* material = display->getMaterial();
    if (!display->isVisible() || !material)
        return false;
    return (material->getBlendMode() != K_BLEND_NONE) == transparent;
}

void updateSceneVisibility(KScene* scene, KOCamera* camera)
{
    camera->getFrustum()->makeVolume(camera);
    for (unsigned int i = 0; i < scene->getObjectsNumber(); ++i)
    {
        KObject3d* object = scene->getObjectByIndex(i);
        if (object->isActive())
            object->updateVisibility(camera);
    }
}

bool isBoxInFrustum(const KFrustum* frustum, const KBox3d& box, const KMatrix4x4& matrix)
{
    // All eight corners are transformed, since a rotated box can no longer be described by its
    // minimum and maximum alone.
    KVector3 corners[8];
    box.getCorners(corners);
    for (KVector3& corner : corners)
        corner = matrix * corner;
    return frustum->isVolumePointsVisible(corners, 8);
}

bool hasTextToDraw(KOText* text)
{
    const char* string = text->getText();
    KFont* font = text->getFont();
    return string[0] != '\0' && font && !text->getLinesOffsets().empty() && font->getFontSize() != 0;
}

void drawTextGlyphs(KRenderingContext* context, KOText* text, KVector2* positions, KVector2* texCoords)
{
    const char* string = text->getText();
    KFont* font = text->getFont();
    const std::vector<float>& offsets = text->getLinesOffsets();
    float size = text->getSize();
    float tab = size * 2.0f;
    float x = 0.0f;
    float y = 0.0f;
    unsigned int line = 0;
    float lineOffset = offsets[0];
    float fontSize = (float)font->getFontSize();
    // Glyph scales are fractions of the font texture. A scale of 0.05 in a texture 512 wide covers
    // 25.6 texels; with font size 32 and text size 10 the glyph is 25.6 / 32 * 10 = 8 units wide.
    float widthFactor = (float)font->getTextureWidth() / fontSize;
    float heightFactor = (float)font->getTextureHeight() / fontSize;

    // Glyphs outside the area the camera saw are skipped; when the pen only moves right, the
    // rest of a line past the area's right edge is skipped at once.
    KVector2 areaMin, areaMax;
    bool culled = text->getVisibleArea(&areaMin, &areaMax);
    if (culled && (areaMin.x > areaMax.x || areaMin.y > areaMax.y))
        return;
    // Skipping the rest of a line is valid only if no later glyph can come back into view, so one
    // negative advance or non-finite offset in the font disables it.
    bool rightward = culled && size >= 0.0f;
    // The furthest any glyph reaches left of the pen. With -2 and a right edge at 100, a pen at
    // 101 goes on, as a glyph could still start at 99.
    float leftmostOffset = 0.0f;
    for (unsigned int code = 0; rightward && code < 256; ++code)
        if (const KCharacter* character = font->getCharacter(code))
        {
            rightward = character->getAdvance() >= 0.0f && std::isfinite(character->getOffset().x);
            leftmostOffset = std::min(leftmostOffset, character->getOffset().x * size);
        }

    for (const char* c = string; *c; ++c)
    {
        unsigned char code = (unsigned char)*c;
        if (code == '\n')
        {
            // A line feed that ends the string moves nothing. If there are more lines than
            // offsets, the last offset is reused.
            if (c[1] != '\0')
            {
                if (line + 1 < offsets.size())
                    ++line;
                lineOffset = offsets[line];
                y += size;
                x = 0.0f;
            }
            continue;
        }
        if (rightward && x + lineOffset + leftmostOffset > areaMax.x)
        {
            // Nothing more of this line can be seen: on to its line feed, or the end.
            const char* feed = strchr(c, '\n');
            if (!feed)
                break;
            // The loop's increment then lands on the line feed itself, which starts the next line
            // as usual.
            c = feed - 1;
            continue;
        }
        if (code == '\t')
        {
            // Advances to the next multiple of the tab width, even from a stop: with a width of
            // 20, both 20 and 25 go to 40.
            x = tab * (std::floor(x / tab) + 1.0f);
            continue;
        }
        KCharacter* character = font->getCharacter(code);
        if (!character)
            continue;
        const KVector2& pos = character->getPos();
        const KVector2& scale = character->getScale();
        const KVector2& offset = character->getOffset();
        float px = offset.x * size + lineOffset;
        float py = offset.y * size;
        float w = scale.x * widthFactor * size;
        float h = scale.y * heightFactor * size;
        float advance = character->getAdvance() * size;
        // The size may be negative, which flips the glyph, so the edges are ordered with min and
        // max first. A skipped glyph still moves the pen.
        if (culled && (std::max(x + px, x + px + w) < areaMin.x || std::min(x + px, x + px + w) > areaMax.x ||
                       std::max(y + py, y + py + h) < areaMin.y || std::min(y + py, y + py + h) > areaMax.y))
        {
            x += advance;
            continue;
        }
        // Corners follow triangle strip order, and the texture coordinates below must match it one
        // for one. Both arrays must be the ones already set as GL pointers, because drawArrays
        // reads them from there.
        positions[0] = KVector2(x + px, y + py + h);
        positions[1] = KVector2(x + px + w, y + py + h);
        positions[2] = KVector2(x + px, y + py);
        positions[3] = KVector2(x + px + w, y + py);
        texCoords[0] = KVector2(pos.x, pos.y + scale.y);
        texCoords[1] = KVector2(pos.x + scale.x, pos.y + scale.y);
        texCoords[2] = KVector2(pos.x, pos.y);
        texCoords[3] = KVector2(pos.x + scale.x, pos.y);
        context->drawArrays(K_PRIMITIVE_TRIANGLE_STRIP, 0, 4);
        x += advance;
    }
}
