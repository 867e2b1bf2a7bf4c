// Editor: viewport navigation (right drag, wheel), the viewport's frame and the editor view
// drawing: grid, scene, wireframes of what the renderer does not show, icons, spot cones, text
// placeholders, bone crosses, selection boxes and the gizmo of the active tool.
#include "Editor.h"

#include "EditorWindowState.h"
#include "LineBatch.h"

#include "KGLContext.h"

#include "KArmature.h"
#include "KDisplay.h"
#include "KEngine.h"
#include "KGame.h"
#include "KLevel.h"
#include "KMaths.h"
#include "KMesh.h"
#include "KMeshTools.h"
#include "KOBone.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KRenderer.h"
#include "KScene.h"
#include "KSubMesh.h"
#include "KVector4.h"

#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace
{
const KVector3 SELECTED_COLOR(1.0f, 1.0f, 0.0f);
const KVector3 ACTIVE_COLOR(1.0f, 1.0f, 1.0f);
const KVector3 INACTIVE_COLOR(0.5f, 0.5f, 0.5f);

const KVector3 AXES[3] = {KVector3(1.0f, 0.0f, 0.0f), KVector3(0.0f, 1.0f, 0.0f), KVector3(0.0f, 0.0f, 1.0f)};

// Selection is tested first, so a selected object is yellow even when it is inactive.
KVector3 iconColor(bool selected, bool active)
{
    return selected ? SELECTED_COLOR : (active ? ACTIVE_COLOR : INACTIVE_COLOR);
}

// Keeps the rotation and scale. Applied to the camera's matrix, it turns a flat icon towards the
// viewer without also moving it to the camera's position.
KMatrix4x4 withoutTranslation(const KMatrix4x4& matrix)
{
    KMatrix4x4 result = matrix;
    result.setTranslationPart(KVector3(0.0f, 0.0f, 0.0f));
    return result;
}

// Rotation part of a world matrix with the scale divided out.
KMatrix4x4 rotationOf(const KMatrix4x4& matrix)
{
    // Rebuilding from the angles matters for the spot cones: a non-uniform scale left in the
    // matrix would bend their directions, not just stretch them.
    KMatrix4x4 rotation;
    rotation.setRotationEuler(matrix.getEulerAngles());
    return rotation;
}
}

// ---- Navigation ----

void Editor::rotateCamera(float dx, float dy)
{
    // Horizontal movement turns about Z and vertical movement tilts about X. With a speed factor
    // of 1, dx = 10 adds 5 to the Z angle.
    float speed = EditorWindowState::getInstance()->rotationSpeed;
    KVector3 angles = m_camera.getEulerRotation();
    angles += KVector3(dy * 0.5f * speed, 0.0f, dx * 0.5f * speed);
    m_camera.setEulerRotation(angles);
    // The matrix has to follow the new angles at once, because moveCameraByWheel takes its
    // direction from the matrix and not from the angles.
    m_camera.updateMatrix();
}

// Moves along the camera's own Z axis. The camera looks down its local -Z, so a negative amount
// goes forwards and a positive one backwards: amount -2 at speed 3 advances 6 units when the
// camera matrix has no scale.
void Editor::moveCameraByWheel(float amount)
{
    float speed = EditorWindowState::getInstance()->translationSpeed;
    KVector3 offset = m_camera.getMatrix()->getRotatedVector3(KVector3(0.0f, 0.0f, amount * speed));
    m_camera.setPosition(m_camera.getPosition() + offset);
    m_camera.updateMatrix();
}

// Draws either the running game or the editor view, never both in one frame. The colour buffer is
// cleared here for both; drawEditorView clears the depth buffer itself.
void Editor::drawFrame()
{
    KEngine* engine = KEngine::getInstance();
    KRenderingContext* render = engine->getRenderingContext();
    if (!render)
        return;
    EditorWindowState* state = EditorWindowState::getInstance();
    // A negative size must not reach the cast: -1 would become 4294967295 as an unsigned int.
    unsigned int width = state->viewportWidth > 0 ? (unsigned int)state->viewportWidth : 0;
    unsigned int height = state->viewportHeight > 0 ? (unsigned int)state->viewportHeight : 0;

    render->clear(K_COLOR_BUFFER);
    KGame* game = engine->getGame();
    if (game && game->isRunning())
    {
        render->disableScissorTest();
        render->setViewport(0, 0, width, height);
        game->draw();
        return;
    }
    render->setViewport(0, 0, width, height);
    if (KLevel* level = engine->getLevel())
        if (KScene* scene = level->getCurrentScene())
            drawEditorView(scene);
    // Reached even without a level or scene. drawEditorView switches texturing off while it works,
    // so it is switched on again here for whatever draws next.
    render->disableScissorTest();
    render->enableTexture();
}

