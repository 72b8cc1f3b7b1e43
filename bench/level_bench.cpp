// Ten seconds of "Level_1" with 40 stumps on the belt (the game's logic and physics),
// against a bare Bullet world stepping the same bodies for the same simulated time.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backend/headless/HeadlessPlatform.h"
#include "content/Content.h"
#include "platform/log.h"
#include "run/GameManager.h"
#include "services/StoredKeys.h"

namespace {

constexpr int kItems = 40;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 600;  // ten seconds
constexpr float kBeltSpeed = 0.5f;  // slow enough that all forty stay on the belt

// Two lanes, two layers, ten along the belt: forty stumps that do not overlap.
bs::Vector3 ItemPlace(int i) {
    float x = i % 2 ? 0.45f : -0.45f;
    float y = (i / 2) % 2 ? 2.1f : 1.4f;
    float z = -11.0f + 1.1f * static_cast<float>(i / 4);
    return {x, y, z};
}

void BM_Level1TenSecondsFortyItems(benchmark::State& state) {
    bs::DebugLog::SetQuiet(true);
    auto dir = (std::filesystem::temp_directory_path() / "beltsmash-bench-level").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        auto h = bs::MakeHeadlessRuntime(dir, 1);
        bs::Runtime& rt = *h.runtime;
        bs::RegisterContent(rt);
        rt.settings().SetInt(bs::keys::Tutorial("Level_1"), 1);
        bs::BuildPersistentServices(rt);
        rt.LoadSceneNow("Level_1");
        // Nothing ends the run; the spawner goes on adding its items to the forty.
        if (auto* gm = bs::GameManager::Instance.get()) {
            gm->currentItemTag = "Nothing";
            gm->conveyorSpeed = kBeltSpeed;
        }
        for (int i = 0; i < kItems; ++i) rt.Instantiate("Items/Stump", ItemPlace(i), bs::Quaternion::Euler(90, 0, 0));
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) rt.Frame(kFrame);
        state.PauseTiming();
        state.counters["stumps_on_belt"] = static_cast<double>(rt.FindGameObjectsWithTag("Stump").size());
        h = {};
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Level1TenSecondsFortyItems)->Unit(benchmark::kMillisecond);

// The same bodies in plain Bullet: a ground, two kinematic belt segments moved every
// step, forty dynamic cylinders, stepped 500 times by 0.02 s.
void BM_BareBulletTenSecondsFortyItems(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
        world.setGravity({0, -9.81f, 0});
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        auto add = [&](btCollisionShape* shape, float mass, btVector3 at, bool kinematic) {
            shapes.emplace_back(shape);
            btVector3 inertia(0, 0, 0);
            if (mass > 0) shape->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
            info.m_startWorldTransform.setOrigin(at);
            auto body = std::make_unique<btRigidBody>(info);
            body->setActivationState(DISABLE_DEACTIVATION);
            if (kinematic) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            world.addRigidBody(body.get());
            bodies.push_back(std::move(body));
            return bodies.back().get();
        };
        add(new btBoxShape({15, 0.1f, 20}), 0, {0, -0.1f, 0}, false);
        btRigidBody* seg1 = add(new btBoxShape({1.1f, 0.1f, 6}), 0, {0, 0.9f, -6}, true);
        btRigidBody* seg2 = add(new btBoxShape({1.1f, 0.1f, 6}), 0, {0, 0.9f, 6}, true);
        for (int i = 0; i < kItems; ++i) {
            bs::Vector3 p = ItemPlace(i);
            btRigidBody* b = add(new btCylinderShapeZ({0.34f, 0.34f, 0.5f}), 3, {p.x, p.y, p.z}, false);
            b->setAngularFactor(0);
        }
        state.ResumeTiming();
        float z1 = -6, z2 = 6;
        for (int s = 0; s < 500; ++s) {
            z1 += kBeltSpeed * 0.02f;
            z2 += kBeltSpeed * 0.02f;
            btTransform t1 = seg1->getWorldTransform(), t2 = seg2->getWorldTransform();
            t1.setOrigin({0, 0.9f, z1});
            t2.setOrigin({0, 0.9f, z2});
            seg1->setWorldTransform(t1);
            seg2->setWorldTransform(t2);
            world.stepSimulation(0.02f, 0);
        }
        state.PauseTiming();
        for (auto& b : bodies) world.removeRigidBody(b.get());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareBulletTenSecondsFortyItems)->Unit(benchmark::kMillisecond);

}  // namespace
