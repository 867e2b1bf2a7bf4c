// Entities: animation frame advance within the mesh's ranges (looping for ever, a set number of
// plays, backwards, switching ranges), entities without a mesh, visibility, and copies of
// physics properties.
#include <gtest/gtest.h>

#include <vector>

#include "KAnimRange.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KPhysicsConstraint.h"
#include "KPhysicsProperties.h"

namespace {

// Values for one animation range, written as a braced list in the cases and copied by makeMesh
// into the mesh. As the cases below show, loops is -1 for endless play, 0 and 1 both play once,
// and 2 plays twice.
struct Range
{
    int start;
    int end;
    int loops;
};

// A mesh reference holding an empty mesh with the given animation ranges.
class EntityTest : public ::testing::Test
{
protected:
    // Overwrites m_meshRef without releasing what it held, so a test that calls this more than
    // once must destroy the previous reference first, as the loop in FrameAdvanceLoopingOnAndOff
    // does. An empty list gives a mesh with no ranges.
    void makeMesh(const std::vector<Range>& ranges)
    {
        KMesh* mesh = KMesh::getNew();
        KAnimRange* allocated = mesh->allocAnimsRanges((unsigned int)ranges.size());
        for (size_t i = 0; i < ranges.size(); i++)
        {
            allocated[i].start = ranges[i].start;
            allocated[i].end = ranges[i].end;
            allocated[i].loops = ranges[i].loops;
        }
        *mesh->getBoundingBox() = KBox3d(KVector3(-1.0f), KVector3(1.0f));
        m_meshRef = KMeshRef::getNew(mesh, "test.mesh");
    }
    void TearDown() override
    {
        if (m_meshRef)
            m_meshRef->destroy();
    }

    // Null until makeMesh runs. Tests without a mesh leave it null, which is why TearDown checks
    // it.
    KMeshRef* m_meshRef = nullptr;
};

// Records the frame after each update, so the first element is the frame after one step and the
// starting frame is not in the list.
std::vector<float> advance(KOEntity& entity, int steps)
{
    std::vector<float> frames;
    for (int i = 0; i < steps; i++)
    {
        entity.update();
        frames.push_back(entity.getCurrentFrame());
    }
    return frames;
}

} // namespace

