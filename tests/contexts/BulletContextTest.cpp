// KBulletContext on a real Bullet world: ids, stepping, ghosts, contacts, rays, constraint limits
// and the clean-up rules for deleted items.
#include "KBulletContext.h"
#include "KQuaternion.h"
#include "KVector3.h"

#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Starts each test with a fresh world and wraps the create calls, so that tests work with plain
// ids. The ids come back through out parameters that start at 0, the value that stands for no
// object.
class BulletContextTest : public ::testing::Test
{
protected:
    void SetUp() override { physics.initWorld(KVector3(-100.0f), KVector3(100.0f)); }

    // Sizes are half extents: KVector3(0.5f) is a box one unit wide, which rests on the floor with
    // its centre at z = 0.5.
    unsigned int box(const KVector3& halfExtents)
    {
        unsigned int shape = 0;
        physics.createBoxShape(&shape, halfExtents);
        return shape;
    }
    unsigned int body(unsigned int shape, const KVector3& position, float mass)
    {
        unsigned int id = 0;
        physics.createRigidBody(&id, shape, position, KQuaternion(), mass);
        return id;
    }
    KVector3 position(unsigned int id)
    {
        KVector3 p;
        physics.getObjectTransform(id, &p, nullptr);
        return p;
    }
    // A 20 x 20 static floor whose top is at z = 0.
    unsigned int floor()
    {
        return body(box(KVector3(10, 10, 1)), KVector3(0, 0, -1), 0);
    }
    // A call to updateSimulation advances the world by 1/6 s, so step(6) is one second of
    // simulated time.
    void step(int count)
    {
        for (int i = 0; i < count; i++)
            physics.updateSimulation();
    }

    KBulletContext physics;
};

int g_ticks = 0;
float g_tickTime = 0;
// Bullet takes a plain function pointer as tick callback and runs it once per internal sub-step,
// so the results go into the globals above. The test resets the count before it steps.
void countTick(btDynamicsWorld*, btScalar timeStep)
{
    g_ticks++;
    g_tickTime = timeStep;
}

TEST_F(BulletContextTest, IdsCountFromOneAndAreNeverReused)
{
    unsigned int shape = box(KVector3(1.0f));
    EXPECT_EQ(shape, 1u);
    unsigned int a = body(shape, KVector3(0, 0, 0), 1);
    unsigned int b = body(shape, KVector3(5, 0, 0), 1);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    unsigned int constraint = 0;
    physics.createConstraint(&constraint, a, b, KVector3(0, 0, 0), true);
    EXPECT_EQ(constraint, 1u);

    unsigned int deleted = a;
    physics.deleteObject(&deleted);
    EXPECT_EQ(deleted, 0u);
    EXPECT_EQ(body(shape, KVector3(), 1), 3u);

    // Deleting twice, id 0 and ids past the end do nothing.
    unsigned int again = 1;
    // Body 1 is already gone; the variable keeps its value, which tells a refused delete from a
    // real one.
    physics.deleteObject(&again);
    EXPECT_EQ(again, 1u);
    unsigned int past = 99;
    physics.deleteObject(&past);
    physics.deleteShape(&past);
    physics.deleteConstraint(&past);
    EXPECT_EQ(past, 99u);

    // A new world starts again from 1.
    physics.initWorld(KVector3(), KVector3());
    EXPECT_EQ(box(KVector3(1.0f)), 1u);
}

