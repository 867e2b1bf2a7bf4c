// Helpers for the engine, level, scene and game tests: a fixture that leaves the engine singleton
// as it found it, a loader-backed tiny text format for every resource kind, and small recording
// doubles of the physics, script and system services (the real Bullet, Lua and window services
// live in other libraries and are tested there).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "KBehavior.h"
#include "KEngine.h"
#include "KFont.h"
#include "KImage.h"
#include "KInputContext.h"
#include "KMesh.h"
#include "KPhysicsContext.h"
#include "KQuaternion.h"
#include "KScriptContext.h"
#include "KSound.h"
#include "KSystemContext.h"
#include "KTools.h"
#include "KVector3.h"

#include "TaggedLoaders.h"
#include "TestSupport.h"

namespace enginetest {

// The tiny resource format: a file holding "<tag> <number>". A loader accepts a file whose tag is
// its own and fills its target from the number; every call is counted, so tests see when data is
// (or is not) read.
struct LoadCounts
{
    // These fields count attempts, not successes: each loader raises its own before it looks at
    // the file. A chain that asks a loader and is refused still adds one.
    int meshes = 0;
    int images = 0;
    int sounds = 0;
    int fonts = 0;
    int levels = 0;
};
inline LoadCounts& loadCounts()
{
    // A static local of an inline function is one object for the whole program, so all test files
    // share these counts. It is returned by reference so that SetUp can reset it by assignment.
    static LoadCounts counts;
    return counts;
}

using ktest::readTagged;

// "mesh N": N submeshes.
inline bool loadTestMesh(const char* filename, void* data)
{
    loadCounts().meshes++;
    int count = 0;
    // A negative number is refused before the cast below, where -1 would turn into 4294967295
    // submeshes with a 32-bit unsigned int. Zero is accepted and gives a mesh without submeshes.
    if (!readTagged(filename, "mesh", &count) || count < 0)
        return false;
    // The target arrives as an untyped pointer, so this function may be registered only with the
    // mesh chain. The same holds for the other loaders and their kinds.
    static_cast<KMesh*>(data)->allocSubMeshs((unsigned int)count);
    return true;
}

// The shared tagged loaders ("image W", "sound N", "font N"), counted.
inline bool loadTestImage(const char* filename, void* data)
{
    loadCounts().images++;
    return ktest::loadTaggedImage(filename, data);
}

inline bool loadTestSound(const char* filename, void* data)
{
    loadCounts().sounds++;
    return ktest::loadTaggedSound(filename, data);
}

inline bool loadTestFont(const char* filename, void* data)
{
    loadCounts().fonts++;
    return ktest::loadTaggedFont(filename, data);
}

// Writes a file and moves its modification time by secondsAhead, so a rewrite is seen as a change
// even on file systems with coarse time stamps.
inline void writeWithTime(const std::string& path, const std::string& text, int secondsAhead = 0)
{
    // A fatal assertion leaves just this helper, not the calling test, and it requires the
    // function to return void.
    ASSERT_TRUE(ktest::writeFile(path, text));
    // The shift starts from the time the write has just produced, not from the file's earlier
    // time. Rewriting with secondsAhead 2 stamps the file two seconds after the rewrite, while the
    // default 0 leaves the time as written.
    auto time = std::filesystem::last_write_time(path) + std::chrono::seconds(secondsAhead);
    std::filesystem::last_write_time(path, time);
}

// Clears the engine singleton's wiring before and after every test, so tests (of every engine
// test file) never see each other's loaders, services, level or game.
class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resetting here as well as in TearDown covers tests that ran earlier without this fixture
        // and left something in the singleton.
        resetEngine();
        loadCounts() = LoadCounts();
        KEngine* engine = KEngine::getInstance();
        // One loader per resource kind, added after the reset so that it is first in its chain. A
        // test that adds another loader of the same kind gets it asked second.
        engine->getMeshLoader()->addLoader(loadTestMesh);
        engine->getImageLoader()->addLoader(loadTestImage);
        engine->getSoundLoader()->addLoader(loadTestSound);
        engine->getFontLoader()->addLoader(loadTestFont);
    }
    // Runs while the members of the derived fixture still exist, so the engine drops its service
    // pointers before those services are destroyed.
    void TearDown() override { resetEngine(); }

    static void resetEngine()
    {
        ktest::clearEngineLoaders();
        KEngine* engine = KEngine::getInstance();
        engine->getRendererManager()->clear();
        engine->setSoundContext(nullptr);
        engine->setRenderingContext(nullptr);
        engine->setPhysicsContext(nullptr);
        engine->setScriptContext(nullptr);
        engine->setInputContext(nullptr);
        engine->setSystemContext(nullptr);
        engine->setPackageManager(nullptr);
        engine->setGame(nullptr);
        engine->setRenderer(nullptr);
        // A null request cancels a pending one, which would otherwise be carried out by the next
        // test that calls updateRequests.
        engine->requestLoadLevel(nullptr);
        // The active flag is switched on, not cleared, so a test that deactivated the engine does
        // not affect the next one.
        engine->setActive(true);
    }

    // The framework builds a new fixture object for each test, so files written by one test are
    // not found by another.
    ktest::ScratchDir m_dir;
};

