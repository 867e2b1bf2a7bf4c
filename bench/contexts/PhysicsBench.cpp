// updateSimulation on 1,000 boxes falling in a 10 x 10 x 10 grid onto a static floor, against the
// limit: raw Bullet stepping the same world, built the same way (same world classes, shapes, masses,
// sleeping thresholds and step arguments). Every iteration builds both worlds afresh (untimed) and
// times the same 30 steps of each (in alternating order), so both see free fall, impacts and piling; the reported ratio is
// median(context) / median(limit).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "KBulletContext.h"
#include "KQuaternion.h"
#include "KVector3.h"

namespace {

using kbench::median;
using kbench::seconds;

constexpr int GRID = 10;
constexpr int STEPS = 30;
constexpr float SPACING = 1.5f;

KVector3 boxPosition(int i, int j, int k)
{
    return KVector3((i - GRID / 2) * SPACING, (j - GRID / 2) * SPACING, 1.0f + k * SPACING);
}

// Each createRigidBody call overwrites id, as no body is addressed again. Sizes, positions and
// masses must match those in RawWorld, or the ratio compares different work.
void buildContextWorld(KBulletContext* physics)
{
    physics->initWorld(KVector3(-100.0f), KVector3(100.0f));
    unsigned int floorShape = 0, boxShape = 0, id = 0;
    physics->createBoxShape(&floorShape, KVector3(50, 50, 1));
    physics->createRigidBody(&id, floorShape, KVector3(0, 0, -1), KQuaternion(), 0);
    physics->createBoxShape(&boxShape, KVector3(0.5f));
    for (int i = 0; i < GRID; i++)
        for (int j = 0; j < GRID; j++)
            for (int k = 0; k < GRID; k++)
                physics->createRigidBody(&id, boxShape, boxPosition(i, j, k), KQuaternion(), 1);
}

// Member order matters: world takes the addresses of the four members above it, so they must be
// constructed before it and destroyed after it.
struct RawWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape floorShape{btVector3(50, 50, 1)};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btDefaultMotionState>> motionStates;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    RawWorld()
    {
        world.setGravity(btVector3(0, 0, -10));
        add(&floorShape, btVector3(0, 0, -1), 0);
        for (int i = 0; i < GRID; i++)
            for (int j = 0; j < GRID; j++)
                for (int k = 0; k < GRID; k++)
                {
                    KVector3 p = boxPosition(i, j, k);
                    add(&boxShape, btVector3(p.x, p.y, p.z), 1);
                }
    }
    // The bodies are destroyed before world, being declared after it, so they leave it first;
    // otherwise world would hold dangling pointers during its own destruction.
    ~RawWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    void add(btCollisionShape* shape, const btVector3& position, float mass)
    {
        btVector3 inertia(0, 0, 0);
        // Mass 0 keeps zero inertia, which Bullet treats as a static body.
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        // The body keeps this raw pointer; it stays valid when the vector grows because only the
        // unique_ptr moves.
        motionStates.emplace_back(new btDefaultMotionState(btTransform(btQuaternion(0, 0, 0, 1), position)));
        btRigidBody::btRigidBodyConstructionInfo info(mass, motionStates.back().get(), shape, inertia);
        bodies.emplace_back(new btRigidBody(info));
        bodies.back()->setSleepingThresholds(0.2f, 0.2f);
        world.addRigidBody(bodies.back().get());
    }
    // Time step and fixed substep are both a sixth of a second, so each call advances exactly one
    // substep; 30 calls simulate 5 seconds, enough for the top boxes to land.
    void step() { world.stepSimulation(0.16666667f, 1, btScalar(1.0) / 6); }
};



void BM_UpdateSimulation(benchmark::State& state)
{
    std::vector<double> contextTimes, limitTimes;
    for (auto _ : state)
    {
        KBulletContext physics;
        buildContextWorld(&physics);
        std::unique_ptr<RawWorld> raw(new RawWorld());

        auto runContext = [&] {
            for (int s = 0; s < STEPS; s++)
                physics.updateSimulation();
        };
        auto runLimit = [&] {
            for (int s = 0; s < STEPS; s++)
                raw->step();
        };
        // The order alternates so neither side always runs on a warmer cache.
        double context, limit;
        // The count of finished iterations picks the order: even runs the context first, odd the
        // limit.
        if (contextTimes.size() % 2 == 0)
        {
            context = seconds(runContext);
            limit = seconds(runLimit);
        }
        else
        {
            limit = seconds(runLimit);
            context = seconds(runContext);
        }
        benchmark::ClobberMemory();
        contextTimes.push_back(context);
        limitTimes.push_back(limit);
        // Only the context's time counts towards the benchmark's minimum time; the limit reaches
        // the report through the counters.
        state.SetIterationTime(context);
    }
    double limit = median(limitTimes);
    state.counters["ratio"] = limit > 0.0 ? median(contextTimes) / limit : 0.0;
    state.counters["goal"] = 1.1;
    state.counters["limit_ms_per_step"] = limit * 1e3 / STEPS;
    state.counters["context_ms_per_step"] = median(contextTimes) * 1e3 / STEPS;
}

} // namespace

BENCHMARK(BM_UpdateSimulation)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);