TEST_F(BulletContextTest, OperationsIgnoreEmptyAndOutOfRangeIds)
{
    unsigned int shape = box(KVector3(1.0f));
    unsigned int a = body(shape, KVector3(0, 0, 5), 1);
    unsigned int gone = body(shape, KVector3(0, 0, 9), 1);
    physics.deleteObject(&gone);

    // The three ids are the empty one, the body deleted above (a is 1, gone is 2) and one past the
    // end.
    for (unsigned int id : {0u, 2u, 50u})
    {
        physics.activateObject(id);
        physics.deactivateObject(id);
        physics.setObjectMass(id, 3);
        physics.setObjectFriction(id, 1);
        physics.setObjectShape(id, shape);
        physics.setObjectTransform(id, KVector3(1, 2, 3), KQuaternion());
        physics.setObjectUserData(id, 7);
        EXPECT_EQ(physics.getObjectUserData(id), 0u);
        physics.addObjectCentralForce(id, KVector3(1, 1, 1));
        KVector3 p(4, 4, 4);
        physics.getObjectTransform(id, &p, nullptr);
        EXPECT_EQ(p, KVector3(4, 4, 4));
        EXPECT_EQ(physics.getObjectCollisions(id, nullptr, 0), 0u);
        EXPECT_FALSE(physics.isObjectsCollision(a, id));
        physics.setLinearLimit(id, KVector3(), KVector3());
        physics.addChildShape(id, shape, KVector3(), KQuaternion());
        unsigned int c = 0;
        physics.createConstraint(&c, a, id, KVector3(), false);
        EXPECT_EQ(c, 0u);
        // Creation differs from reading: a refusal writes 0 over the old value, here the 5. The
        // shape ids tried are 0, 12 and 60, none of which exists.
        unsigned int o = 5;
        physics.createRigidBody(&o, id == 0 ? 0 : id + 10, KVector3(), KQuaternion(), 1);
        EXPECT_EQ(o, 0u);
    }

    // Without a world nothing is created and nothing crashes.
    KBulletContext idle;
    unsigned int s = 9;
    idle.createBoxShape(&s, KVector3(1.0f));
    EXPECT_EQ(s, 0u);
    idle.updateSimulation();
    EXPECT_FALSE(idle.isRayHit(KVector3(), KVector3(0, 0, -1), nullptr, nullptr, nullptr));
}

TEST_F(BulletContextTest, QualitySetsTheFixedSubSteps)
{
    struct Case
    {
        int quality;
        int ticksPerStep;
    };
    // Qualities below 1 count as 1. Quality 4 cuts the 1/6 s step into four ticks of 1/24 s.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{-3, 1}, Case{4, 4}})
    {
        SCOPED_TRACE(c.quality);
        physics.initWorld(KVector3(), KVector3());
        // The callback belongs to the Bullet world, so it has to be set again after initWorld
        // makes a new one.
        physics.getBulletWorld()->setInternalTickCallback(countTick);
        physics.setSimulationQuality(c.quality);
        g_ticks = 0;
        step(12);
        // Bullet carries leftover time into the next call, so float rounding can move one tick
        // past the end of the run.
        EXPECT_NEAR(g_ticks, 12 * c.ticksPerStep, 1);
        EXPECT_FLOAT_EQ(g_tickTime, 1.0f / (6 * c.ticksPerStep));
    }
}

TEST_F(BulletContextTest, BodiesFallUnderGravityOntoAStaticFloor)
{
    floor();
    unsigned int falling = body(box(KVector3(0.5f)), KVector3(0, 0, 3), 1);
    // Bullet's motion states report the transform one fixed step behind the simulation.
    step(2);
    // One step of 1/6 s under (0, 0, -10): v = -10/6, z = 3 - 10/36 (semi-implicit Euler).
    EXPECT_NEAR(position(falling).z, 3.0f - 10.0f / 36.0f, 1e-3);
    // Ten simulated seconds let the box settle. It rests at its half height, 0.5, give or take the
    // small gap or overlap that contact solving leaves.
    step(60);
    EXPECT_NEAR(position(falling).z, 0.5f, 0.05f);

    // The body exists before gravity is reversed, so the change must reach bodies already in the
    // world. Two of the three steps show: 3 + 10/36 + 20/36 is about 3.83.
    unsigned int rising = body(box(KVector3(0.5f)), KVector3(5, 0, 3), 1);
    physics.setWorldGravity(KVector3(0, 0, 10));
    step(3);
    EXPECT_GT(position(rising).z, 3.2f);
}

