// KRendererTools: the steps both scene renderers share: fog set-up from a camera, the depth key
// that orders transparent and opaque lists, the scene's visibility update and the frustum test
// of a moved box, posing an entity's mesh for its current frame, the growable skinning buffers,
// the choice of a pass's displays, the checks that keep draw calls inside a submesh's arrays,
// and the layout and drawing of a text's glyphs.
// Nothing here keeps pointers; the rendering context is the engine's.
#pragma once

#include "KVector2.h"
#include "KVector3.h"

class KBox3d;
class KFrustum;
class KMatrix4x4;
class KOCamera;
class KOText;
class KScene;
class KOEntity;
class KMesh;
class KSubMesh;
class KDisplay;
class KRenderingContext;

// Linear fog from the camera: starts 0.9999 of the far distance away (or fog distance before the
// far plane when fog is on and that is nearer), ends at the far plane, in the clear colour.
void setUpFog(KRenderingContext* context, KOCamera* camera);

// Sorting key of a world point: squared distance to the camera, or for an orthographic camera
// the squared distance along its view axis. Larger keys are farther.
float getDepthKey(KOCamera* camera, const KVector3& point);

// Rebuilds the camera's frustum and updates the visibility of the scene's active objects from it.
void updateSceneVisibility(KScene* scene, KOCamera* camera);

// True when the box, moved by matrix into world space, can be seen through the frustum.
bool isBoxInFrustum(const KFrustum* frustum, const KBox3d& box, const KMatrix4x4& matrix);

// Advances the mesh's armature (or only links the bones when there is no armature animation),
// textures and materials animations to the entity's current frame.
void animateEntityMesh(KOEntity* entity, KMesh* mesh);

// True when the display's range lies inside the submesh's index array (or, without indices,
// inside its vertex array): drawing it reads nothing past the arrays.
bool isDisplayInRange(const KSubMesh* subMesh, const KDisplay* display);

// True when the text has something to draw: a non-empty string, a font of non-zero size and its
// lines laid out (line offsets computed).
bool hasTextToDraw(KOText* text);

// Lays out and draws the glyphs of a text that hasTextToDraw accepts, one four-vertex triangle
// strip each. positions and texCoords (four elements each) are the arrays the caller has bound as
// vertex and texture coordinate sources, with the font's texture bound; they are rewritten for
// every glyph. A newline starts the next line one text size down, a tab moves to the next multiple
// of twice the text size.
void drawTextGlyphs(KRenderingContext* context, KOText* text, KVector2* positions, KVector2* texCoords);

// True when the display is drawn by the transparent pass (transparent true) or the opaque pass:
// it is visible and has a material whose blending is on for the transparent pass, off for the
// opaque one.
bool isDisplayInPass(const KDisplay* display, bool transparent);

// A growable array of KVector3: get(n) returns null for 0; it reallocates to exactly n elements
// when n exceeds the capacity and never shrinks.
class KVector3Buffer
{
public:
    KVector3Buffer() = default;
    ~KVector3Buffer() { delete[] m_data; }
    KVector3Buffer(const KVector3Buffer&) = delete;
    KVector3Buffer& operator=(const KVector3Buffer&) = delete;

    KVector3* get(unsigned int size)
    {
        if (size == 0)
            return nullptr;
        if (size > m_capacity)
        {
            delete[] m_data;
            m_data = new KVector3[size];
            m_capacity = size;
        }
        return m_data;
    }
    unsigned int getCapacity() const { return m_capacity; }

private:
    unsigned int m_capacity = 0;
    KVector3* m_data = nullptr;
};
