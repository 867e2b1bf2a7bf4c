// Scene: object lists by index and name, copies, deleting objects (children, behaviours, physics),
// matrices in parent order, the current camera, and building physics shapes, bodies and
// constraints from entities.
#include "EngineTestSupport.h"

#include <cmath>

#include "KLevel.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KPhysicsConstraint.h"
#include "KPhysicsProperties.h"
#include "KScene.h"
#include "KSubMesh.h"

using namespace enginetest;

namespace {

// Exercises a scene as the owner of its objects: each test fills a fresh scene through the addNew
// calls, changes links or physics values, and checks the lists, world placements and resources
// that result. World positions are read after updateObjectsMatrices, which refreshes the stored
// matrices. The physics tests add a recording physics context, where shapes, collision objects and
// constraints are looked up by the ids that the scene wrote into the entities' physics properties.
// Objects made by a scene are freed by that scene, so pointers to them must not be used after
// deleteObject.
class SceneTest : public EngineFixture
{
protected:
    KScene m_scene;
};

TEST_F(SceneTest, ObjectsByIndexAndNamePerTypeAndOverall)
{
    EXPECT_EQ(m_scene.getGravity().z, -10.0f);
    KOLight* light = m_scene.addNewLight();
    // Entities, sounds and texts may be created without the resource they refer to.
    KOEntity* entity = m_scene.addNewEntity(nullptr);
    KOCamera* camera = m_scene.addNewCamera();
    KOSound* sound = m_scene.addNewSound(nullptr);
    KOText* text = m_scene.addNewText(nullptr);
    // Gets the same name as the first entity further down; names need not be unique.
    KOEntity* twin = m_scene.addNewEntity(nullptr);
    light->setName("Lamp");
    entity->setName("Box");
    camera->setName("Eye");
    sound->setName("Hum");
    text->setName("Title");
    twin->setName("Box");

    EXPECT_EQ(m_scene.getObjectsNumber(), 6u);
    EXPECT_EQ(m_scene.getObjectByIndex(0), light) << "creation order across types";
    EXPECT_EQ(m_scene.getObjectByIndex(2), camera);
    EXPECT_EQ(m_scene.getObjectByIndex(6), nullptr);
    EXPECT_EQ(m_scene.getObjectByName("Box"), entity) << "the first of two objects with one name";
    EXPECT_EQ(m_scene.getObjectByName("box"), nullptr) << "names are compared exactly";
    EXPECT_EQ(m_scene.getObjectByName(nullptr), nullptr);

    EXPECT_EQ(m_scene.getEntitiesNumber(), 2u);
    // The index counts entities only: the twin is entity 1 but object 5 overall.
    EXPECT_EQ(m_scene.getEntityByIndex(1), twin);
    EXPECT_EQ(m_scene.getLightByName("Lamp"), light);
    EXPECT_EQ(m_scene.getLightByName("Box"), nullptr) << "per-type lookups see only their type";
    EXPECT_EQ(m_scene.getCameraByName("Eye"), camera);
    EXPECT_EQ(m_scene.getSoundByIndex(0), sound);
    EXPECT_EQ(m_scene.getTextByName("Title"), text);
    EXPECT_EQ(m_scene.getTextByIndex(1), nullptr);

    unsigned int index = 0;
    EXPECT_TRUE(m_scene.getObjectIndex(text, &index));
    // Light, entity, camera and sound hold 0 to 3, so the text is at 4.
    EXPECT_EQ(index, 4u);
    // A light that no scene created: having the right type is not enough to be found.
    KOLight outsider;
    EXPECT_FALSE(m_scene.getObjectIndex(&outsider, &index));
}

TEST_F(SceneTest, CurrentCameraDefaultsToTheFirstAndFollowsDeletions)
{
    EXPECT_EQ(m_scene.getCurrentCamera(), nullptr);
    KOCamera* a = m_scene.addNewCamera();
    KOCamera* b = m_scene.addNewCamera();
    KOCamera* c = m_scene.addNewCamera();
    EXPECT_EQ(m_scene.getCurrentCamera(), a);

    EXPECT_TRUE(m_scene.setCurrentCamera(c));
    KOCamera stranger;
    // A camera from outside is refused and the earlier choice stays.
    EXPECT_FALSE(m_scene.setCurrentCamera(&stranger));
    EXPECT_EQ(m_scene.getCurrentCamera(), c);

    // The cameras a, b, c become b, c, so the current one moves from index 2 to 1; an unchanged
    // index would point past the end.
    m_scene.deleteObject(a);
    EXPECT_EQ(m_scene.getCurrentCamera(), c) << "the index follows the camera";
    // Now the current camera itself goes, from index 1 of b, c. One camera is left, so index 1 is
    // no longer valid and the choice returns to index 0.
    m_scene.deleteObject(c);
    EXPECT_EQ(m_scene.getCurrentCamera(), b) << "past the last camera falls back to the first";
    m_scene.deleteObject(b);
    EXPECT_EQ(m_scene.getCurrentCamera(), nullptr);
}

TEST_F(SceneTest, DeleteObjectUnlinksChildrenInPlaceAndFreesBehaviours)
{
    BehaviorCounts counts;
    KOEntity* parent = m_scene.addNewEntity(nullptr);
    KOLight* child = m_scene.addNewLight();
    KOCamera* grandChild = m_scene.addNewCamera();
    parent->setPosition(KVector3(10, 0, 0));
    parent->setScale(KVector3(2, 2, 2));
    parent->setEulerRotation(KVector3(0, 0, 90));
    child->setPosition(KVector3(1, 0, 0));
    ASSERT_TRUE(child->linkTo(parent));
    ASSERT_TRUE(grandChild->linkTo(child));
    parent->addBehavior(new TestBehavior(parent, &counts));
    // Stores world matrices for the positions read next, and these are what the scene has to
    // preserve on deletion.
    m_scene.updateObjectsMatrices();
    KVector3 childWorld = child->getTransformedPosition();
    KVector3 grandChildWorld = grandChild->getTransformedPosition();

    // The child is moved from the parent's frame to the world's: its local (1, 0, 0) is scaled to
    // (2, 0, 0), turned to (0, 2, 0) and moved to (10, 2, 0), which becomes its own position.
    m_scene.deleteObject(parent);
    EXPECT_EQ(counts.destroyed, 1);
    EXPECT_EQ(m_scene.getObjectsNumber(), 2u);
    EXPECT_EQ(m_scene.getEntitiesNumber(), 0u);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(grandChild->getParent(), child) << "only the deleted object's own links go";
    expectNear(child->getPosition(), childWorld);
    // The parent's factor of 2 has to move into the child, or the child and everything below it
    // would shrink.
    expectNear(child->getScale(), KVector3(2, 2, 2));
    m_scene.updateObjectsMatrices();
    // The grand-child's own values were not rewritten; it stays in place because the child took
    // over the parent's transform.
    expectNear(grandChild->getTransformedPosition(), grandChildWorld);

    // Null and objects of another scene are left alone.
    KScene other;
    KOLight* foreign = other.addNewLight();
    // If the scene freed this light, the other scene would be left with a pointer to freed memory.
    m_scene.deleteObject(foreign);
    m_scene.deleteObject(nullptr);
    EXPECT_EQ(other.getLightsNumber(), 1u);
    EXPECT_EQ(m_scene.getObjectsNumber(), 2u);
}

TEST_F(SceneTest, CopiesKeepBehavioursAndOnlyParentsOfTheirScene)
{
    BehaviorCounts counts;
    KOEntity* parent = m_scene.addNewEntity(nullptr);
    KOLight* light = m_scene.addNewLight();
    light->setName("Lamp");
    light->setRadius(42);
    light->linkTo(parent);
    light->addBehavior(new TestBehavior(light, &counts));

    KOLight* copy = m_scene.addNewLight(*light);
    EXPECT_NE(copy, light);
    EXPECT_STREQ(copy->getName(), "Lamp");
    EXPECT_EQ(copy->getRadius(), 42);
    EXPECT_EQ(copy->getParent(), parent);
    ASSERT_EQ(copy->getBehaviorsNumber(), 1u);
    // The copied behaviour must refer to the copy; with the old owner it would go on acting on the
    // source.
    EXPECT_EQ(copy->getBehavior(0)->getOwner(), copy);
    EXPECT_EQ(m_scene.getLightsNumber(), 2u);

    KScene other;
    KOLight* moved = other.addNewLight(*light);
    EXPECT_EQ(moved->getParent(), nullptr) << "the source's parent lives in another scene";
    // The light and its copy; the one made in the other scene must not be in the list, since the
    // two scenes can be destroyed in any order.
    EXPECT_EQ(parent->getChildsNumber(), 2u);

    // A copied physics entity has no collision object of its own yet.
    KOEntity* body = m_scene.addNewEntity(nullptr);
    // A made-up id, just to have something that a copy could wrongly take over.
    body->createPhysicsProperties()->setCollisionObjectId(7);
    KOEntity* bodyCopy = m_scene.addNewEntity(*body);
    ASSERT_NE(bodyCopy->getPhysicsProperties(), nullptr);
    // Two entities with one id would both claim the same collision object; 0 means none.
    EXPECT_EQ(bodyCopy->getPhysicsProperties()->getCollisionObjectId(), 0u);
    // No physics context made object 7, so the id is cleared before the scene is destroyed.
    body->getPhysicsProperties()->setCollisionObjectId(0);
}

TEST_F(SceneTest, MatricesAreUpdatedParentsFirstWhateverTheOrder)
{
    // The child is created (and so listed) before its parent and grand-parent.
    KOLight* child = m_scene.addNewLight();
    KOEntity* parent = m_scene.addNewEntity(nullptr);
    KOCamera* root = m_scene.addNewCamera();
    child->setPosition(KVector3(0, 0, 1));
    parent->setPosition(KVector3(0, 5, 0));
    root->setPosition(KVector3(100, 0, 0));
    child->linkTo(parent);
    parent->linkTo(root);

    m_scene.updateObjectsMatrices();
    // The offsets add up as (0, 0, 1) + (0, 5, 0) + (100, 0, 0). Updating in list order would
    // build the child from a parent matrix not yet computed.
    expectNear(child->getTransformedPosition(), KVector3(100, 5, 1));
}

TEST_F(SceneTest, DeepChainsUpdateAndDeleteInOnePass)
{
    // 50,000 levels, listed deepest first so that every walk must climb the whole chain; a walk
    // recursing per level or searching the list per object would not finish in time here.
    const unsigned int depth = 50000;
    std::vector<KObject3d*> chain;
    for (unsigned int i = 0; i < depth; i++)
    {
        chain.push_back(m_scene.addNewLight());
        chain.back()->setPosition(KVector3(0, 0, 1));
    }
    // Each light hangs from the next one, so chain[0] is the deepest and the last is the top; the
    // bound i + 1 < depth leaves the top without a parent.
    for (unsigned int i = 0; i + 1 < depth; i++)
        ASSERT_TRUE(chain[i]->linkTo(chain[i + 1]));
    // The refusal requires climbing all 49,999 links from chain[0] to the top.
    EXPECT_FALSE(chain[depth - 1]->linkTo(chain[0])) << "a cycle is still refused";

    // A parent of another scene is used as it stands.
    KScene other;
    KOLight* outside = other.addNewLight();
    outside->setPosition(KVector3(7, 0, 0));
    // Updated by hand because updating m_scene does not cover objects of another scene.
    outside->updateMatrix();
    chain[depth - 1]->linkTo(outside);

    m_scene.updateObjectsMatrices();
    // Each level adds 1 on Z, so the deepest light is at 50,000. Whole numbers of this size are
    // exact in a float, so the long sum does not drift.
    expectNear(chain[0]->getTransformedPosition(), KVector3(7, 0, (float)depth));
    // Light 25,000 has levels 25,000 to 49,999 at and above it, itself included, which makes
    // 25,000 steps.
    expectNear(chain[depth / 2]->getTransformedPosition(), KVector3(7, 0, (float)(depth - depth / 2)));

    // Copies come linked to their source's parent when it is of this scene, each found without a
    // search of the scene.
    std::vector<KObject3d*> copies;
    // The copy of chain[i] joins chain[i + 1] as a second child; copies are not linked to each
    // other.
    for (unsigned int i = 0; i < depth; i++)
        copies.push_back(m_scene.addNewLight(*static_cast<KOLight*>(chain[i])));
    EXPECT_EQ(copies[0]->getParent(), chain[1]);
    EXPECT_EQ(copies[depth - 1]->getParent(), nullptr) << "the source's parent is of another scene";
    m_scene.deleteObjects(copies);
    // Deleting the copies must leave the original chain whole, which the next steps depend on.
    EXPECT_EQ(m_scene.getObjectsNumber(), depth);

    // Every other level goes at once; the survivors keep their place in the world.
    std::vector<KObject3d*> doomed;
    // Takes the odd indices, 25,000 of them, including the top light 49,999. Each survivor
    // therefore loses its direct parent, and none is left with a parent in the scene.
    for (unsigned int i = 1; i < depth; i += 2)
        doomed.push_back(chain[i]);
    doomed.push_back(outside); // not of this scene: skipped
    m_scene.deleteObjects(doomed);
    EXPECT_EQ(m_scene.getObjectsNumber(), depth / 2);
    EXPECT_EQ(m_scene.getLightsNumber(), depth / 2);
    EXPECT_EQ(other.getObjectsNumber(), 1u);
    m_scene.updateObjectsMatrices();
    expectNear(chain[0]->getTransformedPosition(), KVector3(7, 0, (float)depth));
    // Light 2 had 49,998 levels at and above it, and that height is now stored in its own
    // position.
    expectNear(chain[2]->getTransformedPosition(), KVector3(7, 0, (float)(depth - 2)));
}

// Physics

class ScenePhysicsTest : public SceneTest
{
protected:
    // The base set-up runs first, then this context becomes the engine's. A world is opened here
    // so that single shapes and objects can be built without calling preparePhysics.
    void SetUp() override
    {
        SceneTest::SetUp();
        KEngine::getInstance()->setPhysicsContext(&m_physics);
        m_physics.initWorld(KVector3(), KVector3());
    }