TEST_F(BulletContextTest, GhostIsNotPushedAndReportsContacts)
{
    floor();
    unsigned int shape = box(KVector3(0.5f));
    unsigned int ghost = 0;
    // At z = 0.4 the ghost reaches 0.1 into the floor, so a solid body would be pushed up here.
    physics.createGhost(&ghost, shape, KVector3(0, 0, 0.4f), KQuaternion());
    ASSERT_NE(ghost, 0u);
    btRigidBody* rigid = btRigidBody::upcast(physics.getBulletObject(ghost));
    ASSERT_NE(rigid, nullptr);
    // The ghost has a tiny mass instead of 0; Bullet stores the inverse, so it is turned back
    // before comparing.
    EXPECT_FLOAT_EQ(1.0f / rigid->getInvMass(), 1e-7f);
    EXPECT_EQ(rigid->getCollisionFlags() & 6, 6);

    unsigned int faller = body(shape, KVector3(0, 0, 2), 1);
    step(20);
    // The ghost stays put (no gravity, no push) and the box falls through it onto the floor.
    EXPECT_NEAR(position(ghost).z, 0.4f, 1e-5);
    EXPECT_NEAR(position(faller).z, 0.5f, 0.05f);
    // At rest the box at 0.5 still overlaps the ghost at 0.4, so the pair has to be reported
    // although neither pushes the other.
    EXPECT_TRUE(physics.isObjectsCollision(ghost, faller));

    // A ghost moves only when placed.
    physics.setObjectTransform(ghost, KVector3(5, 0, 3), KQuaternion());
    step(1);
    EXPECT_NEAR(position(ghost).x, 5.0f, 1e-5);
    EXPECT_NEAR(position(ghost).z, 3.0f, 1e-5);
}

TEST_F(BulletContextTest, CollisionsCountEachTouchingObjectOnce)
{
    unsigned int ground = floor();
    unsigned int shape = box(KVector3(0.5f));
    // Box on floor: a face contact carries several manifold points.
    unsigned int a = body(shape, KVector3(-3, 0, 0.5f), 1);
    unsigned int b = body(shape, KVector3(3, 0, 0.5f), 1);
    // Three steps drop this body by about 10/36 * (1 + 2 + 3) = 1.7, so it stays far from the
    // floor.
    unsigned int airborne = body(shape, KVector3(0, 0, 50), 1);
    physics.setObjectUserData(a, 42);
    // Contacts are found while the world steps, so the queries need this first.
    step(3);

    EXPECT_EQ(physics.getObjectUserData(a), 42u);
    // A null array with size 0 asks for the count alone.
    EXPECT_EQ(physics.getObjectCollisions(a, nullptr, 0), 1u);
    EXPECT_EQ(physics.getObjectCollisions(airborne, nullptr, 0), 0u);
    EXPECT_TRUE(physics.isObjectsCollision(a, ground));
    EXPECT_TRUE(physics.isObjectsCollision(ground, b));
    EXPECT_FALSE(physics.isObjectsCollision(a, b));

    unsigned int ids[4] = {0, 0, 0, 0};
    EXPECT_EQ(physics.getObjectCollisions(ground, ids, 4), 2u);
    // The order of the ids follows Bullet's contact list, so both orders are accepted.
    EXPECT_TRUE((ids[0] == a && ids[1] == b) || (ids[0] == b && ids[1] == a));
    // A short array receives only its size, the count stays whole.
    unsigned int one[2] = {0, 77};
    EXPECT_EQ(physics.getObjectCollisions(ground, one, 1), 2u);
    EXPECT_EQ(one[1], 77u);
}

TEST_F(BulletContextTest, RayHitReportsClosestObjectPointAndNormal)
{
    unsigned int ground = floor();
    unsigned int high = body(box(KVector3(0.5f)), KVector3(0, 0, 5), 0);
    step(1);

    unsigned int id = 0;
    KVector3 point, normal;
    // The ray crosses the box and the floor; the nearer hit is the box top, 5 + 0.5.
    ASSERT_TRUE(physics.isRayHit(KVector3(0, 0, 10), KVector3(0, 0, -10), &id, &point, &normal));
    EXPECT_EQ(id, high);
    EXPECT_NEAR(point.z, 5.5f, 1e-4);
    EXPECT_NEAR(normal.z, 1.0f, 1e-4);

    // Null id output still gives point and normal.
    ASSERT_TRUE(physics.isRayHit(KVector3(3, 0, 10), KVector3(3, 0, -10), nullptr, &point, &normal));
    EXPECT_NEAR(point.z, 0.0f, 1e-4);
    ASSERT_TRUE(physics.isRayHit(KVector3(3, 0, 10), KVector3(3, 0, -10), &id, nullptr, nullptr));
    EXPECT_EQ(id, ground);

    EXPECT_FALSE(physics.isRayHit(KVector3(50, 50, 10), KVector3(50, 50, -10), &id, &point, &normal));
}

