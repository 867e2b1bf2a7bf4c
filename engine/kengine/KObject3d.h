// KObject3d: base of every scene object (entity, camera, light, sound, text) and of mesh bones.
// It holds a name, a local transform (position, rotation quaternion, scale), the world matrix
// computed from it and the parent chain, the parent/children links, the active and visible flags
// and the object's behaviours.
//
// Ownership: the object owns its behaviours (freed with destroy() when the object dies or a
// behaviour is deleted). Parent and children are links only: the scene (or the armature, for
// bones) owns the objects. A dying object unlinks itself from its parent and unlinks its
// children, which become roots.
//
// Transforms: local matrix = T(position) × R(rotation) × S(scale); world matrix = parent's world
// matrix × local matrix. updateMatrix uses the parent's world matrix as it is, so parents must be
// updated before their children (the scene updates its objects in that order). Euler angles are
// degrees with the convention of KMatrix4x4.h / KQuaternion.h: R = Rz(z) · Ry(y) · Rx(x).
#pragma once

#include <string>
#include <vector>

#include "KMatrix4x4.h"
#include "KQuaternion.h"
#include "KString.h"
#include "KVector3.h"

class KBehavior;
class KOCamera;

// Codes returned by getType.
enum K_OBJECT3D_TYPE : int
{
    K_OBJECT3D = 0,
    K_OBJECT3D_BONE = 1,
    K_OBJECT3D_CAMERA = 2,
    K_OBJECT3D_LIGHT = 3,
    K_OBJECT3D_ENTITY = 4,
    K_OBJECT3D_SOUND = 5,
    K_OBJECT3D_TEXT = 6
};

class KObject3d
{
public:
    KObject3d();
    // Copies name, transform, world matrix, flags and behaviours (each through getCopy for the
    // new object; unresolved behaviour texts too) and links the copy to the same parent, so it
    // lies exactly where the original lies. Children are not copied. getCopy receives the copy
    // while it is still being built: a behaviour may keep the pointer but not call its virtuals.
    KObject3d(const KObject3d& object);
    KObject3d& operator=(const KObject3d&) = delete;

    // Virtual operations, in this order: destructor, setActive, updateVisibility, getType, update.
    virtual ~KObject3d();
    virtual void setActive(bool active) { m_isActive = active; }
    // Sets the visible flag from the camera's frustum (built by KFrustum::makeVolume). The base
    // object has no extent and leaves the flag as it is.
    virtual void updateVisibility(KOCamera* camera) {}
    virtual int getType() { return K_OBJECT3D; }
    // Per-frame game step; the base runs the object's behaviours in order.
    virtual void update();

    // Name; never null ("" when unnamed).
    void setName(const char* name) { m_name.set(name); }
    const char* getName() const { return m_name.getSafeString(); }

    bool isActive() const { return m_isActive; }
    void setVisible(bool visible) { m_isVisible = visible; }
    bool isVisible() const { return m_isVisible; }

    // Local transform. The world matrix changes only with updateMatrix.
    void setPosition(const KVector3& position) { m_position = position; }
    void setRotation(const KQuaternion& rotation) { m_rotation = rotation; }
    // Degrees, about X then Y then Z (see above).
    void setEulerRotation(const KVector3& angles) { m_rotation.setFromAngles(angles); }
    void setAxisAngleRotation(const KVector3& axis, float angle);
    // Adds angle degrees about axis expressed in the object's own (local) frame:
    // rotation = rotation × R(axis, angle). A zero axis changes nothing.
    void addAxisAngleRotation(const KVector3& axis, float angle);
    void setScale(const KVector3& scale) { m_scale = scale; }

    const KVector3& getPosition() const { return m_position; }
    const KQuaternion& getRotation() const { return m_rotation; }
    KVector3 getEulerRotation() const { return m_rotation.getEulerAngles(); }
    const KVector3& getScale() const { return m_scale; }

    // World matrix as last computed by updateMatrix (identity at creation).
    KMatrix4x4* getMatrix() { return &m_matrix; }
    const KMatrix4x4* getMatrix() const { return &m_matrix; }
    // Replaces the world matrix (for objects placed by a matrix, such as a renderer's shadow
    // camera); the local transform is not changed and the next updateMatrix overwrites it.
    void setMatrix(const KMatrix4x4& matrix) { m_matrix = matrix; }
    // T(position) × R(rotation) × S(scale).
    KMatrix4x4 computeLocalMatrix() const;
    // World matrix = parent's current world matrix × local matrix (local alone without parent).
    void updateMatrix();

