// Cost of one physics step of the scene-synced world against bare Bullet stepping the
// same bodies: 40 boxes on a static ground, 30 resting dynamic ones and 10 kinematic ones
// sliding along z as items on the belt do; and n items riding a moving belt segment as
// its children, against bare Bullet moving the same bodies with the belt.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backend/headless/HeadlessPlatform.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/runtime.h"

namespace {

constexpr int kBodies = 40;
constexpr int kKinematic = 10;
constexpr float kStep = 0.02f;
constexpr float kSlide = 2.0f * kStep;
constexpr float kWrap = 10.0f;
constexpr int kWarmUp = 100;

// Where box i starts: a grid resting on the ground's top at y = 0.
btVector3 Place(int i) {
    return {static_cast<float>(i % 8) * 1.5f - 5.25f, 0.5f, static_cast<float>(i / 8) * 1.5f - 3.0f};
}
bool IsKinematic(int i) { return i % (kBodies / kKinematic) == 0; }
float Slid(float z) { return z + kSlide > kWrap ? -kWrap : z + kSlide; }

std::string BenchDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string("beltsmash-bench-") + name);
    std::filesystem::remove_all(dir);
    return dir.string();
}

void BM_StepFortyBodies(benchmark::State& state) {
    bs::DebugLog::SetQuiet(true);
    auto dir = BenchDir("physics");
    auto h = bs::MakeHeadlessRuntime(dir, 1);
    bs::Runtime& rt = *h.runtime;
    bs::GameObject* ground = rt.CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<bs::BoxCollider>()->size = {40, 1, 40};
    std::vector<bs::Transform*> sliding;
    for (int i = 0; i < kBodies; ++i) {
        bs::GameObject* o = rt.CreateObject("Box " + std::to_string(i));
        btVector3 p = Place(i);
        o->transform().SetPosition({p.x(), p.y(), p.z()});
        o->AddComponent<bs::BoxCollider>();
        auto* rb = o->AddComponent<bs::Rigidbody>();
        rb->isKinematic = IsKinematic(i);
        if (rb->isKinematic) sliding.push_back(&o->transform());
    }
    bs::PhysicsWorld& world = rt.physics();
    auto slide = [&] {
        for (bs::Transform* t : sliding) {
            bs::Vector3 p = t->position();
            t->SetPosition({p.x, p.y, Slid(p.z)});
        }
    };
    for (int i = 0; i < kWarmUp; ++i) {
        slide();
        world.PhysicsStep(kStep);
    }
    for (auto _ : state) {
        slide();
        world.PhysicsStep(kStep);
    }
    h = {};
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StepFortyBodies)->Unit(benchmark::kMicrosecond);

// A plain Bullet world with the game's gravity over a fixed ground box, its top at y = 0.
struct BareWorld {
    explicit BareWorld(const btVector3& groundHalf)
        : groundShape(groundHalf), ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape)) {
        world.setGravity({0, -9.81f, 0});
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, -groundHalf.y(), 0}));
        world.addRigidBody(&ground);
    }
    ~BareWorld() { world.removeRigidBody(&ground); }
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape groundShape;
    btRigidBody ground;
};

void BM_BareBulletFortyBodies(benchmark::State& state) {
    BareWorld bare({20, 0.5f, 20});
    btDiscreteDynamicsWorld& world = bare.world;

    // The same settings the game's world uses: bodies never sleep.
    btBoxShape boxShape({0.5f, 0.5f, 0.5f});
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> sliding;
    for (int i = 0; i < kBodies; ++i) {
        bool kinematic = IsKinematic(i);
        float mass = kinematic ? 0 : 1;
        btVector3 inertia(0, 0, 0);
        if (!kinematic) boxShape.calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &boxShape, inertia);
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), Place(i)));
        body->setInterpolationWorldTransform(body->getWorldTransform());
        if (kinematic) {
            body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
            sliding.push_back(body.get());
        }
        body->forceActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
    }
    auto slide = [&] {
        for (btRigidBody* b : sliding) {
            btTransform t = b->getWorldTransform();
            t.getOrigin().setZ(Slid(t.getOrigin().z()));
            b->setWorldTransform(t);
        }
    };
    for (int i = 0; i < kWarmUp; ++i) {
        slide();
        world.stepSimulation(kStep, 0);
    }
    for (auto _ : state) {
        slide();
        world.stepSimulation(kStep, 0);
    }
    for (auto& b : bodies) world.removeRigidBody(b.get());
}
BENCHMARK(BM_BareBulletFortyBodies)->Unit(benchmark::kMicrosecond);

// ---- items riding the belt ---------------------------------------------------------------