TEST_F(BulletContextTest, CompoundAndTriangleMeshShapes)
{
    // Two 1 x 1 triangles forming a square floor at z = 0, with 16-bit and 32-bit indices.
    static const KVector3 vertices[4] = {KVector3(-5, -5, 0), KVector3(5, -5, 0), KVector3(5, 5, 0),
                                         KVector3(-5, 5, 0)};
    static const unsigned short shortIndices[6] = {0, 1, 2, 0, 2, 3};
    static const unsigned int intIndices[6] = {0, 1, 2, 0, 2, 3};
    unsigned int mesh16 = 0, mesh32 = 0;
    physics.createTriangleMeshShape(&mesh16, vertices, 4, shortIndices, 6, K_USHORT, KVector3(1.0f));
    physics.createTriangleMeshShape(&mesh32, vertices, 4, intIndices, 6, K_UINT, KVector3(2, 2, 1));
    ASSERT_NE(mesh16, 0u);
    ASSERT_NE(mesh32, 0u);
    body(mesh16, KVector3(0, 0, 0), 0);
    body(mesh32, KVector3(20, 0, 0), 0);

    KVector3 point;
    EXPECT_TRUE(physics.isRayHit(KVector3(4, 4, 5), KVector3(4, 4, -5), nullptr, &point, nullptr));
    // The scaled mesh spans x in [10, 30].
    EXPECT_TRUE(physics.isRayHit(KVector3(29, 0, 5), KVector3(29, 0, -5), nullptr, &point, nullptr));
    // x = 7 lies in the gap: the first mesh ends at 5 and the second begins at 20 - 5 * 2 = 10.
    EXPECT_FALSE(physics.isRayHit(KVector3(7, 0, 5), KVector3(7, 0, -5), nullptr, &point, nullptr));

    // Indices past the vertices, too few indices or null arrays create nothing.
    static const unsigned short bad[3] = {0, 1, 4};
    // With four vertices the highest valid index is 3, so the 4 is refused. The variable starts at
    // 1 to show that 0 is written.
    unsigned int refused = 1;
    physics.createTriangleMeshShape(&refused, vertices, 4, bad, 3, K_USHORT, KVector3(1.0f));
    EXPECT_EQ(refused, 0u);
    physics.createTriangleMeshShape(&refused, vertices, 4, shortIndices, 2, K_USHORT, KVector3(1.0f));
    EXPECT_EQ(refused, 0u);
    physics.createConvexHullShape(&refused, nullptr, 3, KVector3(1.0f));
    EXPECT_EQ(refused, 0u);

    // A compound of two boxes lands on the mesh floor on its lower child.
    unsigned int multi = 0;
    physics.createMultiShape(&multi);
    unsigned int child = box(KVector3(0.5f));
    physics.addChildShape(multi, child, KVector3(0, 0, -1), KQuaternion());
    physics.addChildShape(multi, child, KVector3(0, 0, 1), KQuaternion());
    // Neither call adds anything: a compound cannot contain itself, and a box cannot take
    // children.
    physics.addChildShape(multi, multi, KVector3(), KQuaternion());
    physics.addChildShape(child, multi, KVector3(), KQuaternion());
    // A cycle through a nested compound is refused too.
    unsigned int outer = 0;
    physics.createMultiShape(&outer);
    physics.addChildShape(outer, multi, KVector3(), KQuaternion());
    physics.addChildShape(multi, outer, KVector3(), KQuaternion());
    EXPECT_EQ(static_cast<btCompoundShape*>(physics.getBulletShape(multi))->getNumChildShapes(), 2);
    body(box(KVector3(10, 10, 1)), KVector3(60, 0, -1), 0);
    unsigned int stack = body(multi, KVector3(60, 0, 2), 1);
    step(40);
    // The lower child sits 1 below the origin and reaches 0.5 further down, so the body rests at 1
    // + 0.5 = 1.5.
    EXPECT_NEAR(position(stack).z, 1.5f, 0.05f);
}