    // Only describes a body: no shape or collision object exists until one of the prepare calls.
    // The scene owns the entity returned.
    KOEntity* addBody(const char* name, int shape, const KBox3d& box, float mass = 1.0f)
    {
        KOEntity* entity = m_scene.addNewEntity(nullptr);
        entity->setName(name);
        *entity->getBoundingBox() = box;
        KPhysicsProperties* properties = entity->createPhysicsProperties();
        properties->setCollisionShape(shape);
        properties->setMass(mass);
        return entity;
    }

    // Keeps records of deleted items too, marked as such, so a test can still look up an old id;
    // the live counts leave them out.
    TestPhysicsContext m_physics;
};

TEST_F(ScenePhysicsTest, PrimitiveShapesFromTheScaledBoundingBox)
{
    // A quarter turn about X, which takes the Y axis to Z: the turn expected for shapes whose long
    // side must follow the entity's Z axis.
    KQuaternion standUp;
    standUp.setFromAngles(90, 0, 0);
    struct Case
    {
        int shape;
        const char* kind;
        // The meaning depends on the kind: half extents for the box, the radius for the sphere,
        // radius and height for the others. The capsule's height leaves out its round ends: 6 - 2
        // * 2 = 2. The sphere takes half the longest side, 3.
        KVector3 size;
        // True when the shape is expected inside a compound that turns it upright.
        bool standsUp;
    };
    // A box of 2 x 4 x 6 scaled by 2 on X: 4 x 4 x 6 in the world.
    const Case cases[] = {
        {K_COLLISION_SHAPE_BOX, "box", KVector3(2, 2, 3), false},
        {K_COLLISION_SHAPE_SPHERE, "sphere", KVector3(3, 0, 0), false},
        {K_COLLISION_SHAPE_CONE, "cone", KVector3(2, 6, 0), true},
        {K_COLLISION_SHAPE_CAPSULE, "capsule", KVector3(2, 2, 0), true},
        {K_COLLISION_SHAPE_CYLINDER, "cylinder", KVector3(2, 6, 0), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        KOEntity* entity = addBody(c.kind, c.shape, KBox3d(KVector3(-1, -2, -3), KVector3(1, 2, 3)));
        entity->setScale(KVector3(2, 1, 1));
        // Brings the world matrix up to date with the new scale before the shape is built;
        // otherwise the sizes would be those of the unscaled box.
        entity->updateMatrix();
        ASSERT_TRUE(m_scene.prepareCollisionShape(entity));
        unsigned int id = entity->getPhysicsProperties()->getShapeId();
        const TestPhysicsContext::Shape* shape = &m_physics.shapes[id];
        if (c.standsUp)
        {
            ASSERT_EQ(shape->kind, "multi");
            ASSERT_EQ(shape->children.size(), 1u);
            // A quaternion and its negative are the same rotation, so the dot product may be 1 or
            // -1; the absolute value accepts both.
            EXPECT_NEAR(std::fabs(shape->childRotations[0].dotProduct(standUp)), 1.0f, 1e-5f);
            // Steps from the compound to its one child, so the checks below apply to the primitive
            // in either case.
            shape = &m_physics.shapes[shape->children[0]];
        }
        EXPECT_EQ(shape->kind, c.kind);
        expectNear(shape->size, c.size);
    }
}

TEST_F(ScenePhysicsTest, OffCentreBoxGoesIntoACompoundAndRebuildsCleanly)
{
    KOEntity* entity = addBody("Crate", K_COLLISION_SHAPE_BOX, KBox3d(KVector3(0, 0, 0), KVector3(2, 2, 2)));
    ASSERT_TRUE(m_scene.prepareCollisionShape(entity));
    const TestPhysicsContext::Shape& multi = m_physics.shapes[entity->getPhysicsProperties()->getShapeId()];
    ASSERT_EQ(multi.kind, "multi");
    // The box runs from 0 to 2, so its centre is at (1, 1, 1). The shape is built around its own
    // origin and needs this offset, which the compound supplies.
    expectNear(multi.childPositions[0], KVector3(1, 1, 1));
    // The compound and the box inside it are separate shapes, and both have to be freed.
    EXPECT_EQ(m_physics.liveShapes(), 2u);

    // Building again replaces both shapes.
    ASSERT_TRUE(m_scene.prepareCollisionShape(entity));
    EXPECT_EQ(m_physics.liveShapes(), 2u);

    // A value that matches none of the shapes the scene can build.
    entity->getPhysicsProperties()->setCollisionShape(42);
    EXPECT_FALSE(m_scene.prepareCollisionShape(entity));
    // The old shapes are released even when no new one can be made, so a failed rebuild leaves the
    // entity without a shape.
    EXPECT_EQ(m_physics.liveShapes(), 0u);
}

TEST_F(ScenePhysicsTest, MeshShapesNeedMeshData)
{
    KMeshRef* ref = KMeshRef::getNew(nullptr, "two.mesh");
    KSubMesh* subMeshs = ref->getMesh()->allocSubMeshs(2);
    for (int i = 0; i < 2; i++)
    {
        KVector3* vertices = subMeshs[i].allocVertices(3);
        vertices[1] = KVector3(1, 0, 0);
        vertices[2] = KVector3(0, 1, 0);
        unsigned short* indices = static_cast<unsigned short*>(subMeshs[i].allocIndices(3, K_USHORT));
        indices[0] = 0;
        indices[1] = 1;
        indices[2] = 2;
    }

    // The bounding box is left empty because a hull is made from the mesh's vertices.
    KOEntity* hull = addBody("Hull", K_COLLISION_SHAPE_CONVEX_HULL, KBox3d());
    EXPECT_FALSE(m_scene.prepareCollisionShape(hull)) << "no mesh";
    hull->setMeshRef(ref);
    hull->setScale(KVector3(3, 3, 3));
    hull->updateMatrix();
    ASSERT_TRUE(m_scene.prepareCollisionShape(hull));
    const TestPhysicsContext::Shape& hullShape = m_physics.shapes[hull->getPhysicsProperties()->getShapeId()];
    EXPECT_EQ(hullShape.kind, "hull");
    // Two submeshes of three vertices each; taking the first alone would give 3.
    EXPECT_EQ(hullShape.points, 6u) << "the vertices of every submesh";
    expectNear(hullShape.scale, KVector3(3, 3, 3));

    KOEntity* ground = addBody("Ground", K_COLLISION_SHAPE_TRIANGLE_MESH, KBox3d(), 0.0f);
    ground->setMeshRef(ref);
    ASSERT_TRUE(m_scene.prepareCollisionShape(ground));
    const TestPhysicsContext::Shape& multi = m_physics.shapes[ground->getPhysicsProperties()->getShapeId()];
    ASSERT_EQ(multi.kind, "multi");
    // Each submesh becomes a triangle mesh of its own under the compound.
    ASSERT_EQ(multi.children.size(), 2u);
    EXPECT_EQ(m_physics.shapes[multi.children[0]].kind, "trimesh");

    m_scene.deleteObject(ground);
    m_scene.deleteObject(hull);
    // The ground had three shapes (a compound and two children) and the hull one; freeing only the
    // ids stored in the entities would leave two alive.
    EXPECT_EQ(m_physics.liveShapes(), 0u) << "compound children go with their entity";
    // Released last, after the entities that use it are gone.
    ref->destroy();
}

TEST_F(ScenePhysicsTest, CollisionObjectsCarryThePhysicsValuesAndWorldPlacement)
{
    KOEntity* holder = m_scene.addNewEntity(nullptr);
    holder->setPosition(KVector3(0, 0, 10));
    KOEntity* ball = addBody("Ball", K_COLLISION_SHAPE_SPHERE, KBox3d(KVector3(-1), KVector3(1)), 3.0f);
    ball->setPosition(KVector3(1, 2, 3));
    ball->linkTo(holder);
    KPhysicsProperties* properties = ball->getPhysicsProperties();
    properties->setFriction(0.25f);
    properties->setRestitution(0.75f);
    properties->setLinearDamping(0.1f);
    properties->setAngularDamping(0.2f);
    properties->setAngularFactor(0.5f);
    properties->setLinearFactor(KVector3(1, 0, 1));
    // The body is placed from the world matrix, so this has to come before the object is built.
    m_scene.updateObjectsMatrices();

    ASSERT_TRUE(m_scene.prepareCollisionObject(ball));
    unsigned int id = properties->getCollisionObjectId();
    ASSERT_NE(id, 0u);
    const TestPhysicsContext::Object& object = m_physics.objects[id];
    EXPECT_FALSE(object.ghost);
    EXPECT_EQ(object.mass, 3.0f);
    // The ball's local Z of 3 plus the holder's 10 gives 13; using the local position would put
    // the body at 3.
    expectNear(object.position, KVector3(1, 2, 13));
    EXPECT_EQ(object.friction, 0.25f);
    EXPECT_EQ(object.restitution, 0.75f);
    EXPECT_EQ(object.linearDamping, 0.1f);
    EXPECT_EQ(object.angularDamping, 0.2f);
    EXPECT_EQ(object.angularFactor, 0.5f);
    expectNear(object.linearFactor, KVector3(1, 0, 1));

    // Preparing again replaces the object; a ghost is made as a ghost; an inactive entity's
    // object is taken out of the world.
    properties->setGhost(true);
    // Ghost and inactive are tested together: the object is still created and keeps its id, but is
    // not in the world.
    ball->setActive(false);
    ASSERT_TRUE(m_scene.prepareCollisionObject(ball));
    // The variable still has the first id, while the properties now hold that of the replacement.
    EXPECT_TRUE(m_physics.objects[id].deleted);
    EXPECT_TRUE(m_physics.objects[properties->getCollisionObjectId()].ghost);
    EXPECT_FALSE(m_physics.objects[properties->getCollisionObjectId()].inWorld);
    EXPECT_EQ(m_physics.liveObjects(), 1u);

    KOEntity* plain = m_scene.addNewEntity(nullptr);
    EXPECT_FALSE(m_scene.prepareCollisionObject(plain)) << "no physics properties";
    KEngine::getInstance()->setPhysicsContext(nullptr);
    EXPECT_FALSE(m_scene.prepareCollisionObject(ball));
    // Put back so that the clean-up after the test runs with the context that made the remaining
    // objects.
    KEngine::getInstance()->setPhysicsContext(&m_physics);
}

TEST_F(ScenePhysicsTest, ConstraintsBindToTheNamedParentAndDieWithIt)
{
    KOEntity* door = addBody("Door", K_COLLISION_SHAPE_BOX, KBox3d(KVector3(-1), KVector3(1)));
    KOEntity* frame = addBody("Frame", K_COLLISION_SHAPE_BOX, KBox3d(KVector3(-1), KVector3(1)), 0.0f);
    // The constraint belongs to the door, the moving side, and refers to the frame by name only,
    // so the parent is looked up when constraints are prepared.
    KPhysicsConstraint* hinge = door->getPhysicsProperties()->createConstraint();
    hinge->setParentName("Frame");
    hinge->setPivot(KVector3(1, 0, 0));
    hinge->setLowerAngularLimit(KVector3(0, 0, -90));
    hinge->setUpperAngularLimit(KVector3(0, 0, 90));
    hinge->setDisableParentCollision(true);

    EXPECT_FALSE(m_scene.prepareConstraints(door)) << "no collision objects yet";
    // Collision objects have to exist on both sides before a joint can refer to them, whatever
    // order the entities were created in.
    m_scene.preparePhysics();
    ASSERT_NE(hinge->getConstraintId(), 0u);
    const TestPhysicsContext::Constraint& made = m_physics.constraints[hinge->getConstraintId()];
    EXPECT_EQ(made.parent, frame->getPhysicsProperties()->getCollisionObjectId());
    EXPECT_EQ(made.object, door->getPhysicsProperties()->getCollisionObjectId());
    expectNear(made.pivot, KVector3(1, 0, 0));
    expectNear(made.lowerAngular, KVector3(0, 0, -90));
    expectNear(made.upperAngular, KVector3(0, 0, 90));
    // The linear limits were not set, so they stay at zero and the joint allows no sliding.
    expectNear(made.lowerLinear, KVector3());
    EXPECT_TRUE(made.disableParentCollision);

    // Deleting the parent removes the joint that holds on to it.
    unsigned int constraintId = hinge->getConstraintId();
    m_scene.deleteObject(frame);
    EXPECT_TRUE(m_physics.constraints[constraintId].deleted);
    // The description stays with the door, but its id returns to 0, so it can be prepared again
    // and the dead joint is not freed twice.
    EXPECT_EQ(hinge->getConstraintId(), 0u);
    EXPECT_FALSE(m_scene.prepareConstraints(door)) << "the parent is gone";

    // The name now finds an existing entity, so the refusal can only come from the check against
    // the entity itself.
    hinge->setParentName("Door");
    EXPECT_FALSE(m_scene.prepareConstraints(door)) << "an entity is not its own parent";

    m_scene.deleteObject(door);
    EXPECT_EQ(m_physics.liveObjects(), 0u);
    EXPECT_EQ(m_physics.liveShapes(), 0u);
}

TEST_F(ScenePhysicsTest, PreparePhysicsBuildsAFreshWorldWithTheScenesGravity)
{
    addBody("A", K_COLLISION_SHAPE_BOX, KBox3d(KVector3(-1), KVector3(1)));
    addBody("B", K_COLLISION_SHAPE_SPHERE, KBox3d(KVector3(-1), KVector3(1)));
    // An entity without physics properties, which must be passed over: two live objects are
    // expected, not three.
    m_scene.addNewEntity(nullptr);
    m_scene.setGravity(KVector3(0, 0, -3));
    // The set-up has already opened a world, so the test compares with this starting count.
    int worlds = m_physics.worlds;

    m_scene.preparePhysics();
    EXPECT_EQ(m_physics.worlds, worlds + 1);
    expectNear(m_physics.gravity, KVector3(0, 0, -3));
    EXPECT_EQ(m_physics.liveObjects(), 2u);

    m_scene.clearPhysics();
    EXPECT_EQ(m_physics.liveObjects(), 0u);
    EXPECT_EQ(m_physics.liveShapes(), 0u);
    // The properties stay but their id is reset, since a leftover id would point at an object that
    // is gone.
    EXPECT_EQ(m_scene.getEntityByName("A")->getPhysicsProperties()->getCollisionObjectId(), 0u);
}

} // namespace