    // World position: the translation of the world matrix.
    KVector3 getTransformedPosition() const { return m_matrix.getTranslationPart(); }
    // Euler angles of the world matrix's rotation (scale divided out).
    KVector3 getTransformedRotation() const { return m_matrix.getEulerAngles(); }
    KVector3 getTransformedScale() const { return m_matrix.getScale(); }
    // A point of the object's local space carried into world space (world matrix × point).
    KVector3 getTransformedVector(const KVector3& point) const { return m_matrix * point; }
    // A world point carried into the object's local space (inverse world matrix × point).
    KVector3 getInversePosition(const KVector3& point) const;
    // The 3×3 part of the world matrix (rotation and scale) applied to a direction.
    KVector3 getRotatedVector(const KVector3& vector) const { return m_matrix.getRotatedVector3(vector); }
    // The exact inverse of getRotatedVector (inverse 3×3 part); a singular matrix gives vector.
    KVector3 getInverseRotatedVector(const KVector3& vector) const;
    // The world rotation alone (scale removed) applied to a direction: lengths are kept.
    KVector3 getUniformRotatedVector(const KVector3& vector) const;

    // Links this object under parent. Refuses (returns false, links unchanged) a null parent,
    // the object itself, and any descendant of the object, since a cycle would never end a walk
    // of the tree. Linking to the current parent succeeds without change; another parent first
    // unlinks the object. The local transform is kept as it is (callers that want to keep the
    // world placement recompute it from the matrices).
    bool linkTo(KObject3d* parent);
    // Removes the link to the parent; nothing when there is none.
    void unLink();
    // Null when the object is a root.
    KObject3d* getParent() const { return m_parent; }
    // True when object is this object's parent, grand-parent, ...
    bool hasAncestor(const KObject3d* object) const;
    unsigned int getChildsNumber() const { return (unsigned int)m_childs.size(); }
    // Null when out of range.
    KObject3d* getChild(unsigned int id) const;

    // Behaviours, updated in this order. addBehavior takes ownership (null is ignored).
    void addBehavior(KBehavior* behavior);
    unsigned int getBehaviorsNumber() const { return (unsigned int)m_behaviors.size(); }
    // Null when out of range.
    KBehavior* getBehavior(unsigned int id) const;
    // Destroys the behaviour at that index; nothing when out of range.
    void deleteBehavior(unsigned int id);
    // Swaps two behaviours; nothing when either index is out of range.
    void invertBehavior(unsigned int idA, unsigned int idB);
    // Destroys the behaviour at that index and puts behavior (owned from now on) in its place;
    // false (behavior not taken) when the index is out of range or behavior is null.
    bool changeBehavior(unsigned int id, KBehavior* behavior);
    // Destroys every behaviour.
    void deleteBehaviors();
    // Behaviour draw hooks, in order (KScene::drawObjectsBehaviors calls it).
    void drawBehaviors();
    // Runs every behaviour's update, in order.
    void updateBehaviors();

    // A function every dying object calls from its destructor, before anything is freed, so that
    // holders of object handles (the script context) forget it. One at most; null removes it.
    typedef void (*DeleteHook)(KObject3d* object);
    static void setDeleteHook(DeleteHook hook);
    static DeleteHook getDeleteHook();

    // Behaviours of an unknown type found in a file, kept verbatim so that writers can put them
    // back; the engine never interprets them. Each remembers its place: the number of (known)
    // behaviours the object had when it was added, so a reader adding both in file order lets a
    // writer put it back before the behaviour that followed it.
    void addUnresolvedBehavior(const std::string& text)
    {
        m_unresolvedBehaviors.push_back({text, (unsigned int)m_behaviors.size()});
    }
    unsigned int getUnresolvedBehaviorsNumber() const { return (unsigned int)m_unresolvedBehaviors.size(); }
    // Null when out of range.
    const char* getUnresolvedBehavior(unsigned int id) const;
    // The place given above; 0 when out of range.
    unsigned int getUnresolvedBehaviorPlace(unsigned int id) const;
    void clearUnresolvedBehaviors() { m_unresolvedBehaviors.clear(); }

    // Scratch value for linear walks of a hierarchy (the scene's matrix pass, the editor's tree
    // and depth walks): the walker sets it on the objects it visits and reads it back in the same
    // walk; it means nothing between walks.
    unsigned int getWalkMark() const { return m_walkMark; }
    void setWalkMark(unsigned int mark) { m_walkMark = mark; }

protected:
    KString m_name;
    bool m_isActive = true;
    bool m_isVisible = true;

    KVector3 m_position;
    KQuaternion m_rotation;
    KVector3 m_scale = KVector3(1.0f, 1.0f, 1.0f);
    KMatrix4x4 m_matrix;

private:
    void removeChild(KObject3d* child);

    KObject3d* m_parent = nullptr;
    std::vector<KObject3d*> m_childs;
    std::vector<KBehavior*> m_behaviors;
    struct UnresolvedBehavior
    {
        std::string text;
        unsigned int place;
    };
    std::vector<UnresolvedBehavior> m_unresolvedBehaviors;
    unsigned int m_walkMark = 0;
};