// A behaviour that counts its updates and ends, and runs an optional action on each update.
struct BehaviorCounts
{
    int updates = 0;
    // Raised by the destructor, which makes it the way to check that an owner really freed its
    // behaviours. Copies add to the same number.
    int destroyed = 0;
};

class TestBehavior : public KBehavior
{
public:
    // The counter is borrowed and must outlive the behaviour, because the destructor still writes
    // to it.
    TestBehavior(KObject3d* owner, BehaviorCounts* counts) : KBehavior(owner), m_counts(counts) {}
    ~TestBehavior() override { m_counts->destroyed++; }
    const char* getName() override { return "TestBehavior"; }
    // A copy reports to the same counter as its source and gets its own copy of the action.
    // Whatever the action captured by reference stays shared between the two.
    KBehavior* getCopy(KObject3d* owner) override
    {
        TestBehavior* copy = new TestBehavior(owner, m_counts);
        copy->m_action = m_action;
        return copy;
    }
    void update() override
    {
        // Counted before the action runs, so an action that reads the counter sees the current
        // update included: 1 on the first.
        m_counts->updates++;
        if (m_action)
            m_action();
    }
    // Empty by default, in which case an update just counts. Calling an empty std::function would
    // throw, hence the check in update.
    std::function<void()> m_action;

private:
    BehaviorCounts* m_counts;
};

// System service with a fixed working directory.
class TestSystemContext : public KSystemContext
{
public:
    explicit TestSystemContext(const std::string& directory) : m_directory(directory) {}
    void getScreenSize(unsigned int* width, unsigned int* height) const override { *width = 640; *height = 480; }
    void setCursorPosition(int, int) override {}
    void hideCursor() override {}
    void showCursor() override {}
    // The pointer refers to the context's own string, so it is valid for as long as the context
    // lives.
    const char* getWorkingDirectory() const override { return m_directory.c_str(); }
    // The clock stands still, so a difference between two ticks is 0.
    unsigned int getSystemTick() const override { return 0; }

private:
    std::string m_directory;
};

// Script service that records what the engine asks of it; onCall runs inside callFunction, as a
// script's code would.
class TestScriptContext : public KScriptContext
{
public:
    void runScript(const char* filename) override
    {
        // Notes a script change requested from inside onCall, when a real script's function would
        // still be executing.
        if (m_inCall)
            runScriptDuringCall = true;
        scripts.push_back(filename ? filename : "<none>");
        m_running = filename && filename[0];
    }
    // The two-step call is always refused, so calls made with arguments or results leave no trace
    // in the record.
    bool startCallFunction(const char*) override { return false; }
    bool endCallFunction(int) override { return false; }
    bool callFunction(const char* name) override
    {
        // Without a running script the call is neither recorded nor passed to onCall, so the list
        // holds accepted calls in order.
        if (!m_running)
            return false;
        calls.push_back(name);
        if (onCall)
        {
            // The flag brackets the callback so that runScript can tell whether it was reached
            // from inside it.
            m_inCall = true;
            onCall(name);
            m_inCall = false;
        }
        return true;
    }
    void addFunction(const char*, KScriptFunction) override {}
    int getArgsNumber() const override { return 0; }
    void getIntArray(unsigned int, int*, unsigned int) override {}
    void getFloatArray(unsigned int, float*, unsigned int) override {}
    const char* getString(unsigned int) override { return nullptr; }
    int getInteger(unsigned int) override { return 0; }
    float getFloat(unsigned int) override { return 0.0f; }
    void* getPointer(unsigned int) override { return nullptr; }
    void pushIntArray(const int*, unsigned int) override {}
    void pushFloatArray(const float*, unsigned int) override {}
    void pushString(const char*) override {}
    void pushBoolean(bool) override {}
    void pushInteger(int) override {}
    void pushFloat(float) override {}
    void pushPointer(void*) override {}

    std::vector<std::string> scripts;
    std::vector<std::string> calls;
    std::function<void(const char*)> onCall;
    bool runScriptDuringCall = false;

private:
    bool m_running = false;
    bool m_inCall = false;
};

