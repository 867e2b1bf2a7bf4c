// KBFollow and KBLookAt against objects of a real scene.
#include "BehaviorWorld.h"

#include <gtest/gtest.h>

#include <cmath>

#include "KBFollow.h"
#include "KBLookAt.h"
#include "KBLua.h"
#include "KBehaviorManager.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KPhysicsProperties.h"

namespace {

// The tolerance applies to each axis separately, not to the length of the difference, so a failure
// shows which component is off.
void expectNear(const KVector3& actual, const KVector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The behaviours find this object by its name "Target". The matrix is updated here so that its
// transformed position is right before a behaviour first reads it. The entity is created through
// the scene, so callers do not delete it.
KObject3d* addTarget(KScene* scene, const KVector3& position)
{
    KOEntity* target = scene->addNewEntity(nullptr);
    target->setName("Target");
    target->setPosition(position);
    target->updateMatrix();
    return target;
}

} // namespace

TEST(Behaviors, CreatorsAsTheManagerTakesThem)
{
    KBehaviorManager manager;
    manager.addBehavior("LookAt", 0, KBLookAt::getNew);
    manager.addBehavior("Follow", 0, KBFollow::getNew);
    manager.addBehavior("LuaScript", 0, KBLua::getNew);
    KOCamera owner;
    for (unsigned int i = 0; i < manager.getBehaviorsNumber(); i++)
    {
        KBehavior* behavior = manager.getBehaviorByIndex(i)->getNewBehavior(&owner);
        ASSERT_NE(behavior, nullptr);
        // The name a behaviour reports must equal the one it was registered under.
        EXPECT_STREQ(behavior->getName(), manager.getBehaviorByIndex(i)->getName());
        EXPECT_EQ(behavior->getOwner(), &owner);
        // One past the last variable gives the empty descriptor.
        KVariable empty = behavior->getVariable(behavior->getVariablesNumber());
        EXPECT_EQ(empty.getType(), K_VARIABLE_NULL);
        EXPECT_STREQ(empty.getName(), "NULL");
        EXPECT_EQ(empty.getPointer(), nullptr);
        // The behaviour was never added to the owner, so the test has to release it itself.
        behavior->destroy();
    }
}

TEST(Behaviors, FollowCoversOneDthOfTheDistancePerFrame)
{
    BehaviorWorld world;
    addTarget(world.scene, KVector3(10.0f, 0.0f, 0.0f));
    KOCamera* owner = world.scene->addNewCamera();
    KBFollow* follow = new KBFollow(owner);
    owner->addBehavior(follow);

    // With no target set, and then with a name that no object has, the owner must stay where it
    // is.
    follow->update();
    expectNear(owner->getPosition(), KVector3(0.0f)) ;
    follow->setTarget("Nobody");
    follow->update();
    expectNear(owner->getPosition(), KVector3(0.0f));

    follow->setTarget("Target");
    follow->update();
    // No delay has been set, and the steps match a default of 10: the first covers 10 / 10 = 1,
    // the second (10 - 1) / 10 = 0.9, which gives 1.9. The owner gets closer by a tenth of what
    // remains and does not move at a constant speed.
    expectNear(owner->getPosition(), KVector3(1.0f, 0.0f, 0.0f));
    follow->update();
    expectNear(owner->getPosition(), KVector3(1.9f, 0.0f, 0.0f));

    // A delay below 1 counts as 1: the owner lands on the target point at once.
    follow->setDelay(0.5f);
    follow->setOffset(KVector3(0.0f, 0.0f, 2.0f));
    follow->update();
    expectNear(owner->getPosition(), KVector3(10.0f, 0.0f, 2.0f));
    // The test does not update the owner's matrix itself, so this also checks that the behaviour
    // did so after moving it.
    expectNear(owner->getTransformedPosition(), KVector3(10.0f, 0.0f, 2.0f));

    // The copy reports a delay of 0.5, so the value is stored as given and the minimum of 1 is
    // applied only when the move is computed.
    KBFollow* copy = (KBFollow*)follow->getCopy(owner);
    EXPECT_STREQ(copy->getTarget(), "Target");
    EXPECT_EQ(copy->getDelay(), 0.5f);
    expectNear(copy->getOffset(), KVector3(0.0f, 0.0f, 2.0f));
    copy->destroy();
}

TEST(Behaviors, FollowWithALocalOffsetTurnsWithTheTarget)
{
    BehaviorWorld world;
    KObject3d* target = addTarget(world.scene, KVector3(1.0f, 2.0f, 3.0f));
    KOCamera* owner = world.scene->addNewCamera();
    KBFollow* follow = new KBFollow(owner);
    owner->addBehavior(follow);
    follow->setTarget("Target");
    // A delay of 1 covers the full distance in one update, so the result for each angle does not
    // depend on where the previous one left the owner.
    follow->setDelay(1.0f);
    follow->setOffset(KVector3(0.0f, 0.0f, 5.0f));
    follow->setLocal(true);

    const float angles[] = {0.0f, 90.0f, 180.0f, 45.0f};
    for (float angle : angles)
    {
        target->setEulerRotation(KVector3(angle, 0.0f, 0.0f));
        target->updateMatrix();
        follow->update();
        // The offset is turned by the target's matrix before it is added. At angle 0 it stays (0,
        // 0, 5) and the owner lands on (1, 2, 8). Turning changes only the direction, so the
        // distance to the target remains 5.
        KVector3 expected = KVector3(1.0f, 2.0f, 3.0f) + target->getMatrix()->getRotatedVector3(KVector3(0.0f, 0.0f, 5.0f));
        expectNear(owner->getPosition(), expected);
        EXPECT_NEAR((owner->getPosition() - target->getTransformedPosition()).getLength(), 5.0f, 1e-4f);
    }
}

TEST(Behaviors, FollowPushesAPhysicsEntityOnlyWhileTheGameRuns)
{
    BehaviorWorld world;
    addTarget(world.scene, KVector3(10.0f, 0.0f, 0.0f));
    KOEntity* owner = world.scene->addNewEntity(nullptr);
    owner->setName("Body");
    *owner->getBoundingBox() = KBox3d(KVector3(-0.5f), KVector3(0.5f));
    owner->createPhysicsProperties()->setMass(2.0f);
    KBFollow* follow = new KBFollow(owner);
    owner->addBehavior(follow);
    follow->setTarget("Target");
    follow->setDelay(5.0f);
    // Without gravity, the force read back below can come only from the follow behaviour.
    world.scene->setGravity(KVector3(0.0f));

    // The game has not begun, so an entity with physics properties is neither moved nor pushed.
    follow->update();
    expectNear(owner->getPosition(), KVector3(0.0f));

    world.game.begin();
    // The id is read after the game begins and must not be 0 before it is used to query the
    // physics context.
    unsigned int id = owner->getPhysicsProperties()->getCollisionObjectId();
    ASSERT_NE(id, 0u);
    follow->update();
    // The update applies a force and leaves the position alone; no physics step has run yet to
    // turn that force into movement.
    expectNear(owner->getPosition(), KVector3(0.0f));
    KVector3 force;
    // Distance 10 over delay 5 is 2, times mass 2 gives a force of 4 along X.
    world.physics.getObjectCentralForce(id, &force);
    // (distance / delay) x mass
    expectNear(force, KVector3(4.0f, 0.0f, 0.0f));
    world.game.end();

    // A ghost is moved like any object.
    owner->getPhysicsProperties()->setGhost(true);
    // The game has ended, yet the ghost moves directly by 10 / 5 = 2. The same entity stayed still
    // in this situation before it became a ghost.
    follow->update();
    expectNear(owner->getPosition(), KVector3(2.0f, 0.0f, 0.0f));
}

TEST(Behaviors, LookAtTurnsMinusZOntoTheTargetAndKeepsAnUprightCameraUpright)
{
    BehaviorWorld world;
    KObject3d* target = addTarget(world.scene, KVector3(0.0f));
    KOCamera* owner = world.scene->addNewCamera();
    KBLookAt* look = new KBLookAt(owner);
    owner->addBehavior(look);
    look->setTarget("Target");

    // The target at the owner's own position changes nothing.
    owner->setEulerRotation(KVector3(90.0f, 0.0f, 0.0f));
    owner->updateMatrix();
    KQuaternion before = owner->getRotation();
    look->update();
    // The comparison is exact on purpose: the rotation must be left untouched, not recomputed to
    // something close.
    EXPECT_EQ(owner->getRotation().x, before.x);
    EXPECT_EQ(owner->getRotation().w, before.w);

    // None of these lies straight above or below the owner at the origin; that case has its own
    // test.
    const KVector3 targets[] = {KVector3(10.0f, 10.0f, 0.0f), KVector3(-3.0f, 4.0f, 2.0f), KVector3(0.0f, -5.0f, -5.0f),
                                KVector3(7.0f, 0.0f, 1.0f)};
    for (const KVector3& position : targets)
    {
        SCOPED_TRACE(position.x);
        // An upright camera: looking along +Y, its Y axis up.
        owner->setEulerRotation(KVector3(90.0f, 0.0f, 0.0f));
        // Each target starts from the same upright pose, so a roll caused by one cannot carry over
        // to the next.
        owner->updateMatrix();
        target->setPosition(position);
        target->updateMatrix();
        look->update();
        const KMatrix4x4* m = owner->getMatrix();
        KVector3 forward = m->getRotatedVector3(KVector3(0.0f, 0.0f, -1.0f));
        // The owner stands at the origin, so the normalised target position is itself the expected
        // viewing direction.
        expectNear(forward, position.getNormalized(), 1e-3f);
        KVector3 right = m->getRotatedVector3(KVector3(1.0f, 0.0f, 0.0f));
        KVector3 up = m->getRotatedVector3(KVector3(0.0f, 1.0f, 0.0f));
        // Z is up in this world, so a level camera has a right axis without a Z part. An
        // upside-down camera passes that check as well, which is why the sign of the up axis is
        // tested too.
        EXPECT_NEAR(right.z, 0.0f, 1e-3f) << "the camera rolled";
        EXPECT_GT(up.z, 0.0f) << "the camera is upside down";
    }
}

TEST(Behaviors, LookAtStraightDownOrUp)
{
    BehaviorWorld world;
    KObject3d* target = addTarget(world.scene, KVector3(0.0f, 0.0f, 0.0f));
    KOCamera* owner = world.scene->addNewCamera();
    owner->setPosition(KVector3(0.0f, 0.0f, 10.0f));
    owner->updateMatrix();
    KBLookAt* look = new KBLookAt(owner);
    owner->addBehavior(look);
    look->setTarget("Target");

    // The target is straight below, so the viewing direction is parallel to the world's up axis
    // and that axis cannot settle the roll. Normalising a zero-length vector there would give NaN,
    // hence the check on the rotation.
    look->update();
    KVector3 forward = owner->getMatrix()->getRotatedVector3(KVector3(0.0f, 0.0f, -1.0f));
    expectNear(forward, KVector3(0.0f, 0.0f, -1.0f));
    EXPECT_FALSE(std::isnan(owner->getRotation().w));

    // From height 10, a target at height 30 is straight above, which reverses the view the owner
    // has just taken.
    target->setPosition(KVector3(0.0f, 0.0f, 30.0f));
    target->updateMatrix();
    look->update();
    forward = owner->getMatrix()->getRotatedVector3(KVector3(0.0f, 0.0f, -1.0f));
    expectNear(forward, KVector3(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(std::isnan(owner->getRotation().w));

    // The copy is given another owner than the original and must report that one while keeping the
    // target name.
    KBLookAt* copy = (KBLookAt*)look->getCopy(target);
    EXPECT_STREQ(copy->getTarget(), "Target");
    EXPECT_EQ(copy->getOwner(), target);
    copy->destroy();
}
