// Scene object base: world matrices through parent chains, parenting rules (no cycles, clean
// unlinking when objects die), local-frame rotation, vector helpers, behaviours and copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KBehavior.h"
#include "KMatrix4x4.h"
#include "KOBone.h"
#include "KObject3d.h"

namespace {

// Checks scene object behaviour by setting placements, links and behaviours, then comparing the
// results with values worked out by hand or built a second way. World-space getters read the
// matrix that updateMatrix last stored, so the tests call updateMatrix from parent to child before
// reading them. Objects live on the stack and link to each other by address, so scopes decide when
// links must vanish. Behaviours report to a Counters struct outside them, which shows when each
// one was updated or freed.
void expectNear(const KVector3& actual, const KVector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares entry by entry with a tolerance, because the two matrices are usually reached by
// different float operations; the failing entry's index goes into the message.
void expectNear(const KMatrix4x4& actual, const KMatrix4x4& expected, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(actual.entries[i], expected.entries[i], tolerance) << "entry " << i;
}

// A behaviour that counts its updates and destructions in shared counters.
struct Counters
{
    // Shared by every behaviour given this struct, copies included, so three behaviours updated
    // once give 3.
    int updates = 0;
    // Raised from destructors, so the struct must outlive the objects that own the behaviours.
    int destroyed = 0;
};

// Objects take ownership of these through addBehavior; one that an object refused must be freed by
// the caller with destroy().
class CountingBehavior : public KBehavior
{
public:
    CountingBehavior(KObject3d* owner, Counters* counters, int tag)
        : KBehavior(owner), m_counters(counters), m_tag(tag) {}
    ~CountingBehavior() override { m_counters->destroyed++; }

    const char* getName() override { return "Counting"; }
    // The copy gets the new owner but the same counters and tag, so its destruction is counted
    // together with the source's.
    KBehavior* getCopy(KObject3d* owner) override { return new CountingBehavior(owner, m_counters, m_tag); }
    void update() override { m_counters->updates++; }
    unsigned int getVariablesNumber() override { return 1; }
    // Hands out the address of m_tag, not its value, so the variable is usable only while the
    // behaviour lives. Ids other than 0 give a default KVariable.
    KVariable getVariable(unsigned int id) override
    {
        return id == 0 ? KVariable("tag", &m_tag, K_VARIABLE_INT) : KVariable();
    }

    int getTag() const { return m_tag; }

private:
    // Borrowed, not owned; the destructor still writes through it.
    Counters* m_counters;
    int m_tag;
};

// The cast is unchecked: the object must hold only CountingBehavior, and id must be in range,
// since getBehavior returns null past the end.
int tagOf(KObject3d& object, unsigned int id)
{
    return static_cast<CountingBehavior*>(object.getBehavior(id))->getTag();
}

} // namespace

TEST(ObjectTest, LocalMatrixIsTranslateRotateScale)
{
    KObject3d object;
    object.setPosition(KVector3(1.0f, 2.0f, 3.0f));
    // The axis has length of about 1.41, not 1, so the object and the matrix must treat its length
    // alike for the entries to agree.
    object.setAxisAngleRotation(KVector3(0.0f, 1.0f, 1.0f), 40.0f);
    object.setScale(KVector3(2.0f, 3.0f, 4.0f));
    object.updateMatrix();

    KMatrix4x4 expected;
    // The order matters: with translate, rotate, scale, a point is scaled first and moved last, so
    // the offset (1, 2, 3) is neither turned nor stretched.
    expected.translate(KVector3(1.0f, 2.0f, 3.0f));
    expected.rotate(KVector3(0.0f, 1.0f, 1.0f), 40.0f);
    expected.scale(KVector3(2.0f, 3.0f, 4.0f));
    expectNear(*object.getMatrix(), expected);
    // Without a parent the local matrix and the stored world matrix are the same.
    expectNear(object.computeLocalMatrix(), expected);
}

TEST(ObjectTest, WorldMatrixFollowsParentChain)
{
    KObject3d root, child, grandChild;
    root.setPosition(KVector3(10.0f, 0.0f, 0.0f));
    root.setEulerRotation(KVector3(0.0f, 0.0f, 90.0f));
    root.setScale(KVector3(2.0f, 2.0f, 2.0f));
    child.setPosition(KVector3(1.0f, 0.0f, 0.0f));
    grandChild.setPosition(KVector3(0.0f, 1.0f, 0.0f));
    grandChild.setEulerRotation(KVector3(90.0f, 0.0f, 0.0f));
    ASSERT_TRUE(child.linkTo(&root));
    ASSERT_TRUE(grandChild.linkTo(&child));

    // Parents go first because each update combines the parent's stored matrix with the object's
    // own placement; the reverse order would pick up old parent matrices.
    root.updateMatrix();
    child.updateMatrix();
    grandChild.updateMatrix();

    // (1, 0, 0) scaled by 2, turned a quarter about Z, moved by 10 along X.
    expectNear(child.getTransformedPosition(), KVector3(10.0f, 2.0f, 0.0f));
    // (1, 1, 0) in the root's frame becomes (2, 2, 0), then (-2, 2, 0), then (8, 2, 0).
    expectNear(grandChild.getTransformedPosition(), KVector3(8.0f, 2.0f, 0.0f));
    expectNear(*grandChild.getMatrix(),
               root.computeLocalMatrix() * child.computeLocalMatrix() * grandChild.computeLocalMatrix());
    // Only the root is scaled, so the factor along the chain is 2 * 1 * 1.
    expectNear(grandChild.getTransformedScale(), KVector3(2.0f, 2.0f, 2.0f));

    // The grand-child's local Z axis: turned to -Y about X, then to +X about Z.
    expectNear(grandChild.getUniformRotatedVector(KVector3(0.0f, 0.0f, 1.0f)), KVector3(1.0f, 0.0f, 0.0f));
    // A point of its local space and back.
    const KVector3 local(0.5f, -2.0f, 3.0f);
    // Forward, the point becomes (0.5, -2, -2) in the child's frame, (1.5, -2, -2) in the root's
    // and (14, 3, -4) in the world; the inverse must undo all three steps.
    expectNear(grandChild.getInversePosition(grandChild.getTransformedVector(local)), local);

    // Moving the root changes a child's world matrix only once the child is updated after it.
    root.setPosition(KVector3(0.0f, 0.0f, 5.0f));
    // This refreshes the root alone; it does not push the change down to its children.
    root.updateMatrix();
    expectNear(child.getTransformedPosition(), KVector3(10.0f, 2.0f, 0.0f));
    child.updateMatrix();
    // The offset (1, 0, 0) still becomes (0, 2, 0) by scale and turn, and the new root position
    // adds 5 on Z.
    expectNear(child.getTransformedPosition(), KVector3(0.0f, 2.0f, 5.0f));
}

TEST(ObjectTest, LinkToRefusesSelfAndCycles)
{
    KObject3d a, b, c;
    ASSERT_TRUE(b.linkTo(&a));
    ASSERT_TRUE(c.linkTo(&b));

    EXPECT_FALSE(a.linkTo(&a));
    EXPECT_FALSE(a.linkTo(&b));
    // The cycle here is two links long (c to b to a), so comparing only with the direct parent
    // would miss it.
    EXPECT_FALSE(a.linkTo(&c));
    EXPECT_FALSE(b.linkTo(&c));
    // Null is refused, not taken as a request to unlink; unLink does that.
    EXPECT_FALSE(b.linkTo(nullptr));
    // Nothing changed.
    EXPECT_EQ(a.getParent(), nullptr);
    EXPECT_EQ(b.getParent(), &a);
    EXPECT_EQ(c.getParent(), &b);
    EXPECT_EQ(a.getChildsNumber(), 1u);
    EXPECT_EQ(b.getChildsNumber(), 1u);
    EXPECT_TRUE(c.hasAncestor(&a));
    EXPECT_FALSE(a.hasAncestor(&c));

    // Linking again to the same parent keeps a single child entry.
    EXPECT_TRUE(c.linkTo(&b));
    EXPECT_EQ(b.getChildsNumber(), 1u);

    // Moving c up to its grand-parent is not a cycle; it leaves b's list.
    EXPECT_TRUE(c.linkTo(&a));
    EXPECT_EQ(c.getParent(), &a);
    EXPECT_EQ(b.getChildsNumber(), 0u);
    ASSERT_EQ(a.getChildsNumber(), 2u);
    EXPECT_EQ(a.getChild(0), &b);
    // The new child goes to the end of the list, after b.
    EXPECT_EQ(a.getChild(1), &c);
    EXPECT_EQ(a.getChild(2), nullptr);

    c.unLink();
    EXPECT_EQ(c.getParent(), nullptr);
    EXPECT_EQ(a.getChildsNumber(), 1u);
    // Unlinking an object without a parent does nothing and must not remove another child's entry.
    c.unLink();
    EXPECT_EQ(a.getChildsNumber(), 1u);
}

TEST(ObjectTest, DyingObjectLeavesNoDanglingLinks)
{
    KObject3d root, leaf;
    // Held by pointer so that the middle of the chain can die while both its neighbours are still
    // alive.
    auto middle = std::make_unique<KObject3d>();
    ASSERT_TRUE(middle->linkTo(&root));
    ASSERT_TRUE(leaf.linkTo(middle.get()));

    // The destructor has to clear both directions: the entry in the root's child list and the
    // parent pointer in the leaf.
    middle.reset();

    EXPECT_EQ(root.getChildsNumber(), 0u);
    EXPECT_EQ(leaf.getParent(), nullptr);
    // With a stale parent pointer this would read a freed object.
    leaf.updateMatrix();
    EXPECT_TRUE(leaf.linkTo(&root));
}

TEST(ObjectTest, AddAxisAngleRotationTurnsInTheObjectsFrame)
{
    KObject3d object;
    object.setEulerRotation(KVector3(0.0f, 0.0f, 90.0f));
    // The new turn is applied before the existing one, so its axis is read in the object's own
    // frame; the other order would leave +Z at -Y here.
    object.addAxisAngleRotation(KVector3(1.0f, 0.0f, 0.0f), 90.0f);
    // Local X turn first: +Z goes to -Y, then the Z quarter turn takes -Y to +X.
    expectNear(object.getRotation() * KVector3(0.0f, 0.0f, 1.0f), KVector3(1.0f, 0.0f, 0.0f));

    const KQuaternion before = object.getRotation();
    // A zero axis gives no direction to turn about, so the rotation must stay exactly as it was,
    // hence the comparison without tolerance.
    object.addAxisAngleRotation(KVector3(0.0f, 0.0f, 0.0f), 45.0f);
    EXPECT_EQ(object.getRotation(), before);
}

TEST(ObjectTest, EulerRotationRoundTrips)
{
    KObject3d object;
    object.setEulerRotation(KVector3(30.0f, -20.0f, 150.0f));
    // The tolerance is wider than the default because the angles pass through a quaternion and
    // back.
    expectNear(object.getEulerRotation(), KVector3(30.0f, -20.0f, 150.0f), 1e-3f);
    object.updateMatrix();
    // This getter works from the world matrix, so it needs the update above, while
    // getEulerRotation does not.
    expectNear(object.getTransformedRotation(), KVector3(30.0f, -20.0f, 150.0f), 1e-3f);
}

TEST(ObjectTest, RotatedVectorsWithNonUniformScale)
{
    KObject3d object;
    object.setPosition(KVector3(5.0f, 6.0f, 7.0f));
    object.setEulerRotation(KVector3(10.0f, 20.0f, 30.0f));
    // A different factor per axis makes a mix-up of axes or a forgotten scale visible.
    object.setScale(KVector3(1.0f, 2.0f, 4.0f));
    object.updateMatrix();

    const KVector3 v(1.0f, -3.0f, 2.0f);
    // The 3×3 part carries the scale, and ignores the translation.
    EXPECT_NEAR(object.getRotatedVector(KVector3(0.0f, 0.0f, 1.0f)).getLength(), 4.0f, 1e-4f);
    // A position of (5, 6, 7) would show up here if the translation were applied.
    expectNear(object.getRotatedVector(KVector3(0.0f, 0.0f, 0.0f)), KVector3(0.0f, 0.0f, 0.0f));
    expectNear(object.getInverseRotatedVector(object.getRotatedVector(v)), v);
    // The uniform form keeps lengths.
    EXPECT_NEAR(object.getUniformRotatedVector(v).getLength(), v.getLength(), 1e-4f);
    expectNear(object.getUniformRotatedVector(v), object.getRotation() * v);

    // A singular matrix leaves the vector as it is.
    object.setScale(KVector3(0.0f, 1.0f, 1.0f));
    // Until this update the stored matrix still has the old scale and can be inverted; the zero on
    // X then makes its determinant 0.
    object.updateMatrix();
    expectNear(object.getInverseRotatedVector(v), v);
}

TEST(ObjectTest, BehavioursAreOwnedOrderedAndFreed)
{
    // Declared outside the inner block so that destructors can still write to it when the object
    // dies, and the total can be read afterwards.
    Counters counters;
    {
        KObject3d object;
        for (int tag = 0; tag < 3; tag++)
            object.addBehavior(new CountingBehavior(&object, &counters, tag));
        // Null is ignored and takes no slot, so the count stays at 3.
        object.addBehavior(nullptr);
        ASSERT_EQ(object.getBehaviorsNumber(), 3u);
        EXPECT_EQ(object.getBehavior(3), nullptr);

        object.update();
        EXPECT_EQ(counters.updates, 3);

        // Swaps the two slots: tags 0, 1, 2 become 2, 1, 0.
        object.invertBehavior(0, 2);
        EXPECT_EQ(tagOf(object, 0), 2);
        EXPECT_EQ(tagOf(object, 2), 0);
        // One index out of range cancels the whole swap.
        object.invertBehavior(0, 5);
        EXPECT_EQ(tagOf(object, 0), 2);

        // Frees tag 1 and closes the gap, leaving tags 2, 0; behaviour indices held from before
        // are no longer valid.
        object.deleteBehavior(1);
        EXPECT_EQ(counters.destroyed, 1);
        ASSERT_EQ(object.getBehaviorsNumber(), 2u);
        EXPECT_EQ(tagOf(object, 1), 0);
        object.deleteBehavior(7);
        EXPECT_EQ(counters.destroyed, 1);

        // The old behaviour in the slot (tag 2) is freed and the new one takes its index, giving
        // tags 9, 0.
        EXPECT_TRUE(object.changeBehavior(0, new CountingBehavior(&object, &counters, 9)));
        EXPECT_EQ(counters.destroyed, 2);
        EXPECT_EQ(tagOf(object, 0), 9);
        EXPECT_FALSE(object.changeBehavior(0, nullptr));
        CountingBehavior* unused = new CountingBehavior(&object, &counters, 4);
        // With two behaviours, index 2 is out of range. A refused behaviour is not taken over, so
        // the caller still owns it and frees it below.
        EXPECT_FALSE(object.changeBehavior(2, unused));
        unused->destroy();
        EXPECT_EQ(counters.destroyed, 3);
    }
    // The two left were freed with the object.
    EXPECT_EQ(counters.destroyed, 5);
}

TEST(ObjectTest, CopyKeepsPlacementParentAndBehaviours)
{
    Counters counters;
    KObject3d parent;
    parent.setPosition(KVector3(0.0f, 0.0f, 3.0f));
    parent.updateMatrix();

    KObject3d original;
    original.setName("Box");
    original.setPosition(KVector3(1.0f, 2.0f, 0.0f));
    original.setScale(KVector3(2.0f, 2.0f, 2.0f));
    original.setActive(false);
    original.addBehavior(new CountingBehavior(&original, &counters, 5));
    // Text for a behaviour that could not be created is kept as it is, and must survive copying
    // too.
    original.addUnresolvedBehavior("<Behavior name=\"Unknown\" />");
    ASSERT_TRUE(original.linkTo(&parent));
    original.updateMatrix();

    // Gives the original a child, so that the copy can be shown not to take it over.
    KObject3d child;
    ASSERT_TRUE(child.linkTo(&original));

    {
        KObject3d copy(original);
        EXPECT_STREQ(copy.getName(), "Box");
        EXPECT_FALSE(copy.isActive());
        EXPECT_EQ(copy.getParent(), &parent);
        // The copy registers itself with the parent, next to the original.
        EXPECT_EQ(parent.getChildsNumber(), 2u);
        EXPECT_EQ(copy.getChildsNumber(), 0u);
        // Both should come to (1, 2, 3): the local (1, 2, 0) plus the parent's 3 on Z.
        copy.updateMatrix();
        expectNear(copy.getTransformedPosition(), original.getTransformedPosition());

        ASSERT_EQ(copy.getBehaviorsNumber(), 1u);
        // A shared pointer here would be freed twice, once by each object.
        EXPECT_NE(copy.getBehavior(0), original.getBehavior(0));
        EXPECT_EQ(copy.getBehavior(0)->getOwner(), &copy);
        EXPECT_EQ(tagOf(copy, 0), 5);
        ASSERT_EQ(copy.getUnresolvedBehaviorsNumber(), 1u);
        EXPECT_STREQ(copy.getUnresolvedBehavior(0), "<Behavior name=\"Unknown\" />");
        EXPECT_EQ(copy.getUnresolvedBehavior(1), nullptr);
    }
    EXPECT_EQ(parent.getChildsNumber(), 1u);
    // Only the copy's own behaviour went with it; the original's is still alive.
    EXPECT_EQ(counters.destroyed, 1);
}

TEST(ObjectTest, BoneCopyIsNotLinked)
{
    KOBone parent;
    KOBone bone;
    ASSERT_TRUE(bone.linkTo(&parent));
    KMatrix4x4 pose;
    pose.translate(KVector3(1.0f, 2.0f, 3.0f));
    bone.setInversePoseMatrix(pose);

    // Unlike a copied KObject3d, a copied bone starts without a parent, and the source parent's
    // child list is left unchanged.
    KOBone copy(bone);
    EXPECT_EQ(copy.getParent(), nullptr);
    EXPECT_EQ(parent.getChildsNumber(), 1u);
    EXPECT_EQ(*copy.getInversePoseMatrix(), pose);
    EXPECT_EQ(copy.getType(), K_OBJECT3D_BONE);
}
