/*
 * Keeps the playing state of a mesh's animation and decides from a box whether the object is in
 * view. update() steps the frame before the base class update, so what runs there sees the new
 * frame. Starting an animation, stepping it and asking whether it is over all go through
 * getCurrentAnimRange, which looks the range up anew on each call, so a mesh that appears later is
 * picked up without being announced.
 */
#include "KOEntity.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "KAnimRange.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KPhysicsProperties.h"

KOEntity::KOEntity(KMeshRef* meshRef) : m_meshRef(meshRef)
{
    updateBoundingBoxFromMesh();
}

// The mesh reference is shared, but the physics properties are duplicated because each entity's
// destructor deletes its own.
KOEntity::KOEntity(const KOEntity& entity)
    : KObject3d(entity),
      m_meshRef(entity.m_meshRef),
      m_boundingBox(entity.m_boundingBox),
      m_invisible(entity.m_invisible),
      m_castShadow(entity.m_castShadow),
      m_animationId(entity.m_animationId),
      m_animationSpeed(entity.m_animationSpeed),
      m_currentFrame(entity.m_currentFrame),
      m_currentLoop(entity.m_currentLoop),
      m_animationOver(entity.m_animationOver),
      m_physicsProperties(entity.m_physicsProperties ? new KPhysicsProperties(*entity.m_physicsProperties)
                                                     : nullptr)
{
}

KOEntity::~KOEntity()
{
    delete m_physicsProperties;
}

void KOEntity::updateVisibility(KOCamera* camera)
{
    // Without a camera the last visibility result stands.
    if (!camera)
        return;
    KVector3 corners[8];
    m_boundingBox.getCorners(corners);
    for (KVector3& corner : corners)
        corner = m_matrix * corner;
    m_isVisible = camera->getFrustum()->isVolumePointsVisible(corners, 8);
}

void KOEntity::update()
{
    updateAnimation();
    KObject3d::update();
}

KMesh* KOEntity::getMesh() const
{
    return m_meshRef ? m_meshRef->getMesh() : nullptr;
}

void KOEntity::updateBoundingBoxFromMesh()
{
    if (KMesh* mesh = getMesh())
        m_boundingBox = *mesh->getBoundingBox();
}

KAnimRange* KOEntity::getCurrentAnimRange() const
{
    KMesh* mesh = getMesh();
    // changeAnimation stores ids without checking them against the mesh, so this test is what
    // keeps the indexing below in bounds.
    if (!mesh || m_animationId < 0 || (unsigned int)m_animationId >= mesh->getAnimsRangesNumber())
        return nullptr;
    KAnimRange* ranges = mesh->getAnimsRanges();
    return ranges ? &ranges[m_animationId] : nullptr;
}

void KOEntity::changeAnimation(int animationId)
{
    if (animationId < 0)
        return;
    if (animationId == m_animationId && !m_animationOver)
        return;
    m_animationId = animationId;
    m_currentLoop = 0;
    m_animationOver = false;
    if (KAnimRange* range = getCurrentAnimRange())
    {
        // A range may be stored with its end before its start; ordering the two leaves the sign of
        // the speed as the only thing that sets the direction.
        const int start = std::min(range->start, range->end);
        const int end = std::max(range->start, range->end);
        m_currentFrame = (float)(m_animationSpeed < 0.0f ? end : start);
    }
}

bool KOEntity::isAnimationOver() const
{
    KAnimRange* range = getCurrentAnimRange();
    if (!range)
        return true;
    if (range->loops < 0)
        return false;
    return m_animationOver;
}

void KOEntity::setCurrentFrame(float frame)
{
    m_currentFrame = frame;
    m_currentLoop = 0;
    m_animationOver = false;
}

void KOEntity::updateAnimation()
{
    KAnimRange* range = getCurrentAnimRange();
    if (!range)
        return;

    const double start = std::min(range->start, range->end);
    const double end = std::max(range->start, range->end);
    const double length = end - start;
    const bool forever = range->loops < 0;
    const int plays = forever ? 0 : std::max(range->loops, 1);

    // A frame outside the range (or not a number) restarts it, shown as it is for this step.
    double frame = m_currentFrame;
    if (!(frame >= start && frame <= end))
    {
        m_currentFrame = (float)(m_animationSpeed < 0.0f ? end : start);
        m_currentLoop = 0;
        m_animationOver = false;
        return;
    }
    if (m_animationOver || m_animationSpeed == 0.0f || !std::isfinite(m_animationSpeed))
        return;
    // A range of one frame has nothing to step through, and its zero length must not reach the
    // division below.
    if (length <= 0.0)
    {
        if (!forever)
            m_animationOver = true;
        return;
    }

    frame += m_animationSpeed;
    const bool forward = m_animationSpeed > 0.0f;
    // Distance from the side where the play began, so both directions share the arithmetic below.
    const double passed = forward ? frame - start : end - frame;
    if (passed < length)
    {
        m_currentFrame = (float)frame;
        return;
    }

    // Crossed the end of the play (the start when playing backwards) once or more.
    const double wraps = std::floor(passed / length);
    // With range 0..10, 3 plays, 1 completed and frame 8, speed 15 gives passed 23 and wraps 2,
    // which uses up the 2 plays left: it stops on 10. Speed 5 gives passed 13 and wraps 1, so it
    // goes on at frame 3.
    if (!forever && wraps >= (double)(plays - m_currentLoop))
    {
        m_currentLoop = plays;
        m_animationOver = true;
        m_currentFrame = (float)(forward ? end : start);
        return;
    }
    // The sum is made in double and capped, so a range that repeats for ever cannot overflow the
    // counter.
    m_currentLoop = (int)std::min((double)INT_MAX, m_currentLoop + wraps);
    const double inside = std::fmod(passed, length);
    m_currentFrame = (float)(forward ? start + inside : end - inside);
}

KPhysicsProperties* KOEntity::createPhysicsProperties()
{
    if (!m_physicsProperties)
        m_physicsProperties = new KPhysicsProperties();
    return m_physicsProperties;
}

void KOEntity::deletePhysicsProperties()
{
    delete m_physicsProperties;
    // Cleared so that the destructor does not delete it again and createPhysicsProperties can make
    // a new one.
    m_physicsProperties = nullptr;
}