// Input service that only counts end-of-frame flushes.
class TestInputContext : public KInputContext
{
public:
    void createKey(const char*) override {}
    void createAxis(const char*, bool) override {}
    void createProperty(const char*) override {}
    void downKey(const char*) override {}
    void upKey(const char*) override {}
    void setAxis(const char*, float) override {}
    void setProperty(const char*, int) override {}
    // The queries below give constant answers whatever was fed in above, so code driven by this
    // service sees idle input.
    bool isKeyPressed(const char*) const override { return false; }
    bool onKeyDown(const char*) const override { return false; }
    bool onKeyUp(const char*) const override { return false; }
    float getAxis(const char*) const override { return 0.0f; }
    int getProperty(const char*) const override { return 0; }
    void beginTouch(unsigned int, const KVector2&) override {}
    void updateTouch(unsigned int, const KVector2&) override {}
    void endTouch(unsigned int, const KVector2&) override {}
    void cancelTouch(unsigned int, const KVector2&) override {}
    KVector2 getTouchPosition(unsigned int) const override { return KVector2(); }
    KVector2 getLastTouchPosition(unsigned int) const override { return KVector2(); }
    K_TOUCH_PHASE getTouchPhase(unsigned int) const override { return K_TOUCH_NONE; }
    void flush() override { flushes++; }

    int flushes = 0;
};

// Physics service that keeps what it was asked to build. Ids count from 1 per kind and are never
// reused, as the real context's. A step moves every dynamic body by gravity / 10.
class TestPhysicsContext : public KPhysicsContext
{
public:
    struct Shape
    {
        std::string kind;
        KVector3 size;    // half extents for a box; (radius, height, 0) otherwise
        // For a hull this is the number of vertices, for a triangle mesh the number of indices; it
        // stays 0 for the other kinds.
        unsigned int points = 0;
        KVector3 scale;
        // The three child lists run in parallel: entry i of each describes the same child, so they
        // must grow together as in addChildShape.
        std::vector<unsigned int> children;
        std::vector<KVector3> childPositions;
        std::vector<KQuaternion> childRotations;
        // Deleted entries are marked and kept, because an id is an index into the vector and
        // erasing one would shift those after it.
        bool deleted = false;
    };
    struct Object
    {
        unsigned int shape = 0;
        bool ghost = false;
        float mass = 0.0f;
        KVector3 position;
        KQuaternion rotation;
        float friction = 0.0f, restitution = 0.0f, linearDamping = 0.0f, angularDamping = 0.0f;
        float angularFactor = 0.0f;
        KVector3 linearFactor;
        // Cleared by deactivateObject. The object keeps its id and transform but is passed over by
        // the simulation step.
        bool inWorld = true;
        bool deleted = false;
        // Counts explicit setObjectTransform calls. Movement by a simulation step does not add to
        // it, so a test can tell the two apart.
        int transformsSet = 0;
    };
    struct Constraint
    {
        unsigned int parent = 0, object = 0;
        KVector3 pivot, lowerLinear, upperLinear, lowerAngular, upperAngular;
        bool disableParentCollision = false;
        bool deleted = false;
    };