TEST_F(BulletContextTest, ConstraintLimitsSwapYAndZ)
{
    unsigned int shape = box(KVector3(0.5f));
    unsigned int parent = body(shape, KVector3(0, 0, 5), 1);
    unsigned int child = body(shape, KVector3(0, 0, 3), 1);
    unsigned int id = 0;
    // The pivot is given relative to the child: 3 + 1 puts it at z = 4, which the end of the test
    // checks for both bodies.
    physics.createConstraint(&id, parent, child, KVector3(0, 0, 1), true);
    ASSERT_EQ(id, 1u);
    auto* constraint = static_cast<btGeneric6DofSpringConstraint*>(physics.getBulletConstraint(id));

    physics.setLinearLimit(id, KVector3(-1, -2, -3), KVector3(1, 2, 3));
    btVector3 lower, upper;
    constraint->getLinearLowerLimit(lower);
    constraint->getLinearUpperLimit(upper);
    EXPECT_EQ(lower, btVector3(-1, -3, -2));
    EXPECT_EQ(upper, btVector3(1, 3, 2));

    // Angles go in as degrees and come out of Bullet as radians, with y and z swapped as for the
    // linear limits: (-10, -20, -30) becomes (-10, -30, -20). The 200 wraps to 200 - 360 = -160.
    physics.setAngularLimit(id, KVector3(-10, -20, -30), KVector3(10, 20, 200));
    constraint->getAngularLowerLimit(lower);
    constraint->getAngularUpperLimit(upper);
    const float d = 0.017453292519943295f;
    EXPECT_NEAR(lower.x(), -10 * d, 1e-6);
    EXPECT_NEAR(lower.y(), -30 * d, 1e-6);
    EXPECT_NEAR(lower.z(), -20 * d, 1e-6);
    EXPECT_NEAR(upper.x(), 10 * d, 1e-6);
    // 200 degrees folds into [-180, 180].
    EXPECT_NEAR(upper.y(), -160 * d, 1e-5);
    EXPECT_NEAR(upper.z(), 20 * d, 1e-6);

    // Both bodies never sleep once joined, and the frames meet at the pivot in world space.
    EXPECT_EQ(physics.getBulletObject(parent)->getActivationState(), DISABLE_DEACTIVATION);
    // A body's transform times its frame offset gives the joint frame in world space; both
    // products must land on (0, 0, 4).
    btTransform a = constraint->getRigidBodyA().getCenterOfMassTransform() * constraint->getFrameOffsetA();
    btTransform b = constraint->getRigidBodyB().getCenterOfMassTransform() * constraint->getFrameOffsetB();
    EXPECT_NEAR((a.getOrigin() - btVector3(0, 0, 4)).length(), 0, 1e-5);
    EXPECT_NEAR((b.getOrigin() - btVector3(0, 0, 4)).length(), 0, 1e-5);
}

TEST_F(BulletContextTest, ConstraintHoldsTheChildUnderItsParent)
{
    unsigned int shape = box(KVector3(0.5f));
    unsigned int anchor = body(shape, KVector3(0, 0, 10), 0);
    unsigned int hanging = body(shape, KVector3(0, 0, 8), 1);
    unsigned int id = 0;
    physics.createConstraint(&id, anchor, hanging, KVector3(0, 0, 0), true);
    // Lower and upper limits of 0 lock all six axes, so the joint holds the body rigidly.
    physics.setLinearLimit(id, KVector3(0.0f), KVector3(0.0f));
    physics.setAngularLimit(id, KVector3(0.0f), KVector3(0.0f));
    // Five seconds of free fall would be about 125 units, so staying within 0.1 shows that the
    // joint carries the weight.
    step(30);
    EXPECT_NEAR(position(hanging).z, 8.0f, 0.1f);
}

TEST_F(BulletContextTest, DeletingABodyDeletesItsConstraints)
{
    unsigned int shape = box(KVector3(0.5f));
    unsigned int parent = body(shape, KVector3(0, 0, 5), 0);
    unsigned int child = body(shape, KVector3(0, 0, 3), 1);
    unsigned int other = body(shape, KVector3(4, 0, 3), 1);
    unsigned int first = 0, second = 0, third = 0;
    physics.createConstraint(&first, parent, child, KVector3(), true);
    physics.createConstraint(&second, child, other, KVector3(), false);
    physics.createConstraint(&third, parent, other, KVector3(), false);
    ASSERT_EQ(physics.getBulletWorld()->getNumConstraints(), 3);

    // The child takes part in the first and second joints, so those go with it; the third joins
    // the two remaining bodies.
    physics.deleteObject(&child);
    EXPECT_EQ(physics.getBulletConstraint(first), nullptr);
    EXPECT_EQ(physics.getBulletConstraint(second), nullptr);
    EXPECT_NE(physics.getBulletConstraint(third), nullptr);
    EXPECT_EQ(physics.getBulletWorld()->getNumConstraints(), 1);
    // The world still steps with the remaining joint.
    step(5);
    physics.setLinearLimit(first, KVector3(), KVector3());
}

