// Ten seconds of "Level_1" with 40 stumps on the belt and the spawner stopped (the game's
// logic and physics), against bare Bullet stepping the same bodies in the same frames:
// after each frame the bare world takes the game's bodies as they are (shapes and all)
// and steps as often as the game did.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "BareBullet.h"
#include "backend/bullet/PhysicsBullet.h"
#include "backend/headless/HeadlessPlatform.h"
#include "content/Content.h"
#include "platform/log.h"
#include "run/GameManager.h"
#include "run/SpawnController.h"
#include "services/StoredKeys.h"

namespace {

using Clock = std::chrono::steady_clock;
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

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_Level1FortyStumps(benchmark::State& state) {
    bs::DebugLog::SetQuiet(true);
    auto dir = (std::filesystem::temp_directory_path() / "beltsmash-bench-level").string();
    // Every pass is the same run (same seed, fixed steps): each frame's fastest pass is
    // that frame without the machine's hiccups.
    std::vector<double> game(kFrames, 1e9), bare(kFrames, 1e9);
    long long bodies = 0, frames = 0;
    size_t stumps = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        auto h = bs::MakeHeadlessRuntime(dir, 1);
        bs::Runtime& rt = *h.runtime;
        bs::RegisterContent(rt);
        rt.settings().SetInt(bs::keys::Tutorial("Level_1"), 1);
        bs::BuildPersistentServices(rt);
        rt.LoadSceneNow("Level_1");
        // Nothing ends the run and nothing more comes: the forty are all the belt holds.
        if (auto* gm = bs::GameManager::Instance.get()) {
            gm->currentItemTag = "Nothing";
            gm->conveyorSpeed = kBeltSpeed;
        }
        for (bs::SpawnController* s : rt.FindObjectsOfType<bs::SpawnController>()) {
            s->StopAllCoroutines();
            s->SetEnabled(false);
        }
        for (int i = 0; i < kItems; ++i) rt.Instantiate("Items/Stump", ItemPlace(i), bs::Quaternion::Euler(90, 0, 0));
        auto* physics = dynamic_cast<bs::PhysicsBullet*>(&rt.physics());
        if (!physics) {
            state.SkipWithError("the runtime's physics is not Bullet");
            break;
        }
        double iteration = 0;
        {
            bs::bench::BareBullet reference(physics->bulletWorld());
            reference.Sync();
            for (int f = 0; f < kFrames; ++f) {
                const float fixedBefore = rt.time.fixedTime;
                const auto t0 = Clock::now();
                rt.Frame(kFrame);
                const auto t1 = Clock::now();
                const float dt = rt.time.fixedDeltaTime;
                const int n = bs::bench::BareBullet::StepsTaken(fixedBefore, rt.time.fixedTime, dt);
                reference.Sync();
                const auto t2 = Clock::now();
                reference.Step(dt, n);
                const auto t3 = Clock::now();
                iteration += Seconds(t0, t1);
                game[static_cast<size_t>(f)] = std::min(game[static_cast<size_t>(f)], Seconds(t0, t1));
                bare[static_cast<size_t>(f)] = std::min(bare[static_cast<size_t>(f)], Seconds(t2, t3));
                bodies += reference.objects();
                ++frames;
            }
        }
        state.SetIterationTime(iteration);
        stumps = rt.FindGameObjectsWithTag("Stump").size();
        h = {};
    }
    state.counters["stumps_on_belt"] = static_cast<double>(stumps);
    if (frames > 0) {
        const double g = std::accumulate(game.begin(), game.end(), 0.0) / kFrames;
        const double b = std::accumulate(bare.begin(), bare.end(), 0.0) / kFrames;
        state.counters["bodies"] = static_cast<double>(bodies) / static_cast<double>(frames);
        state.counters["game_us"] = g * 1e6;
        state.counters["bare_us"] = b * 1e6;
        state.counters["above_us"] = (g - b) * 1e6;
        state.counters["ratio"] = b > 0 ? g / b : 0.0;
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Level1FortyStumps)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
