/*
 * Implements the transforms, parent links and behaviour list of a scene object. Setters touch only
 * the local position, rotation and scale; updateMatrix combines these with the parent's stored
 * world matrix, and the inverse and direction helpers read that stored result, so they show old
 * values until it runs. linkTo and unLink keep both ends of a link in step: m_parent here and one
 * entry in the parent's m_childs. Behaviours are held as raw pointers and released through
 * destroy().
 */
#include "KObject3d.h"

#include <algorithm>
#include <iterator>

#include "KBehavior.h"

KObject3d::KObject3d() = default;

KObject3d::KObject3d(const KObject3d& object)
    : m_name(object.m_name),
      m_isActive(object.m_isActive),
      m_isVisible(object.m_isVisible),
      m_position(object.m_position),
      m_rotation(object.m_rotation),
      m_scale(object.m_scale),
      m_matrix(object.m_matrix),
      m_unresolvedBehaviors(object.m_unresolvedBehaviors)
{
    m_behaviors.reserve(object.m_behaviors.size());
    for (KBehavior* behavior : object.m_behaviors)
    {
        KBehavior* copy = behavior->getCopy(this);
        if (copy)
            m_behaviors.push_back(copy);
    }
    // m_parent is still null here, so linkTo runs in full and adds the copy to the parent's child
    // list; copying the pointer alone would leave the parent unaware of it.
    if (object.m_parent)
        linkTo(object.m_parent);
}

namespace {
KObject3d::DeleteHook s_deleteHook = nullptr;
}

void KObject3d::setDeleteHook(DeleteHook hook)
{
    s_deleteHook = hook;
}

KObject3d::DeleteHook KObject3d::getDeleteHook()
{
    return s_deleteHook;
}

// The hook runs first, while behaviours and links are still in place. Derived parts are already
// gone by then, so a virtual call made from the hook reaches the KObject3d version.
KObject3d::~KObject3d()
{
    if (s_deleteHook)
        s_deleteHook(this);
    deleteBehaviors();
    unLink();
    // Clears each pointer directly: calling unLink on a child would erase from m_childs while this
    // loop walks it.
    for (KObject3d* child : m_childs)
        child->m_parent = nullptr;
    m_childs.clear();
}

void KObject3d::update()
{
    updateBehaviors();
}

void KObject3d::setAxisAngleRotation(const KVector3& axis, float angle)
{
    m_rotation.setFromAxisAngle(angle, axis);
}

void KObject3d::addAxisAngleRotation(const KVector3& axis, float angle)
{
    if (axis.getSquaredLength() == 0.0f)
        return;
    KQuaternion turn;
    turn.setFromAxisAngle(angle, axis);
    // Multiplying on the right makes the turn local to the object; normalizing afterwards stops
    // rounding errors from building up over many small turns.
    m_rotation = m_rotation * turn;
    m_rotation.normalize();
}

KMatrix4x4 KObject3d::computeLocalMatrix() const
{
    KMatrix4x4 matrix = m_rotation.getMatrix();
    // Scale the rotation's columns, then place the translation: T × R × S.
    for (int column = 0; column < 3; column++)
    {
        // Entries are stored column by column, at column * 4 + row. With scale (2, 3, 4), column 1
        // multiplies entries 4, 5 and 6 by 3.
        const float s = column == 0 ? m_scale.x : (column == 1 ? m_scale.y : m_scale.z);
        for (int row = 0; row < 3; row++)
            matrix.entries[column * 4 + row] *= s;
    }
    matrix.entries[12] = m_position.x;
    matrix.entries[13] = m_position.y;
    matrix.entries[14] = m_position.z;
    return matrix;
}

void KObject3d::updateMatrix()
{
    if (m_parent)
        m_matrix = m_parent->m_matrix * computeLocalMatrix();
    else
        m_matrix = computeLocalMatrix();
}

KVector3 KObject3d::getInversePosition(const KVector3& point) const
{
    return m_matrix.getInverse() * point;
}

KVector3 KObject3d::getInverseRotatedVector(const KVector3& vector) const
{
    KMatrix4x4 rotation = m_matrix;
    rotation.entries[12] = rotation.entries[13] = rotation.entries[14] = 0.0f;
    // A scale of 0 on one axis, for example, flattens the matrix and leaves no inverse to apply.
    if (rotation.getDeterminant() == 0.0f)
        return vector;
    return rotation.getInverse().getRotatedVector3(vector);
}

