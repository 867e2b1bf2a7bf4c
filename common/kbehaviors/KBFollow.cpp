/*
 * Eases an object towards a destination that may move. Each update finds the target by name again,
 * so no pointer to it is kept between frames, then applies a fraction of the remaining distance as
 * a position change or a physics force.
 */
#include "KBFollow.h"

#include "KEngine.h"
#include "KGame.h"
#include "KLevel.h"
#include "KOEntity.h"
#include "KPhysicsContext.h"
#include "KPhysicsProperties.h"
#include "KScene.h"

KBFollow::KBFollow(KObject3d* owner) : KBehavior(owner)
{
}

KBehavior* KBFollow::getCopy(KObject3d* owner)
{
    KBFollow* copy = new KBFollow(owner);
    copy->m_target = m_target;
    copy->m_delay = m_delay;
    copy->m_offset = m_offset;
    copy->m_local = m_local;
    return copy;
}

KVariable KBFollow::getVariable(unsigned int id)
{
    switch (id)
    {
    case 0:
        return KVariable("target", &m_target, K_VARIABLE_STRING);
    case 1:
        return KVariable("delay", &m_delay, K_VARIABLE_FLOAT);
    case 2:
        return KVariable("offset", &m_offset, K_VARIABLE_VEC3);
    case 3:
        return KVariable("local", &m_local, K_VARIABLE_BOOL);
    default:
        return KVariable();
    }
}

void KBFollow::update()
{
    KEngine* engine = KEngine::getInstance();
    KObject3d* owner = getOwner();
    KLevel* level = engine->getLevel();
    KScene* scene = level ? level->getCurrentScene() : nullptr;
    if (!owner || !scene || m_target == "none")
        return;
    KObject3d* target = scene->getObjectByName(m_target.getSafeString());
    if (!target)
        return;

    KVector3 offset = m_offset;
    if (m_local)
        offset = target->getMatrix()->getRotatedVector3(offset);
    // Below 1 the step would overshoot, and 0 would divide by zero.
    float delay = m_delay < 1.0f ? 1.0f : m_delay;

    KVector3 position = owner->getPosition();
    KVector3 destination = target->getTransformedPosition() + offset;
    // At delay 10, a distance of 100 gives steps of 10, 9, 8.1: the owner slows as it nears.
    KVector3 step = (destination - position) / delay;

    if (owner->getType() == K_OBJECT3D_ENTITY)
    {
        KPhysicsProperties* properties = ((KOEntity*)owner)->getPhysicsProperties();
        if (properties && !properties->isGhost())
        {
            KGame* game = engine->getGame();
            KPhysicsContext* physics = engine->getPhysicsContext();
            // Multiplying by mass makes the acceleration equal step whatever the mass.
            if (game && game->isRunning() && physics)
                physics->addObjectCentralForce(properties->getCollisionObjectId(), step * properties->getMass());
            // Returns even when no force was applied, so a stopped game does not move the physics
            // entity directly.
            return;
        }
    }

    owner->setPosition(position + step);
    owner->updateMatrix();
}
