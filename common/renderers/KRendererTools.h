// KRendererTools: the steps both scene renderers share: fog set-up from a camera, the depth key
// that orders transparent and opaque lists, posing an entity's mesh for its current frame, the
// growable skinning buffers and the checks that keep draw calls inside a submesh's arrays.
// Nothing here keeps pointers; the rendering context is the engine's.
#pragma once

#include "KVector3.h"

class KOCamera;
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

// Advances the mesh's armature (or only links the bones when there is no armature animation),
// textures and materials animations to the entity's current frame.
void animateEntityMesh(KOEntity* entity, KMesh* mesh);

// True when the display's range lies inside the submesh's index array (or, without indices,
// inside its vertex array): drawing it reads nothing past the arrays.
bool isDisplayInRange(const KSubMesh* subMesh, const KDisplay* display);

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