// ---- Sizes shared by drawing, picking and the tools ----

float Editor::getViewportHeight() const
{
    // Element 3 of the viewport is its height. The window's height stands in while the camera has
    // none, and the result is never below 1, so callers can divide by it.
    int height = m_camera.getCurrentViewport()[3];
    if (height <= 0)
        height = EditorWindowState::getInstance()->viewportHeight;
    return height > 0 ? (float)height : 1.0f;
}

// World size per unit of distance that keeps an icon constant on screen: 0.02 for a viewport 500
// pixels high.
float Editor::getScreenFactor() const
{
    return 10.0f / getViewportHeight();
}

// In perspective the scale grows with the distance, which cancels the shrinking on screen: 50
// units away in a 500 pixel viewport gives 50 * 0.02 = 1. In orthographic mode the position has no
// effect, and getFov() is used as the height of the view: a height of 100 with a 90 degree
// perspective angle also gives 100 * 0.02 * 0.5 / 1 = 1.
float Editor::getIconScale(const KVector3& position) const
{
    // The same size on screen as a perspective icon: the orthographic height stands for 2 d tan.
    if (m_camera.isOrtho())
        return m_camera.getFov() * getScreenFactor() * 0.5f / std::tan(m_perspectiveFov * 0.5f * K_DEG_TO_RAD);
    return (position - m_camera.getTransformedPosition()).getLength() * getScreenFactor();
}

// Places the gizmo on the line of sight through the selection centre but at a fixed depth, so it
// covers the same screen point while its size need not depend on how far the selection is.
// getGizmoSize counts on the 200 units used here.
KVector3 Editor::getGizmoPosition() const
{
    KVector3 start = m_camera.getTransformedPosition();
    if (m_camera.isOrtho())
    {
        // Any depth shows at the same place: 200 units in front, on the centre's line of sight.
        KVector3 forward = m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
        KVector3 offset = m_selectionCenter - start;
        // Removes the depth part of the offset, then adds the fixed depth. With forward (0, 0, -1)
        // and offset (3, 4, -50), the dot product is 50, the sideways part is (3, 4, 0) and the
        // gizmo lands at start + (3, 4, -200).
        return start + (offset - forward * offset.dotProduct(forward)) + forward * 200.0f;
    }
    return start + (m_selectionCenter - start).getNormalized() * 200.0f;
}

// Both branches give the same share of the view. At 90 degrees and 900 pixels the perspective size
// is 40, a tenth of the 400 units visible at depth 200; an orthographic height of 50 gives 50 /
// 900 * 90 / 1 = 5, again a tenth.
float Editor::getGizmoSize() const
{
    // The orthographic gizmo keeps the size the perspective one shows on screen.
    if (m_camera.isOrtho())
        return m_camera.getFov() / getViewportHeight() * m_perspectiveFov /
               std::tan(m_perspectiveFov * 0.5f * K_DEG_TO_RAD);
    return m_camera.getFov() * 400.0f / getViewportHeight();
}

// ---- Drawing helpers ----

void Editor::drawRawMesh(KMesh* mesh)
{
    // Draws positions alone, with no material, so the caller's current colour, matrix and
    // wireframe mode decide the look. The vertex pointer is a plain memory address, which requires
    // that no vertex or index buffer is bound.
    KRenderingContext* render = KEngine::getInstance()->getRenderingContext();
    if (!mesh || !render)
        return;
    for (unsigned int s = 0; s < mesh->getSubMeshsNumber(); ++s)
    {
        KSubMesh* sub = mesh->getSubMesh(s);
        if (!sub->getVertices())
            continue;
        render->disableLighting();
        render->disableNormalArray();
        render->disableColorArray();
        render->disableTexCoordArray();
        render->enableVertexArray();
        render->setVertexPointer(K_FLOAT, 3, sub->getVertices());
        const unsigned char* indices = (const unsigned char*)sub->getIndices();
        K_TYPES indicesType = sub->getIndicesType();
        // Byte width of one index, needed to turn a display's first index into an address. Any
        // type other than K_UINT is counted as 2 bytes.
        unsigned int indexSize = indicesType == K_UINT ? 4 : 2;
        // A display counts indices when the submesh has them and vertices otherwise, so the limit
        // changes with it. The test below subtracts instead of adding begin and size, since an
        // unsigned sum could wrap: with limit 100 and begin 90, a size of 20 exceeds the remaining
        // 10 and is skipped.
        unsigned int limit = indices ? sub->getIndicesSize() : sub->getVerticesSize();
        for (unsigned int d = 0; d < sub->getDisplaysNumber(); ++d)
        {
            KDisplay* display = sub->getDisplay(d);
            if (!display->isVisible())
                continue;
            // A display reaching past its arrays would make GL read beyond them.
            if (display->getBegin() > limit || display->getSize() > limit - display->getBegin())
                continue;
            render->setCullMode(display->getCullMode());
            if (indices)
                render->drawElements(display->getPrimitiveType(), display->getSize(), indicesType,
                                     indices + (size_t)display->getBegin() * indexSize);
            else
                render->drawArrays(display->getPrimitiveType(), display->getBegin(), display->getSize());
        }
    }
}