    // Starts from empty lists, each with one placeholder in slot 0, so that id 0 means "none" and
    // the first id handed out is 1. Ids from before this call must not be used afterwards. Both
    // arguments are ignored.
    void initWorld(const KVector3&, const KVector3&) override
    {
        worlds++;
        shapes.assign(1, Shape());
        objects.assign(1, Object());
        constraints.assign(1, Constraint());
        // A fixed value that keeps the arithmetic simple: a step adds -10 * 0.1 = -1 to z.
        gravity = KVector3(0.0f, 0.0f, -10.0f);
    }
    void destroyWorld() override {}
    void setSimulationQuality(int) override {}
    void updateSimulation() override
    {
        // Steps are counted even if nothing moves. Displacement is constant, with no velocity
        // building up: under the initial gravity a body at z = 5 is at 4 after one step and 3
        // after two. Ghosts, deactivated or deleted bodies and those of mass 0 stay put, and so
        // does the placeholder, whose mass is 0.
        steps++;
        for (Object& object : objects)
            if (!object.deleted && !object.ghost && object.mass > 0.0f && object.inWorld)
                object.position += gravity * 0.1f;
    }
    void setWorldGravity(const KVector3& value) override { gravity = value; }
    void createGhost(unsigned int* id, unsigned int shape, const KVector3& position, const KQuaternion& rotation) override
    {
        // The ghost gets a tiny positive mass, so the mass test in updateSimulation would let it
        // fall. The flag set on the next line is what keeps it in place.
        createRigidBody(id, shape, position, rotation, 1e-7f);
        objects[*id].ghost = true;
    }
    void createRigidBody(unsigned int* id, unsigned int shape, const KVector3& position, const KQuaternion& rotation,
                         float mass) override
    {
        Object object;
        object.shape = shape;
        object.position = position;
        object.rotation = rotation;
        object.mass = mass;
        // The object is appended before its id is taken from the size: with just the placeholder
        // present, the size becomes 2 and the id is 1.
        objects.push_back(object);
        *id = (unsigned int)objects.size() - 1;
    }
    // Like the setters below, this ignores id 0, ids out of range and deleted objects, so a call
    // on a stale id changes nothing.
    void activateObject(unsigned int id) override { if (live(id)) objects[id].inWorld = true; }
    void deactivateObject(unsigned int id) override { if (live(id)) objects[id].inWorld = false; }
    void deleteObject(unsigned int* id) override
    {
        // The check makes deleting id 0 or an already deleted object harmless. The caller's id is
        // zeroed in either case, so it cannot be used by mistake later.
        if (live(*id))
            objects[*id].deleted = true;
        *id = 0;
    }
    void enableObjectKinematic(unsigned int) override {}
    void noObjectOperation(unsigned int) override {}
    void setObjectShape(unsigned int id, unsigned int shape) override { if (live(id)) objects[id].shape = shape; }
    void setObjectMass(unsigned int id, float mass) override { if (live(id)) objects[id].mass = mass; }
    void setObjectRestitution(unsigned int id, float v) override { if (live(id)) objects[id].restitution = v; }
    void setObjectFriction(unsigned int id, float v) override { if (live(id)) objects[id].friction = v; }
    void setObjectLinearFactor(unsigned int id, const KVector3& v) override { if (live(id)) objects[id].linearFactor = v; }
    void setObjectAngularFactor(unsigned int id, float v) override { if (live(id)) objects[id].angularFactor = v; }
    void setObjectDamping(unsigned int id, float linear, float angular) override
    {
        if (!live(id))
            return;
        objects[id].linearDamping = linear;
        objects[id].angularDamping = angular;
    }
    void setObjectTransform(unsigned int id, const KVector3& position, const KQuaternion& rotation) override
    {
        // The early return also keeps the count unchanged, so transformsSet reflects calls that
        // took effect.
        if (!live(id))
            return;
        objects[id].position = position;
        objects[id].rotation = rotation;
        objects[id].transformsSet++;
    }
    void getObjectTransform(unsigned int id, KVector3* position, KQuaternion* rotation) const override
    {
        // For an object that is not live the outputs are left untouched, so the caller has to give
        // them values beforehand.
        if (!live(id))
            return;
        *position = objects[id].position;
        *rotation = objects[id].rotation;
    }
    void setObjectUserData(unsigned int, unsigned int) override {}
    unsigned int getObjectUserData(unsigned int) const override { return 0; }
    void addObjectCentralForce(unsigned int, const KVector3&) override {}
    void getObjectCentralForce(unsigned int, KVector3*) const override {}
    void addObjectTorque(unsigned int, const KVector3&) override {}
    void getObjectTorque(unsigned int, KVector3*) const override {}
    void clearObjectForces(unsigned int) override {}
    // No contact or ray hit is ever reported. The outputs of a ray query are not written, so they
    // mean nothing after the false result.
    unsigned int getObjectCollisions(unsigned int, unsigned int*, unsigned int) const override { return 0; }
    bool isObjectsCollision(unsigned int, unsigned int) const override { return false; }
    bool isRayHit(const KVector3&, const KVector3&, unsigned int*, KVector3*, KVector3*) const override { return false; }
    void createMultiShape(unsigned int* id) override { *id = addShape("multi", KVector3()); }
    void createBoxShape(unsigned int* id, const KVector3& half) override { *id = addShape("box", half); }
    // The radius goes into x and the unused components stay 0, so radius 2 is recorded as (2, 0,
    // 0).
    void createSphereShape(unsigned int* id, float radius) override { *id = addShape("sphere", KVector3(radius, 0, 0)); }
    void createConeShape(unsigned int* id, float radius, float height) override { *id = addShape("cone", KVector3(radius, height, 0)); }
    void createCapsuleShape(unsigned int* id, float radius, float height) override { *id = addShape("capsule", KVector3(radius, height, 0)); }
    void createCylinderShape(unsigned int* id, float radius, float height) override { *id = addShape("cylinder", KVector3(radius, height, 0)); }
    void createConvexHullShape(unsigned int* id, const KVector3*, unsigned int count, const KVector3& scale) override
    {
        *id = addShape("hull", KVector3());
        // addShape has just stored the new id, so the index is valid here. The vertices themselves
        // are not kept, just their number and the scale.
        shapes[*id].points = count;
        shapes[*id].scale = scale;
    }
    void createTriangleMeshShape(unsigned int* id, const KVector3*, unsigned int, const void*, unsigned int indices,
                                 K_TYPES, const KVector3& scale) override
    {
        *id = addShape("trimesh", KVector3());
        // Records the index count, not the vertex count: two separate triangles give 6.
        shapes[*id].points = indices;
        shapes[*id].scale = scale;
    }
    void deleteShape(unsigned int* id) override
    {
        // Checks the range but not whether the shape was already deleted, since marking it twice
        // changes nothing. Slot 0 is never marked.
        if (*id && *id < shapes.size())
            shapes[*id].deleted = true;
        *id = 0;
    }
    void addChildShape(unsigned int multi, unsigned int shape, const KVector3& position, const KQuaternion& rotation) override
    {
        // The multi id is used directly as an index, so it must be one handed out since the last
        // initWorld. The child is stored by id and remains a shape of its own, to be deleted
        // separately.
        shapes[multi].children.push_back(shape);
        shapes[multi].childPositions.push_back(position);
        shapes[multi].childRotations.push_back(rotation);
    }
    void createConstraint(unsigned int* id, unsigned int parent, unsigned int object, const KVector3& pivot,
                          bool disableParentCollision) override
    {
        // Parent and object ids are stored as given, without being looked up, so a test can check
        // exactly what was passed. Limits stay at their defaults until the two setters below are
        // called.
        Constraint constraint;
        constraint.parent = parent;
        constraint.object = object;
        constraint.pivot = pivot;
        constraint.disableParentCollision = disableParentCollision;
        constraints.push_back(constraint);
        *id = (unsigned int)constraints.size() - 1;
    }
    void setLinearLimit(unsigned int id, const KVector3& lower, const KVector3& upper) override
    {
        // Needs an id from createConstraint, because it indexes the list directly. setAngularLimit
        // has the same precondition.
        constraints[id].lowerLinear = lower;
        constraints[id].upperLinear = upper;
    }
    void setAngularLimit(unsigned int id, const KVector3& lower, const KVector3& upper) override
    {
        constraints[id].lowerAngular = lower;
        constraints[id].upperAngular = upper;
    }
    void deleteConstraint(unsigned int* id) override
    {
        // Follows the deletion scheme of shapes: mark the entry, keep its slot, and zero the
        // caller's id.
        if (*id && *id < constraints.size())
            constraints[*id].deleted = true;
        *id = 0;
    }

