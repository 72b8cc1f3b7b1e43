// Cost of one physics step of the scene-synced world against bare Bullet stepping the
// same bodies: 40 boxes on a static ground, 30 resting dynamic ones and 10 kinematic ones
// sliding along z as items on the belt do; and n items riding a moving belt segment as
// its children, against bare Bullet moving the same bodies with the belt.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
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

// The game's runtime: the belt segment a kinematic body slid by its transform, the items
// its children.
struct GameBelt {
    explicit GameBelt(int items) : dir(BenchDir("belt")), h(bs::MakeHeadlessRuntime(dir, 1)) {
        bs::Runtime& rt = *h.runtime;
        bs::GameObject* ground = rt.CreateObject("Ground");
        ground->transform().SetPosition({0, -0.1f, 0});
        ground->AddComponent<bs::BoxCollider>()->size = {30, 0.2f, 40};
        belt = rt.CreateObject("Conveyor1");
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
    }
    ~GameBelt() {
        h = {};
        std::filesystem::remove_all(dir);
    }
    void Step() {
        belt->transform().Translate({0, 0, BeltStep(step++)}, true);
        h.runtime->physics().PhysicsStep(kStep);
    }
    std::string dir;
    bs::HeadlessRuntime h;
    bs::GameObject* belt = nullptr;
    long step = 0;
};

// The same bodies in bare Bullet: the belt and everything on it moved by the belt's step
// each step (a jump, as the game's transforms make it), then one step.
struct BareBelt {
    explicit BareBelt(int items)
        : bare({15, 0.1f, 20}),
          beltShape({0.5f * (kLanes * kItemGap + 1), 0.1f, 0.5f * BeltLength(items)}),
          belt(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &beltShape)),
          itemShape({0.5f * kItemSize, 0.5f * kItemSize, 0.5f * kItemSize}) {
        btDiscreteDynamicsWorld& world = bare.world;
        belt.setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, 0.9f, 0}));
        belt.setCollisionFlags((belt.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        belt.forceActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(&belt);
        btVector3 inertia(0, 0, 0);
        itemShape.calculateLocalInertia(1, inertia);
        for (int i = 0; i < items; ++i) {
            auto body =
                std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &itemShape, inertia));
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), OnBelt(i, items) + btVector3(0, 0.9f, 0)));
            body->setInterpolationWorldTransform(body->getWorldTransform());
            body->setAngularFactor(0);
            body->forceActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
    }
    ~BareBelt() {
        for (auto& b : bodies) bare.world.removeRigidBody(b.get());
        bare.world.removeRigidBody(&belt);
    }
    static void Move(btRigidBody& b, float dz) {
        btTransform t = b.getWorldTransform();
        t.getOrigin().setZ(t.getOrigin().z() + dz);
        b.setWorldTransform(t);
        b.setInterpolationWorldTransform(t);
    }
    void Step() {
        float dz = BeltStep(step++);
        Move(belt, dz);
        for (auto& b : bodies) Move(*b, dz);
        bare.world.stepSimulation(kStep, 0);
    }
    BareWorld bare;
    btBoxShape beltShape;
    btRigidBody belt;
    btBoxShape itemShape;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    long step = 0;
};

// Both worlds in one run, stepped in turns of a few steps each (the same steps of the
// belt's swing), so that the machine's state of the moment falls on both alike. Each
// side's figure is the median of its turns; the ratio is of the two medians.
constexpr int kTurnSteps = 20;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void BM_ItemsOnBelt(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int items = static_cast<int>(state.range(0));
    const int turns = std::max(20, 8000 / items);
    bs::DebugLog::SetQuiet(true);
    GameBelt game(items);
    BareBelt bare(items);
    for (int i = 0; i < kWarmUp; ++i) {
        game.Step();
        bare.Step();
    }
    std::vector<double> gameTurns, bareTurns;
    for (auto _ : state) {
        for (int turn = 0; turn < turns; ++turn) {
            const auto t0 = Clock::now();
            for (int s = 0; s < kTurnSteps; ++s) game.Step();
            const auto t1 = Clock::now();
            for (int s = 0; s < kTurnSteps; ++s) bare.Step();
            const auto t2 = Clock::now();
            gameTurns.push_back(std::chrono::duration<double>(t1 - t0).count() / kTurnSteps);
            bareTurns.push_back(std::chrono::duration<double>(t2 - t1).count() / kTurnSteps);
        }
        state.SetIterationTime(Median(gameTurns));
    }
    const double g = Median(gameTurns), b = Median(bareTurns);
    state.counters["items"] = items;
    state.counters["turns"] = static_cast<double>(gameTurns.size());
    state.counters["game_us"] = g * 1e6;
    state.counters["bare_us"] = b * 1e6;
    state.counters["above_us"] = (g - b) * 1e6;
    state.counters["ratio"] = b > 0 ? g / b : 0.0;
}
BENCHMARK(BM_ItemsOnBelt)
    ->Arg(10)->Arg(40)->Arg(160)->Arg(640)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