// Outlines the first submesh in the current colour and matrix. It walks the index array directly
// as triangles and ignores the displays; a mesh without indices draws nothing.
void Editor::drawIconEdges(KMesh* mesh)
{
    KRenderingContext* render = KEngine::getInstance()->getRenderingContext();
    if (!mesh || !render || mesh->getSubMeshsNumber() == 0)
        return;
    KSubMesh* sub = mesh->getSubMesh(0);
    const KVector3* vertices = sub->getVertices();
    const void* indices = sub->getIndices();
    if (!vertices || !indices)
        return;
    unsigned int count = sub->getVerticesSize();
    bool wide = sub->getIndicesType() == K_UINT;
    LineBatch* batch = LineBatch::getInstance();
    // The bound drops an incomplete last triangle: 8 indices give two triangles and the last two
    // indices are ignored. It also holds for an empty array.
    for (unsigned int i = 0; i + 2 < sub->getIndicesSize(); i += 3)
    {
        unsigned int id[3];
        for (unsigned int j = 0; j < 3; ++j)
            id[j] = wide ? ((const uint32_t*)indices)[i + j] : ((const uint16_t*)indices)[i + j];
        // An index past the vertex array drops its whole triangle, so no vertex is read out of
        // range.
        if (id[0] >= count || id[1] >= count || id[2] >= count)
            continue;
        // Two sides are drawn, first to second and second to third corner. The side from third to
        // first is left out, so a quad's diagonal stays hidden when the mesh stores it as that
        // side.
        batch->begin(K_PRIMITIVE_LINES);
        batch->addVertex(vertices[id[0]]);
        batch->addVertex(vertices[id[1]]);
        batch->addVertex(vertices[id[1]]);
        batch->addVertex(vertices[id[2]]);
        batch->draw(render);
    }
}

// Draws in the current colour and matrix, so a box in an object's local space needs that object's
// matrix pushed first.
void Editor::drawBox(const KBox3d& box)
{
    const KVector3& a = box.min;
    const KVector3& b = box.max;
    const KVector3 corners[8] = {
        KVector3(a.x, a.y, a.z), KVector3(b.x, a.y, a.z), KVector3(b.x, b.y, a.z), KVector3(a.x, b.y, a.z),
        KVector3(a.x, a.y, b.z), KVector3(b.x, a.y, b.z), KVector3(b.x, b.y, b.z), KVector3(a.x, b.y, b.z),
    };
    // Corners 0 to 3 go round the low Z face and 4 to 7 round the high one in the same order. The
    // last four edges therefore join corner n to n + 4; reordering the corners breaks this table.
    static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    LineBatch* batch = LineBatch::getInstance();
    batch->begin(K_PRIMITIVE_LINES);
    for (const auto& edge : edges)
    {
        batch->addVertex(corners[edge[0]]);
        batch->addVertex(corners[edge[1]]);
    }
    batch->draw(KEngine::getInstance()->getRenderingContext());
}

// Emits world space vertices, so the caller must not push the entity's matrix. Nothing is drawn
// for an entity without a mesh or armature.
void Editor::drawBoneCrosses(KOEntity* entity)
{
    KMesh* mesh = entity ? entity->getMesh() : nullptr;
    KArmature* armature = mesh ? mesh->getArmature() : nullptr;
    if (!armature)
        return;
    // The armature is reached through the mesh and not the entity, so its bones are posed for this
    // entity's frame, or linked without an animation, before their positions are read below.
    if (KArmatureAnim* animation = mesh->getArmatureAnim())
        animateArmature(armature, animation, entity->getCurrentFrame());
    else
    {
        armature->processBonesLinking();
        armature->updateBonesSkinMatrix();
    }
    LineBatch* batch = LineBatch::getInstance();
    batch->begin(K_PRIMITIVE_LINES);
    for (unsigned int i = 0; i < armature->getBonesNumber(); ++i)
    {
        KOBone* bone = armature->getBone(i);
        KVector3 p = entity->getTransformedVector(bone->getTransformedPosition());
        // Dividing by the screen factor takes the viewport height back out. In perspective this
        // leaves 1% of the distance: a bone 100 units away gets arms reaching 1 unit to each side.
        float s = getIconScale(p) / getScreenFactor() * 0.01f;
        const KVector3 arms[3] = {bone->getUniformRotatedVector(KVector3(s, 0.0f, 0.0f)),
                                  bone->getUniformRotatedVector(KVector3(0.0f, s, 0.0f)),
                                  bone->getUniformRotatedVector(KVector3(0.0f, 0.0f, s))};
        for (const KVector3& arm : arms)
        {
            batch->addVertex(p - arm);
            batch->addVertex(p + arm);
        }
    }
    batch->draw(KEngine::getInstance()->getRenderingContext());
}