// A kinematic belt segment slid back and forth along z by its transform, its items on top
// in rows of 16 lanes: dynamic boxes that keep upright, as the game's items do.
constexpr int kLanes = 16;
constexpr float kItemSize = 0.5f;
constexpr float kItemGap = 0.75f;
constexpr int kSwing = 200;  // steps before the belt turns back
constexpr float kBeltSlide = 1.0f * kStep;

float BeltLength(int items) { return kItemGap * static_cast<float>((items + kLanes - 1) / kLanes) + 2.0f; }
// Item i's place on the belt, relative to the segment's centre (its top at y = 0.1).
btVector3 OnBelt(int i, int items) {
    float x = (static_cast<float>(i % kLanes) - (kLanes - 1) * 0.5f) * kItemGap;
    float z = static_cast<float>(i / kLanes) * kItemGap - 0.5f * (BeltLength(items) - 2.0f);
    return {x, 0.1f + 0.5f * kItemSize, z};
}
float BeltStep(long step) { return (step / kSwing) % 2 == 0 ? kBeltSlide : -kBeltSlide; }

void BM_ItemsOnBelt(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    bs::DebugLog::SetQuiet(true);
    auto dir = BenchDir("belt");
    auto h = bs::MakeHeadlessRuntime(dir, 1);
    bs::Runtime& rt = *h.runtime;
    bs::GameObject* ground = rt.CreateObject("Ground");
    ground->transform().SetPosition({0, -0.1f, 0});
    ground->AddComponent<bs::BoxCollider>()->size = {30, 0.2f, 40};
    bs::GameObject* belt = rt.CreateObject("Conveyor1");
    belt->tag = "Conveyor";
    belt->transform().SetPosition({0, 0.9f, 0});
    belt->AddComponent<bs::BoxCollider>()->size = {kLanes * kItemGap + 1, 0.2f, BeltLength(items)};
    auto* beltBody = belt->AddComponent<bs::Rigidbody>();
    beltBody->isKinematic = true;
    beltBody->useGravity = false;
    for (int i = 0; i < items; ++i) {
        bs::GameObject* o = rt.CreateObject("Item " + std::to_string(i));
        o->transform().SetParent(&belt->transform());
        btVector3 p = OnBelt(i, items);
        o->transform().localPosition = {p.x(), p.y(), p.z()};
        o->AddComponent<bs::BoxCollider>()->size = {kItemSize, kItemSize, kItemSize};
        auto* rb = o->AddComponent<bs::Rigidbody>();
        rb->freezeRotation = true;
    }
    bs::PhysicsWorld& world = rt.physics();
    long step = 0;
    auto run = [&] {
        belt->transform().Translate({0, 0, BeltStep(step++)}, true);
        world.PhysicsStep(kStep);
    };
    for (int i = 0; i < kWarmUp; ++i) run();
    for (auto _ : state) run();
    state.counters["items"] = items;
    h = {};
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ItemsOnBelt)->Arg(10)->Arg(40)->Arg(160)->Arg(640)->Unit(benchmark::kMicrosecond);

// The same bodies in bare Bullet: the belt and everything on it moved by the belt's step
// each step (a jump, as the game's transforms make it), then one step.
void BM_BareBulletItems(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    BareWorld bare({15, 0.1f, 20});
    btDiscreteDynamicsWorld& world = bare.world;

    btBoxShape beltShape({0.5f * (kLanes * kItemGap + 1), 0.1f, 0.5f * BeltLength(items)});
    btRigidBody belt(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &beltShape));
    belt.setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, 0.9f, 0}));
    belt.setCollisionFlags((belt.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
    belt.forceActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(&belt);

    btBoxShape itemShape({0.5f * kItemSize, 0.5f * kItemSize, 0.5f * kItemSize});
    btVector3 inertia(0, 0, 0);
    itemShape.calculateLocalInertia(1, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < items; ++i) {
        auto body = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &itemShape, inertia));
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), OnBelt(i, items) + btVector3(0, 0.9f, 0)));
        body->setInterpolationWorldTransform(body->getWorldTransform());
        body->setAngularFactor(0);
        body->forceActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
    }
    long step = 0;
    auto move = [](btRigidBody& b, float dz) {
        btTransform t = b.getWorldTransform();
        t.getOrigin().setZ(t.getOrigin().z() + dz);
        b.setWorldTransform(t);
        b.setInterpolationWorldTransform(t);
    };
    auto run = [&] {
        float dz = BeltStep(step++);
        move(belt, dz);
        for (auto& b : bodies) move(*b, dz);
        world.stepSimulation(kStep, 0);
    };
    for (int i = 0; i < kWarmUp; ++i) run();
    for (auto _ : state) run();
    state.counters["items"] = items;
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(&belt);
}
BENCHMARK(BM_BareBulletItems)->Arg(10)->Arg(40)->Arg(160)->Arg(640)->Unit(benchmark::kMicrosecond);

}  // namespace