    unsigned int liveObjects() const
    {
        unsigned int count = 0;
        // Starts at 1 to leave out the placeholder. Deactivated objects still count, since they
        // exist outside the world: three created, one deactivated and one deleted gives 2.
        for (size_t i = 1; i < objects.size(); i++)
            count += objects[i].deleted ? 0 : 1;
        return count;
    }
    unsigned int liveShapes() const
    {
        unsigned int count = 0;
        // Children of a multi shape are counted on their own, so a multi shape with two children
        // adds 3.
        for (size_t i = 1; i < shapes.size(); i++)
            count += shapes[i].deleted ? 0 : 1;
        return count;
    }

    // The initial single entries make ids start at 1 even if a test never calls initWorld.
    std::vector<Shape> shapes = std::vector<Shape>(1);
    std::vector<Object> objects = std::vector<Object>(1);
    std::vector<Constraint> constraints = std::vector<Constraint>(1);
    KVector3 gravity;
    // Not reset by initWorld, so a test can see that the world was built again. The step count
    // likewise runs on across worlds.
    int worlds = 0;
    int steps = 0;

private:
    // The order matters: 0 and out-of-range ids are rejected before the vector is indexed.
    bool live(unsigned int id) const { return id && id < objects.size() && !objects[id].deleted; }
    unsigned int addShape(const char* kind, const KVector3& size)
    {
        // Points, scale and children keep their defaults here; the hull and mesh creators fill in
        // what they need through the returned id.
        Shape shape;
        shape.kind = kind;
        shape.size = size;
        shapes.push_back(shape);
        return (unsigned int)shapes.size() - 1;
    }
};

// The tolerance applies to each axis separately, not to the distance between the points, and a
// failure on one axis does not stop the checks on the others.
inline void expectNear(const KVector3& actual, const KVector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace enginetest