// Uses the rendering context without testing it, which drawEditorView has done before calling.
// Leaves the depth test disabled on return.
void Editor::drawGrid()
{
    KRenderingContext* render = KEngine::getInstance()->getRenderingContext();
    render->disableFog();
    render->enableDepthTest();
    render->disableTexture();
    render->disableBlending();

    // Each coarser level is a darker share of one base colour, and each axis adds its own tint: X
    // becomes (0.44, 0.21, 0.28).
    const KVector3 base(0.2f, 0.3f, 0.4f);
    const KVector3 fineColor = base * 0.9f;
    const KVector3 majorColor = base * 0.8f;
    const KVector3 xAxisColor = base * 0.7f + KVector3(0.3f, 0.0f, 0.0f);
    const KVector3 yAxisColor = base * 0.7f + KVector3(0.0f, 0.3f, 0.0f);
    const float extent = 400.0f;

    LineBatch* batch = LineBatch::getInstance();
    // Every step adds four lines, mirrored about both axes. Step 10 gives 41 values of n and so
    // 164 lines; at n = 0 the mirrored pairs coincide, which does not show because blending is
    // off.
    auto gridLines = [&](int step) {
        batch->begin(K_PRIMITIVE_LINES);
        for (int n = 0; n <= 400; n += step)
        {
            float f = (float)n;
            batch->addVertex(KVector3(-f, -extent, 0.0f));
            batch->addVertex(KVector3(-f, extent, 0.0f));
            batch->addVertex(KVector3(f, -extent, 0.0f));
            batch->addVertex(KVector3(f, extent, 0.0f));
            batch->addVertex(KVector3(-extent, -f, 0.0f));
            batch->addVertex(KVector3(extent, -f, 0.0f));
            batch->addVertex(KVector3(-extent, f, 0.0f));
            batch->addVertex(KVector3(extent, f, 0.0f));
        }
        batch->draw(render);
    };

    render->setColor3(fineColor);
    gridLines(10);

    // The major lines and the axes lie exactly on fine lines already drawn. With the depth test
    // off the later colour replaces the earlier one, so the order fine, major, axes has to stay.
    render->disableDepthTest();
    render->setColor3(majorColor);
    gridLines(100);

    render->setColor3(xAxisColor);
    batch->begin(K_PRIMITIVE_LINES);
    batch->addVertex(KVector3(-extent, 0.0f, 0.0f));
    batch->addVertex(KVector3(extent, 0.0f, 0.0f));
    batch->draw(render);

    render->setColor3(yAxisColor);
    batch->begin(K_PRIMITIVE_LINES);
    batch->addVertex(KVector3(0.0f, -extent, 0.0f));
    batch->addVertex(KVector3(0.0f, extent, 0.0f));
    batch->draw(render);
}

// The matrix carries a unit circle to its place and size. Any axis outside 0 to 2 is treated as Z.
void Editor::drawCircle(int axis, const KMatrix4x4& matrix, bool facingTest)
{
    KRenderingContext* render = KEngine::getInstance()->getRenderingContext();
    // Axis 0 sweeps Y about X; 1 sweeps X about Y; 2 sweeps X about Z.
    const KVector3 sweepAxis = AXES[axis < 0 || axis > 2 ? 2 : axis];
    const KVector3 startVector = axis == 0 ? AXES[1] : AXES[0];

    KVector3 gizmoPosition = matrix.getTranslationPart();
    KVector3 view = (gizmoPosition - m_camera.getTransformedPosition()).getNormalized();
    KVector3 direction = matrix.getRotatedVector3(sweepAxis).getNormalized();
    // A dot product of 0.98 or more means the axis is within about 11.5 degrees of the line of
    // sight. The circle is then seen almost face on and has no far half to hide, so it is drawn
    // without the depth test.
    if (facingTest && std::fabs(view.dotProduct(direction)) < 0.98f)
        render->enableDepthTest();
    else
        render->disableDepthTest();

    render->pushMatrix();
    // Issued before the matrix, so the shift towards the camera is 4 world units whatever the
    // gizmo's size. It brings the near half in front of the depth left by the sphere.
    render->translate(view * -4.0f);
    render->multMatrix(matrix);
    LineBatch* batch = LineBatch::getInstance();
    batch->begin(K_PRIMITIVE_LINE_STRIP);
    // 360 is included on purpose: a line strip does not close itself, so the 37th vertex repeats
    // the first.
    for (int a = 0; a <= 360; a += 10)
        batch->addVertex(startVector.getRotatedAxis((float)a, sweepAxis));
    batch->draw(render);
    render->popMatrix();
}