TEST_F(BulletContextTest, DeactivateAndActivateKeepTheIdAndAddOnce)
{
    floor();
    unsigned int falling = body(box(KVector3(0.5f)), KVector3(0, 0, 5), 1);
    btDiscreteDynamicsWorld* world = physics.getBulletWorld();
    ASSERT_EQ(world->getNumCollisionObjects(), 2);

    // Deactivating takes the body out of the Bullet world but keeps its id and its transform, so
    // the five steps leave it at z = 5.
    physics.deactivateObject(falling);
    EXPECT_EQ(world->getNumCollisionObjects(), 1);
    step(5);
    EXPECT_NEAR(position(falling).z, 5.0f, 1e-5);

    // The second call must not add the body twice; the count would then be 3.
    physics.activateObject(falling);
    physics.activateObject(falling);
    EXPECT_EQ(world->getNumCollisionObjects(), 2);
    step(2);
    EXPECT_LT(position(falling).z, 5.0f);

    // Activation clears forces and velocities.
    physics.addObjectCentralForce(falling, KVector3(3, 0, 0));
    physics.activateObject(falling);
    KVector3 force(1, 1, 1);
    physics.getObjectCentralForce(falling, &force);
    EXPECT_EQ(force, KVector3(0, 0, 0));
}

TEST_F(BulletContextTest, SetMassOnAStaticBodyMakesItMove)
{
    unsigned int shape = box(KVector3(0.5f));
    unsigned int held = body(shape, KVector3(0, 0, 5), 0);
    step(3);
    EXPECT_NEAR(position(held).z, 5.0f, 1e-6);

    physics.setObjectMass(held, 5);
    btRigidBody* rigid = btRigidBody::upcast(physics.getBulletObject(held));
    EXPECT_FLOAT_EQ(rigid->getInvMass(), 0.2f);
    // Zero stands for no rotational response in Bullet: the body falls, but torques do not turn
    // it.
    EXPECT_EQ(rigid->getLocalInertia(), btVector3(0, 0, 0));
    step(4);
    // Three visible steps drop it by about 1.67 to 3.33, below the limit of 4.
    EXPECT_LT(position(held).z, 4.0f);

    // And back: mass 0 makes it static again.
    physics.setObjectMass(held, 0);
    float z = position(held).z;
    step(3);
    EXPECT_NEAR(position(held).z, z, 1e-6);
}

TEST_F(BulletContextTest, ForcesFactorsAndTransforms)
{
    physics.setWorldGravity(KVector3(0, 0, 0));
    unsigned int id = body(box(KVector3(0.5f)), KVector3(0, 0, 0), 2);
    // The factor scales forces axis by axis as they are added, so (2, 3, 4) is stored as (2, 0,
    // 4).
    physics.setObjectLinearFactor(id, KVector3(1, 0, 1));
    physics.addObjectCentralForce(id, KVector3(2, 3, 4));
    KVector3 force;
    physics.getObjectCentralForce(id, &force);
    EXPECT_EQ(force, KVector3(2, 0, 4));

    physics.setObjectAngularFactor(id, 0.5f);
    physics.addObjectTorque(id, KVector3(2, 2, 2));
    KVector3 torque;
    physics.getObjectTorque(id, &torque);
    EXPECT_EQ(torque, KVector3(1, 1, 1));

    physics.clearObjectForces(id);
    physics.getObjectCentralForce(id, &force);
    EXPECT_EQ(force, KVector3(0, 0, 0));

    KQuaternion turn;
    turn.setFromAngles(0, 0, 90);
    physics.setObjectTransform(id, KVector3(1, 2, 3), turn);
    KVector3 p;
    KQuaternion q;
    // No step lies between placing and reading, so the new transform has to be visible at once.
    physics.getObjectTransform(id, &p, &q);
    EXPECT_EQ(p, KVector3(1, 2, 3));
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(q.dotProduct(turn)), 1.0f, 1e-6);

    // A kinematic body goes where it is placed and ignores gravity.
    physics.setWorldGravity(KVector3(0, 0, -10));
    physics.enableObjectKinematic(id);
    physics.setObjectTransform(id, KVector3(4, 0, 0), KQuaternion());
    step(3);
    EXPECT_NEAR(position(id).z, 0.0f, 1e-6);
    EXPECT_NEAR(position(id).x, 4.0f, 1e-6);
}

} // namespace