TEST_F(EntityTest, FrameAdvanceLoopingOnAndOff)
{
    struct Case
    {
        const char* name;
        Range range;
        float speed;
        float startFrame;
        std::vector<float> frames;
        bool overAtEnd;
    };
    // The columns are the range, speed, starting frame, the frame expected after each step, and
    // whether the animation is over after the last one. Looping keeps the overshoot: in "for
    // ever", 9 + 3 = 12 lies 2 past the end and gives 2, and backwards 1 - 3 = -2 gives 8. Landing
    // exactly on the end also wraps, so 27.5 + 2.5 = 30 gives 20. "fast loop" skips several
    // lengths at once: 25 gives 5, then 30 gives 0. A last play stops on the end frame, or on the
    // start frame when going backwards.
    const Case cases[] = {
        {"for ever", {0, 10, -1}, 3.0f, 0.0f, {3, 6, 9, 2, 5, 8, 1}, false},
        {"once", {0, 10, 0}, 3.0f, 0.0f, {3, 6, 9, 10, 10}, true},
        {"one play", {0, 10, 1}, 3.0f, 0.0f, {3, 6, 9, 10}, true},
        {"two plays", {0, 10, 2}, 4.0f, 0.0f, {4, 8, 2, 6, 10, 10}, true},
        {"backwards for ever", {0, 10, -1}, -3.0f, 10.0f, {7, 4, 1, 8, 5}, false},
        {"backwards once", {0, 10, 0}, -4.0f, 10.0f, {6, 2, 0, 0}, true},
        {"offset range", {20, 30, -1}, 2.5f, 20.0f, {22.5f, 25, 27.5f, 20, 22.5f}, false},
        {"fast loop", {0, 10, -1}, 25.0f, 0.0f, {5, 0, 5}, false},
        {"held", {0, 10, -1}, 0.0f, 4.0f, {4, 4}, false},
        {"single frame", {5, 5, 0}, 1.0f, 5.0f, {5, 5}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        makeMesh({c.range});
        KOEntity entity(m_meshRef);
        entity.setAnimationSpeed(c.speed);
        // Set explicitly because backwards cases begin at the end of the range, at 10, and not at
        // its first frame.
        entity.setCurrentFrame(c.startFrame);
        // The number of steps is taken from the expected list, so both lists have the same length
        // and can be compared by index.
        const std::vector<float> frames = advance(entity, (int)c.frames.size());
        for (size_t i = 0; i < frames.size(); i++)
            EXPECT_NEAR(frames[i], c.frames[i], 1e-4f) << "step " << i;
        EXPECT_EQ(entity.isAnimationOver(), c.overAtEnd);
        // Each case builds its own mesh reference. Clearing the pointer after the destroy keeps
        // TearDown from destroying the last one a second time.
        m_meshRef->destroy();
        m_meshRef = nullptr;
    }
}

TEST_F(EntityTest, ChangingAnimations)
{
    // Range 0 loops for ever over 0 to 10 and range 1 plays once over 20 to 24. No speed is set,
    // and the checks below rely on the default of one frame per step.
    makeMesh({{0, 10, -1}, {20, 24, 0}});
    KOEntity entity(m_meshRef);
    EXPECT_EQ(entity.getCurrentAnimRange(), m_meshRef->getMesh()->getAnimsRanges());

    advance(entity, 2);
    EXPECT_FLOAT_EQ(entity.getCurrentFrame(), 2.0f);

    // Another range starts at its first frame; asking for it again while it plays changes
    // nothing.
    entity.changeAnimation(1);
    EXPECT_EQ(entity.getAnimationId(), 1);
    EXPECT_FLOAT_EQ(entity.getCurrentFrame(), 20.0f);
    // Two steps take the frame from 20 to 22. If the repeated request restarted the range, the
    // frame would be back at 20.
    advance(entity, 2);
    entity.changeAnimation(1);
    EXPECT_FLOAT_EQ(entity.getCurrentFrame(), 22.0f);
    EXPECT_FALSE(entity.isAnimationOver());

    // The steps give 23, 24 and 24 again: the third would reach 25 and is held at the end, which
    // marks the animation as over.
    advance(entity, 3);
    EXPECT_FLOAT_EQ(entity.getCurrentFrame(), 24.0f);
    EXPECT_TRUE(entity.isAnimationOver());
    // Asked for again once over, it plays again.
    entity.changeAnimation(1);
    EXPECT_FLOAT_EQ(entity.getCurrentFrame(), 20.0f);
    EXPECT_FALSE(entity.isAnimationOver());

    // A negative index is ignored.
    entity.changeAnimation(-1);
    EXPECT_EQ(entity.getAnimationId(), 1);

    // A frame outside the range restarts the range at the next step.
    entity.setCurrentFrame(3.0f);
    advance(entity, 1);
    EXPECT_FLOAT_EQ(entity.getCurrentFrame(), 20.0f);

    // A range the mesh does not have is remembered (the level file keeps it) but does not play.
    entity.changeAnimation(5);
    EXPECT_EQ(entity.getAnimationId(), 5);
    EXPECT_EQ(entity.getCurrentAnimRange(), nullptr);
    EXPECT_TRUE(entity.isAnimationOver());
    // The frame is read here instead of being compared with a fixed number, since the only rule
    // checked is that updates leave it alone while no range is playing.
    const float frame = entity.getCurrentFrame();
    advance(entity, 3);
    EXPECT_FLOAT_EQ(entity.getCurrentFrame(), frame);
}

TEST_F(EntityTest, EntityWithoutMesh)
{
    // Without a mesh the entity must accept every call below: the animation counts as over, the
    // requested index is still stored, and updates leave the frame at 0.
    KOEntity entity(nullptr);
    EXPECT_EQ(entity.getMesh(), nullptr);
    EXPECT_EQ(entity.getCurrentAnimRange(), nullptr);
    EXPECT_TRUE(entity.isAnimationOver());
    entity.changeAnimation(2);
    EXPECT_EQ(entity.getAnimationId(), 2);
    entity.update();
    EXPECT_FLOAT_EQ(entity.getCurrentFrame(), 0.0f);
    // Nothing is asserted about the box. The call only has to return when there is no mesh to read
    // it from.
    entity.updateBoundingBoxFromMesh();
    EXPECT_EQ(entity.getType(), K_OBJECT3D_ENTITY);

    KOEntity copy(entity);
    EXPECT_EQ(copy.getMeshRef(), nullptr);
    EXPECT_EQ(copy.getAnimationId(), 2);
}

TEST_F(EntityTest, BoxComesFromTheMeshAndDecidesVisibility)
{
    makeMesh({});
    KOEntity entity(m_meshRef);
    EXPECT_EQ(entity.getBoundingBox()->min, KVector3(-1.0f));
    EXPECT_EQ(entity.getBoundingBox()->max, KVector3(1.0f));

    // A camera at the origin looking down -Z (no rotation).
    KOCamera camera;
    // The steps build on each other: the viewport and the camera's matrices are set up before
    // makeVolume derives the frustum from the camera. Visibility is then tested against that
    // frustum.
    camera.setCurrentViewport(0, 0, 640, 480);
    camera.updateMatrix();
    camera.updateCurrentMatrices();
    camera.getFrustum()->makeVolume(&camera);

    // The box spans z from -21 to -19, in front of the camera. At +20 it spans 19 to 21, entirely
    // behind it. The matrix is updated after each change so that the visibility test uses the new
    // placement.
    entity.setPosition(KVector3(0.0f, 0.0f, -20.0f));
    entity.updateMatrix();
    entity.updateVisibility(&camera);
    EXPECT_TRUE(entity.isVisible());

    entity.setPosition(KVector3(0.0f, 0.0f, 20.0f));
    entity.updateMatrix();
    entity.updateVisibility(&camera);
    EXPECT_FALSE(entity.isVisible());

    // Scaled up, the box reaches back into the view.
    entity.setScale(KVector3(30.0f, 30.0f, 30.0f));
    entity.updateMatrix();
    entity.updateVisibility(&camera);
    EXPECT_TRUE(entity.isVisible());
}

TEST_F(EntityTest, PhysicsPropertiesAndTheirCopies)
{
    KOEntity entity(nullptr);
    EXPECT_EQ(entity.getPhysicsProperties(), nullptr);
    KPhysicsProperties* properties = entity.createPhysicsProperties();
    ASSERT_NE(properties, nullptr);
    // Creating twice returns the existing object, so settings already made are not lost.
    // createConstraint follows the same rule.
    EXPECT_EQ(entity.createPhysicsProperties(), properties);
    EXPECT_EQ(properties->getCollisionShape(), K_COLLISION_SHAPE_BOX);
    EXPECT_EQ(properties->getLinearFactor(), KVector3(1.0f, 1.0f, 1.0f));

    properties->setCollisionShape(K_COLLISION_SHAPE_CAPSULE);
    properties->setMass(3.0f);
    properties->setGhost(true);
    properties->setShapeId(4);
    // The shape, object and constraint ids are set to non-zero values so that the copy's zeros
    // below prove a reset and not just untouched defaults.
    properties->setCollisionObjectId(7);
    KPhysicsConstraint* constraint = properties->createConstraint();
    EXPECT_EQ(properties->createConstraint(), constraint);
    constraint->setParentName("Door");
    constraint->setPivot(KVector3(0.0f, 1.0f, 0.0f));
    constraint->setConstraintId(2);

    // The copy gets its own properties and its own constraint with the same settings, so changing
    // or deleting one entity's physics does not affect the other's. Ids are left out because they
    // name objects that belong to the original.
    KOEntity copy(entity);
    KPhysicsProperties* copied = copy.getPhysicsProperties();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, properties);
    EXPECT_EQ(copied->getCollisionShape(), K_COLLISION_SHAPE_CAPSULE);
    EXPECT_FLOAT_EQ(copied->getMass(), 3.0f);
    EXPECT_TRUE(copied->isGhost());
    // The copy has no physics-context objects yet.
    EXPECT_EQ(copied->getShapeId(), 0u);
    EXPECT_EQ(copied->getCollisionObjectId(), 0u);
    ASSERT_NE(copied->getConstraint(), nullptr);
    EXPECT_NE(copied->getConstraint(), constraint);
    EXPECT_STREQ(copied->getConstraint()->getParentName(), "Door");
    EXPECT_EQ(copied->getConstraint()->getPivot(), KVector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(copied->getConstraint()->getConstraintId(), 0u);

    properties->deleteConstraint();
    EXPECT_EQ(properties->getConstraint(), nullptr);
    // The mass was 3 before this, so the 0 read after creating the properties again shows that
    // nothing of the old object is kept.
    entity.deletePhysicsProperties();
    EXPECT_EQ(entity.getPhysicsProperties(), nullptr);
    // Created again, they start from the defaults.
    EXPECT_FLOAT_EQ(entity.createPhysicsProperties()->getMass(), 0.0f);
}