// Depends on m_selectionCenter being current and on a freshly cleared depth buffer; drawEditorView
// provides both just before the call.
void Editor::drawGizmo()
{
    KRenderingContext* render = KEngine::getInstance()->getRenderingContext();
    KVector3 cameraPosition = m_camera.getTransformedPosition();
    KVector3 gizmoPosition = getGizmoPosition();
    float gizmoSize = getGizmoSize();
    KMatrix4x4 gizmoMatrix = getGizmoMatrix(gizmoPosition, gizmoSize);
    KVector3 view = (gizmoPosition - cameraPosition).getNormalized();
    LineBatch* batch = LineBatch::getInstance();

    if (m_transformMode == TRANSFORM_ROTATE)
    {
        render->pushMatrix();
        render->multMatrix(gizmoMatrix);
        // The sphere fills only the depth buffer, hiding the far half of the circles.
        render->setColorMask(false, false, false, false);
        if (m_guiEntities[GUI_SPHERE])
            drawRawMesh(m_guiEntities[GUI_SPHERE]->getMesh());
        render->setColorMask(true, true, true, true);
        render->popMatrix();

        render->enableBlending();
        render->setBlendMode(K_BLEND_ALPHA);
        render->setColor4(KVector4(1.0f, 1.0f, 1.0f, 0.2f));
        // Builds the rotation that takes Z onto the viewing direction, so the faint white circle
        // always faces the camera. For a view along +X the cross product is +Y and the angle 90
        // degrees, which turns Z into X.
        KVector3 toCenter = (m_selectionCenter - cameraPosition).getNormalized();
        KVector3 rotationAxis = AXES[2].crossProduct(toCenter);
        // Rounding can push the dot product of two unit vectors slightly past 1, for which acos
        // returns NaN.
        float dot = clamp(AXES[2].dotProduct(toCenter), -1.0f, 1.0f);
        KMatrix4x4 viewMatrix;
        // Parallel vectors give a zero cross product and no axis to turn about. Looking along +Z
        // then needs no rotation, and looking along -Z takes a half turn about X.
        if (rotationAxis.getSquaredLength() > 0.0f)
            viewMatrix.setRotationAxis(std::acos(dot) * K_RAD_TO_DEG, rotationAxis);
        else if (dot < 0.0f)
            viewMatrix.setRotationAxis(180.0f, AXES[0]);
        viewMatrix.setTranslationPart(gizmoPosition);
        viewMatrix.scale(KVector3(gizmoSize));
        drawCircle(2, viewMatrix, false);

        const KVector3 colors[3] = {KVector3(1.0f, 0.0f, 0.0f), KVector3(0.0f, 1.0f, 0.0f),
                                    KVector3(0.0f, 0.0f, 1.0f)};
        for (int axis = 0; axis < 3; ++axis)
        {
            render->setColor3(colors[axis]);
            drawCircle(axis, gizmoMatrix, true);
        }
        return;
    }

    if (m_transformMode == TRANSFORM_TRANSLATE)
        drawPlaneHandles(gizmoMatrix);
    KOEntity* tip = m_guiEntities[m_transformMode == TRANSFORM_SCALE ? GUI_BOX : GUI_CONE];
    const GuiEntity axisEntities[3] = {GUI_X, GUI_Y, GUI_Z};
    const KVector3 colors[3] = {KVector3(1.0f, 0.0f, 0.0f), KVector3(0.0f, 1.0f, 0.0f), KVector3(0.0f, 0.0f, 1.0f)};
    for (int axis = 0; axis < 3; ++axis)
    {
        KVector3 direction = gizmoMatrix.getRotatedVector3(AXES[axis]).getNormalized();
        // An arrow pointing almost straight at or away from the viewer shrinks to a point on
        // screen, so it is left out, with the same 0.98 limit as in drawCircle.
        bool visible = std::fabs(view.dotProduct(direction)) < 0.98f;
        // Stored before the skip below, so the handle entity's flag also records that its axis is
        // hidden in this frame.
        if (KOEntity* entity = m_guiEntities[axisEntities[axis]])
            entity->setVisible(visible);
        if (!visible)
            continue;
        render->setColor3(colors[axis]);
        render->pushMatrix();
        render->multMatrix(gizmoMatrix);
        // Shaft and tip are laid out along Z. A turn of 90 degrees about Y takes Z to X, one of
        // -90 about X takes Z to Y, and the Z axis needs none.
        if (axis == 0)
            render->rotate(AXES[1], 90.0f);
        else if (axis == 1)
            render->rotate(AXES[0], -90.0f);
        // The shaft starts at 0.3 to leave the centre free and ends at 0.9, where the translation
        // below puts the tip.
        batch->begin(K_PRIMITIVE_LINES);
        batch->addVertex(KVector3(0.0f, 0.0f, 0.3f));
        batch->addVertex(KVector3(0.0f, 0.0f, 0.9f));
        batch->draw(render);
        render->translate(KVector3(0.0f, 0.0f, 0.9f));
        if (tip)
            drawRawMesh(tip->getMesh());
        render->popMatrix();
    }
}

