// KOEntity: a scene object that shows a mesh. It refers to a shared mesh reference (owned by the
// level's mesh manager; the entity only points at it, and a null reference or a reference whose
// file failed to load is a normal state), keeps its own bounding box in local space (the
// renderers refresh it from the posed mesh), display flags, the playing state of the mesh's
// animation ranges, and optional physics properties (owned).
//
// Animation. The mesh's animation ranges (KAnimRange: start frame, end frame, loops) are chosen
// by index with changeAnimation. Each update() moves the current frame by the animation speed
// (frames per update; 1 by default, negative plays backwards, 0 holds):
// - loops < 0: the range repeats for ever; crossing the end (or, backwards, the start) wraps
//   the frame around by the range length end - start, so frame end shows as start;
// - loops >= 0: the range plays max(loops, 1) times; the last play stops on the end frame (the
//   start frame backwards) and isAnimationOver() becomes true.
// A frame outside the current range (a mesh loaded after the entity was told its animation, a
// frame set by a script) restarts the range. An entity without a mesh or without that range
// does not animate, and its animation counts as over.
#pragma once

#include "KBox3d.h"
#include "KObject3d.h"

class KAnimRange;
class KMesh;
class KMeshRef;
class KPhysicsProperties;

class KOEntity : public KObject3d
{
public:
    // meshRef may be null. The bounding box starts as the mesh's box when the mesh exists.
    explicit KOEntity(KMeshRef* meshRef);
    // Copies the object part (see KObject3d), the mesh reference, box, flags, animation state
    // and physics properties (the copy gets no physics-context ids).
    KOEntity(const KOEntity& entity);
    ~KOEntity() override;

    // Visible when the box corners, in world space, are not all outside one frustum plane.
    void updateVisibility(KOCamera* camera) override;
    int getType() override { return K_OBJECT3D_ENTITY; }
    // Advances the animation, then runs the behaviours.
    void update() override;

    // The mesh reference may be null; changing it does not change the box (see
    // updateBoundingBoxFromMesh).
    void setMeshRef(KMeshRef* meshRef) { m_meshRef = meshRef; }
    KMeshRef* getMeshRef() const { return m_meshRef; }
    // Null without a reference or when the reference holds no mesh.
    KMesh* getMesh() const;
    // Copies the mesh's box into the entity's box; nothing without a mesh.
    void updateBoundingBoxFromMesh();

    // Local-space box; writable (renderers and the level reader set it).
    KBox3d* getBoundingBox() { return &m_boundingBox; }
    const KBox3d* getBoundingBox() const { return &m_boundingBox; }

    void setInvisible(bool invisible) { m_invisible = invisible; }
    bool isInvisible() const { return m_invisible; }
    // Shadow casting; on by default.
    void enableShadow(bool castShadow) { m_castShadow = castShadow; }
    bool hasShadow() const { return m_castShadow; }

    // Animation (see above). changeAnimation stores any id >= 0, even one the mesh does not
    // have (yet); a negative id is ignored. Asking for the current animation again does not
    // restart it unless it is over.
    void changeAnimation(int animationId);
    int getAnimationId() const { return m_animationId; }
    // Null without a mesh or when the mesh has no range of that index.
    KAnimRange* getCurrentAnimRange() const;
    bool isAnimationOver() const;
    void setAnimationSpeed(float speed) { m_animationSpeed = speed; }
    float getAnimationSpeed() const { return m_animationSpeed; }
    // Sets the frame as it is (a frame outside the range restarts it at the next update) and
    // starts the range's plays afresh.
    void setCurrentFrame(float frame);
    float getCurrentFrame() const { return m_currentFrame; }
    // One animation step (done by update).
    void updateAnimation();

    // Creates the properties with their defaults when there are none; returns them in both
    // cases.
    KPhysicsProperties* createPhysicsProperties();
    // Frees them; their physics-context objects must have been deleted by the caller.
    void deletePhysicsProperties();
    // Null when the entity takes no part in physics.
    KPhysicsProperties* getPhysicsProperties() const { return m_physicsProperties; }

private:
    KMeshRef* m_meshRef;
    KBox3d m_boundingBox;
    bool m_invisible = false;
    bool m_castShadow = true;

    int m_animationId = 0;
    float m_animationSpeed = 1.0f;
    float m_currentFrame = 0.0f;
    int m_currentLoop = 0;      // plays of the current range completed
    bool m_animationOver = false;

    KPhysicsProperties* m_physicsProperties = nullptr;
};