KVector3 KObject3d::getUniformRotatedVector(const KVector3& vector) const
{
    // The three columns of the 3×3 part, each brought to unit length.
    KVector3 columns[3];
    for (int column = 0; column < 3; column++)
    {
        // Unit columns drop the scale: under a pure scale of (2, 2, 2), the vector (1, 0, 0) stays
        // (1, 0, 0), where getRotatedVector gives (2, 0, 0).
        columns[column] = KVector3(m_matrix.entries[column * 4], m_matrix.entries[column * 4 + 1],
                                   m_matrix.entries[column * 4 + 2]);
        columns[column].normalize();
    }
    return columns[0] * vector.x + columns[1] * vector.y + columns[2] * vector.z;
}

// The walk starts at the parent, so an object is not its own ancestor; linkTo tests that case
// separately.
bool KObject3d::hasAncestor(const KObject3d* object) const
{
    for (const KObject3d* parent = m_parent; parent; parent = parent->m_parent)
    {
        if (parent == object)
            return true;
    }
    return false;
}

bool KObject3d::linkTo(KObject3d* parent)
{
    // Without children this object cannot be an ancestor of parent: the walk up parent's chain
    // (as long as the chain) is needed only when a cycle is possible.
    if (!parent || parent == this || (!m_childs.empty() && parent->hasAncestor(this)))
        return false;
    // Returning before unLink keeps the object's index among its siblings; relinking would move it
    // to the end.
    if (parent == m_parent)
        return true;
    unLink();
    m_parent = parent;
    parent->m_childs.push_back(this);
    return true;
}

void KObject3d::unLink()
{
    if (!m_parent)
        return;
    m_parent->removeChild(this);
    m_parent = nullptr;
}

void KObject3d::removeChild(KObject3d* child)
{
    // From the back: children unlinked last-first (a parent being deleted) cost no shifting.
    auto it = std::find(m_childs.rbegin(), m_childs.rend(), child);
    // A reverse iterator's base() points one element past its target, hence the extra step. With
    // children A, B, C and B found, it.base() is C and next(it).base() is B.
    if (it != m_childs.rend())
        m_childs.erase(std::next(it).base());
}

KObject3d* KObject3d::getChild(unsigned int id) const
{
    return id < m_childs.size() ? m_childs[id] : nullptr;
}

void KObject3d::addBehavior(KBehavior* behavior)
{
    if (behavior)
        m_behaviors.push_back(behavior);
}

KBehavior* KObject3d::getBehavior(unsigned int id) const
{
    return id < m_behaviors.size() ? m_behaviors[id] : nullptr;
}

void KObject3d::deleteBehavior(unsigned int id)
{
    if (id >= m_behaviors.size())
        return;
    KBehavior* behavior = m_behaviors[id];
    // Removed from the list before destroy(), so the list holds no dying pointer; later behaviours
    // move down by one index.
    m_behaviors.erase(m_behaviors.begin() + id);
    behavior->destroy();
}

void KObject3d::invertBehavior(unsigned int idA, unsigned int idB)
{
    if (idA >= m_behaviors.size() || idB >= m_behaviors.size())
        return;
    std::swap(m_behaviors[idA], m_behaviors[idB]);
}

bool KObject3d::changeBehavior(unsigned int id, KBehavior* behavior)
{
    if (id >= m_behaviors.size() || !behavior)
        return false;
    KBehavior* old = m_behaviors[id];
    m_behaviors[id] = behavior;
    // Putting a behaviour back in its own slot must not destroy it, or the slot would point to
    // freed memory.
    if (old != behavior)
        old->destroy();
    return true;
}

void KObject3d::deleteBehaviors()
{
    // Taken out of the list first, so a behaviour's destructor never sees itself listed.
    std::vector<KBehavior*> behaviors;
    behaviors.swap(m_behaviors);
    for (KBehavior* behavior : behaviors)
        behavior->destroy();
}

void KObject3d::drawBehaviors()
{
    for (size_t i = 0; i < m_behaviors.size(); i++)
        m_behaviors[i]->draw();
}

// size() is read again on each pass, so a behaviour appended during the loop also runs in this
// same call.
void KObject3d::updateBehaviors()
{
    // By index: a behaviour's update may add behaviours to its owner.
    for (size_t i = 0; i < m_behaviors.size(); i++)
        m_behaviors[i]->update();
}

const char* KObject3d::getUnresolvedBehavior(unsigned int id) const
{
    return id < m_unresolvedBehaviors.size() ? m_unresolvedBehaviors[id].text.c_str() : nullptr;
}

unsigned int KObject3d::getUnresolvedBehaviorPlace(unsigned int id) const
{
    // 0 is also a valid place, so compare id with the count to tell the two apart.
    return id < m_unresolvedBehaviors.size() ? m_unresolvedBehaviors[id].place : 0;
}