// ---- The editor view ----

void Editor::drawEditorView(KScene* scene)
{
    // The order of the passes matters: grid, scene, editor shapes, bone crosses, selection boxes,
    // then the gizmo over a cleared depth buffer, and the selection rectangle last.
    KEngine* engine = KEngine::getInstance();
    KRenderingContext* render = engine->getRenderingContext();
    if (!scene || !render)
        return;
    LineBatch* batch = LineBatch::getInstance();
    // One look-up per drawn object: searching the selection list for each would make a frame
    // with everything selected quadratic.
    const std::unordered_set<const KObject3d*> selection(m_selection.begin(), m_selection.end());
    auto isSelected = [&selection](const KObject3d* object) { return selection.count(object) != 0; };

    render->enableDepthTest();
    render->clear(K_DEPTH_BUFFER);
    m_camera.enable();
    drawGrid();

    // Needed again because drawGrid returns with the depth test off.
    render->enableDepthTest();
    // Without a light of its own the scene is lit from the camera, for this frame only.
    KOLight* previewLight = nullptr;
    // The light is a real object of the scene while it lasts. Its radius is the far clipping
    // distance, so it reaches as deep as the camera sees.
    if (m_previewLight && scene->getLightsNumber() == 0)
    {
        previewLight = scene->addNewLight();
        previewLight->setPosition(m_camera.getTransformedPosition());
        previewLight->setRadius(m_camera.getClippingFar());
        previewLight->updateMatrix();
    }
    scene->draw(&m_camera);
    // Must come before the light loop below, which would otherwise draw an icon for the temporary
    // light, and before the next frame, which would find a light and add none at the new camera
    // position.
    if (previewLight)
        scene->deleteObject(previewLight);
    scene->drawObjectsBehaviors();
    // The editor's arrays are client memory drawn by the fixed pipeline.
    render->bindProgram(0);
    // With a buffer bound, OpenGL reads the pointers given by drawRawMesh as offsets into that
    // buffer instead of memory addresses.
    render->bindBuffer(K_VERTEX_BUFFER, 0);
    render->bindBuffer(K_INDEX_BUFFER, 0);

    render->disableLighting();
    render->disableTexture();
    render->enableBlending();
    render->setBlendMode(K_BLEND_ALPHA);

    const KMatrix4x4 facingMatrix = withoutTranslation(*m_camera.getMatrix());

    // Entities the renderer does not show, as wireframes.
    for (unsigned int i = 0; i < scene->getEntitiesNumber(); ++i)
    {
        KOEntity* entity = scene->getEntityByIndex(i);
        bool selected = isSelected(entity);
        // Inactive entities are drawn from a matrix refreshed here, so a change to their position
        // shows in this frame. Active and visible ones fall through to the continue, as the scene
        // pass is the one that draws them.
        if (!entity->isActive())
        {
            render->setColor3(selected ? SELECTED_COLOR : INACTIVE_COLOR);
            entity->updateMatrix();
        }
        else if (entity->isInvisible())
            render->setColor3(selected ? SELECTED_COLOR : ACTIVE_COLOR);
        else
            continue;
        // Switched on and off around each mesh, so the icons and boxes that follow do not inherit
        // the mode.
        setWireframe(true);
        if (KMesh* mesh = entity->getMesh())
        {
            render->pushMatrix();
            render->multMatrix(*entity->getMatrix());
            drawRawMesh(mesh);
            render->popMatrix();
        }
        setWireframe(false);
    }

    // Sounds: icons facing the viewer, sized to stay the same on screen.
    KOEntity* soundIcon = m_guiEntities[GUI_SOUND];
    for (unsigned int i = 0; i < scene->getSoundsNumber(); ++i)
    {
        KOSound* sound = scene->getSoundByIndex(i);
        if (!sound->isActive())
            sound->updateMatrix();
        KVector3 position = sound->getTransformedPosition();
        KMatrix4x4 iconMatrix;
        // The sound's own scale multiplies the screen-constant size, so a scale of 2 doubles the
        // icon.
        iconMatrix.setScale(sound->getScale() * getIconScale(position));
        iconMatrix.setTranslationPart(position);
        // One icon entity serves all the sounds and holds the matrix of the last one after the
        // loop. The drawing below uses the local matrix instead.
        if (soundIcon)
            soundIcon->setMatrix(iconMatrix);
        render->setColor3(iconColor(isSelected(sound), sound->isActive()));
        render->pushMatrix();
        render->multMatrix(iconMatrix);
        // Multiplied last, so it acts on the vertices first: the icon is turned to the viewer
        // about its own origin, then scaled and moved into place.
        render->multMatrix(facingMatrix);
        if (soundIcon)
            drawIconEdges(soundIcon->getMesh());
        render->popMatrix();
    }

    // Lights: icons, then the cone of a spot.
    KOEntity* lightIcon = m_guiEntities[GUI_LIGHT];
    for (unsigned int i = 0; i < scene->getLightsNumber(); ++i)
    {
        KOLight* light = scene->getLightByIndex(i);
        if (!light->isActive())
            light->updateMatrix();
        bool selected = isSelected(light);
        KVector3 position = light->getTransformedPosition();
        KMatrix4x4 iconMatrix;
        iconMatrix.setScale(light->getScale() * getIconScale(position));
        iconMatrix.setTranslationPart(position);
        if (lightIcon)
            lightIcon->setMatrix(iconMatrix);
        render->setColor3(iconColor(selected, light->isActive()));
        render->pushMatrix();
        render->multMatrix(iconMatrix);
        render->multMatrix(facingMatrix);
        if (lightIcon)
            drawIconEdges(lightIcon->getMesh());
        render->popMatrix();

        // An angle of 90 degrees or more counts as a light without a cone, so its icon is all that
        // is drawn.
        if (!light->isVisible() || light->getSpotAngle() >= 90.0f)
            continue;
        KVector3 color = iconColor(selected, light->isActive());
        render->setColor4(KVector4(color.x, color.y, color.z, 0.5f));
        // The shorter of ten icon sizes and a quarter of the radius: an icon scale of 2 and a
        // radius of 40 give min(20, 10) = 10.
        float length = std::fmin(getIconScale(position) * 10.0f, light->getRadius() * 0.25f);
        float angle = light->getSpotAngle();
        KMatrix4x4 rotation = rotationOf(*light->getMatrix());
        KVector3 forward = rotation.getRotatedVector3(KVector3(0.0f, 0.0f, -1.0f));
        KVector3 viewDirection = m_camera.getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
        // Finds the part of the viewing direction that is perpendicular to the beam, by dropping Z
        // in the light's space. Turning the beam both ways about it gives the cone's outline as
        // seen from the camera: for a light pointing down -Z viewed along +Y at 30 degrees, the
        // edges are (-0.5, 0, -0.87) and (0.5, 0, -0.87).
        KVector3 local = rotation.getInverseRotatedVector3(viewDirection);
        local.z = 0.0f;
        KVector3 across = rotation.getRotatedVector3(local);
        KVector3 edge1 = forward.getRotatedAxis(angle, across).getNormalized();
        KVector3 edge2 = forward.getRotatedAxis(-angle, across).getNormalized();
        batch->begin(K_PRIMITIVE_LINES);
        batch->addVertex(position);
        batch->addVertex(position + edge1 * length);
        batch->addVertex(position);
        batch->addVertex(position + edge2 * length);
        batch->draw(render);

        batch->begin(K_PRIMITIVE_LINE_LOOP);
        // Tilts the beam by the spot angle, then spins it about Z in 36 steps. The line loop
        // closes itself, so 360 is not repeated. The points lie at the same distance from the
        // light as the ends of the two edges, which therefore touch the rim.
        for (int a = 0; a < 360; a += 10)
        {
            KVector3 direction = KVector3(0.0f, 0.0f, -1.0f).getRotatedX(angle).getRotatedZ((float)a);
            direction = rotation.getRotatedVector3(direction).getNormalized();
            batch->addVertex(position + direction * length);
        }
        batch->draw(render);
    }

    // Cameras.
    KOEntity* cameraIcon = m_guiEntities[GUI_CAMERA];
    for (unsigned int i = 0; i < scene->getCamerasNumber(); ++i)
    {
        KOCamera* camera = scene->getCameraByIndex(i);
        if (!camera->isActive())
            camera->updateMatrix();
        float s = getIconScale(camera->getTransformedPosition());
        // Starts from the camera's full matrix and skips the facing matrix, so the icon shows
        // where that camera points.
        KMatrix4x4 iconMatrix = *camera->getMatrix();
        iconMatrix.scale(KVector3(s));
        if (cameraIcon)
            cameraIcon->setMatrix(iconMatrix);
        render->setColor3(iconColor(isSelected(camera), camera->isActive()));
        render->pushMatrix();
        render->multMatrix(iconMatrix);
        if (cameraIcon)
            drawIconEdges(cameraIcon->getMesh());
        render->popMatrix();
    }

    // Texts without a visible box get the "T" placeholder in their own font.
    KRenderer* renderer = engine->getRenderer();
    for (unsigned int i = 0; i < scene->getTextsNumber(); ++i)
    {
        KOText* text = scene->getTextByIndex(i);
        if (!text->isActive())
            text->updateMatrix();
        const KBox3d* box = text->getBoundingBox();
        // A box flat at zero in X and Y has no area to see or click. Inactive texts get the
        // placeholder whatever their box.
        bool emptyBox = box->min.x == 0.0f && box->min.y == 0.0f && box->max.x == 0.0f && box->max.y == 0.0f;
        if (!emptyBox && text->isActive())
            continue;
        render->pushMatrix();
        render->multMatrix(*text->getMatrix());
        render->enableTexture();
        // One placeholder object is shared by all texts, so the font has to be set again before
        // each draw.
        m_textIcon.setFontRef(text->getFontRef());
        if (renderer)
            renderer->drawText(&m_textIcon);
        // Puts back the state drawBox relies on: no program bound and no texture.
        render->bindProgram(0);
        render->disableTexture();
        if (isSelected(text))
        {
            render->setColor3(SELECTED_COLOR);
            drawBox(*m_textIcon.getBoundingBox());
        }
        render->popMatrix();
    }

    // Lets the crosses show through the mesh around them. Inactive and invisible entities are
    // skipped here, having been drawn as wireframes above.
    render->disableDepthTest();
    for (unsigned int i = 0; i < scene->getEntitiesNumber(); ++i)
    {
        KOEntity* entity = scene->getEntityByIndex(i);
        if (!entity->isActive() || entity->isInvisible() || !isSelected(entity))
            continue;
        render->setColor3(KVector3(0.75f, 0.75f, 0.75f));
        drawBoneCrosses(entity);
    }

    render->enableDepthTest();
    render->enableBlending();
    render->setBlendMode(K_BLEND_ALPHA);
    for (KObject3d* object : m_selection)
    {
        if (!object->isVisible())
            continue;
        // Stays null for lights, sounds and cameras, which show their selection through the icon
        // colour instead.
        const KBox3d* box = nullptr;
        if (object->getType() == K_OBJECT3D_ENTITY)
            box = static_cast<KOEntity*>(object)->getBoundingBox();
        else if (object->getType() == K_OBJECT3D_TEXT)
            box = static_cast<KOText*>(object)->getBoundingBox();
        if (!box)
            continue;
        render->setColor4(KVector4(1.0f, 1.0f, 0.0f, 0.2f));
        render->pushMatrix();
        // The boxes are in the object's local space, so its matrix places, turns and scales them.
        render->multMatrix(*object->getMatrix());
        drawBox(*box);
        render->popMatrix();
    }

    if (!m_selection.empty())
    {
        render->enableDepthTest();
        // Without this the scene's depth would hide the parts of the gizmo that lie behind
        // objects. The centre must then be recomputed before drawGizmo, which reads it for
        // position and size of view; with an empty selection it keeps its last value.
        render->clear(K_DEPTH_BUFFER);
        m_camera.enable();
        m_selectionCenter = computeSelectionCenter();
        drawGizmo();
    }
    drawSelectionRectangle();
}

// Works on the editor's own m_renderingContext, not the engine's, and does nothing while that is
// null.
void Editor::setWireframe(bool wireframe)
{
    if (m_renderingContext)
        m_renderingContext->setWireframe(wireframe);
}
