// Each mode's frame (the game's logic and physics, nothing drawn) at its busiest five
// seconds, against bare Bullet stepping the same bodies in the same frames.
//
// The busiest stretch is found as scripts/fps finds it: the simple player plays ten
// minutes and the five seconds with the most items on the belt, none of them in a lost
// run, are picked. The same seed is played again up to there and 300 frames are timed
// while the player keeps playing (its own work is timed apart, and its share of the ten
// minutes is reported). After each frame the bare world takes the game's bodies as they
// are and steps as often as the game did.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "BareBullet.h"
#include "app/AutoPlayer.h"
#include "app/BeltItems.h"
#include "backend/bullet/PhysicsBullet.h"
#include "backend/headless/HeadlessPlatform.h"
#include "content/Content.h"
#include "platform/log.h"
#include "run/GameManager.h"
#include "run/RunRecord.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kTraceFrames = 600 * 60;
constexpr int kWindow = 300;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Run {
    explicit Run(const std::string& dir, const char* scene) {
        std::filesystem::remove_all(dir);
        h = bs::MakeHeadlessRuntime(dir, 1);
        bs::RegisterContent(*h.runtime);
        bs::BuildPersistentServices(*h.runtime);
        h.runtime->LoadSceneNow(scene);
        bs::RunRecord::Get().Clear();
        player = std::make_unique<bs::AutoPlayer>(*h.runtime);
    }
    ~Run() {
        player.reset();
        h = {};
    }
    bs::Runtime& rt() { return *h.runtime; }
    void Frame() {
        player->BeforeFrame();
        rt().SetInput(player->input());
        rt().Frame(kFrame);
    }
    static bool Over() { return bs::GameManager::Instance && bs::GameManager::Instance->isGameOver; }

    bs::HeadlessRuntime h;
    std::unique_ptr<bs::AutoPlayer> player;
};

struct Trace {
    int start = -1;         // the first frame of the busiest five seconds
    double player = 0;      // seconds the player took over the ten minutes
    double game = 0;        // and the game's frames
};

// Ten minutes' play, the player's and the game's time apart.
Trace BusiestStart(const std::string& dir, const char* scene) {
    Trace trace;
    Run run(dir, scene);
    std::vector<int> items;
    std::vector<bool> spoiled;
    items.reserve(kTraceFrames);
    spoiled.reserve(kTraceFrames);
    int lost = 0;
    for (int f = 0; f < kTraceFrames; ++f) {
        const auto t0 = Clock::now();
        run.player->BeforeFrame();
        run.rt().SetInput(run.player->input());
        const auto t1 = Clock::now();
        run.rt().Frame(kFrame);
        const auto t2 = Clock::now();
        trace.player += Seconds(t0, t1);
        trace.game += Seconds(t1, t2);
        const int nowLost = bs::RunRecord::Get().Count(bs::FatalOutcome::RunLost);
        items.push_back(bs::ItemsOnBelt(run.rt()));
        spoiled.push_back(nowLost != lost || Run::Over());
        lost = nowLost;
    }
    trace.start = bs::BusiestStretch(items, spoiled, kWindow);
    return trace;
}

// One timed pass over the window: each frame's times, and what the belt held.
struct Window {
    std::vector<double> player, game, bare;
    long long steps = 0, bodies = 0, items = 0;
    int lost = 0, overFrames = 0;
    bool bullet = true;
};

Window TimeWindow(const std::string& dir, const char* scene, int start) {
    Window w;
    Run run(dir, scene);
    for (int f = 0; f < start; ++f) run.Frame();
    auto* physics = dynamic_cast<bs::PhysicsBullet*>(&run.rt().physics());
    if (!physics) {
        w.bullet = false;
        return w;
    }
    bs::Runtime& rt = run.rt();
    const int lostBefore = bs::RunRecord::Get().Count(bs::FatalOutcome::RunLost);
    bs::bench::BareBullet reference(physics->bulletWorld());
    reference.Sync();
    for (int f = 0; f < kWindow; ++f) {
        const auto t0 = Clock::now();
        run.player->BeforeFrame();
        rt.SetInput(run.player->input());
        const float fixedBefore = rt.time.fixedTime;
        const auto t1 = Clock::now();
        rt.Frame(kFrame);
        const auto t2 = Clock::now();
        const float dt = rt.time.fixedDeltaTime;
        const int n = bs::bench::BareBullet::StepsTaken(fixedBefore, rt.time.fixedTime, dt);
        reference.Sync();
        const auto t3 = Clock::now();
        reference.Step(dt, n);
        const auto t4 = Clock::now();
        w.player.push_back(Seconds(t0, t1));
        w.game.push_back(Seconds(t1, t2));
        w.bare.push_back(Seconds(t3, t4));
        w.steps += n;
        w.bodies += reference.objects();
        w.items += bs::ItemsOnBelt(rt);
        if (Run::Over()) ++w.overFrames;
    }
    w.lost = bs::RunRecord::Get().Count(bs::FatalOutcome::RunLost) - lostBefore;
    return w;
}

// The run is the same every pass (same seed, fixed steps), so each frame's fastest pass
// is that frame without the machine's hiccups; a cut's costly frame stays costly.
constexpr int kPasses = 5;

void BM_BusyFrame(benchmark::State& state, const char* scene) {
    bs::DebugLog::SetQuiet(true);
    const std::string dir =
        (std::filesystem::temp_directory_path() / (std::string("beltsmash-bench-busy-") + scene)).string();
    for (auto _ : state) {
        const Trace trace = BusiestStart(dir, scene);
        if (trace.start < 0) {
            state.SkipWithError("no five seconds of play without a lost run");
            break;
        }
        Window best;
        bool failed = false;
        for (int pass = 0; pass < kPasses && !failed; ++pass) {
            Window w = TimeWindow(dir, scene, trace.start);
            if (!w.bullet) {
                state.SkipWithError("the runtime's physics is not Bullet");
                failed = true;
            } else if (w.lost > 0 || w.overFrames > 0) {
                state.SkipWithError("the player lost a run while timed");
                failed = true;
            } else if (pass == 0) {
                best = std::move(w);
            } else {
                for (size_t f = 0; f < best.game.size(); ++f) {
                    best.player[f] = std::min(best.player[f], w.player[f]);
                    best.game[f] = std::min(best.game[f], w.game[f]);
                    best.bare[f] = std::min(best.bare[f], w.bare[f]);
                }
            }
        }
        if (failed) break;
        const double game = std::accumulate(best.game.begin(), best.game.end(), 0.0);
        const double bare = std::accumulate(best.bare.begin(), best.bare.end(), 0.0);
        const double player = std::accumulate(best.player.begin(), best.player.end(), 0.0);
        const double frames = kWindow;
        state.SetIterationTime(game / frames);
        state.counters["start_s"] = trace.start / 60.0;
        state.counters["items"] = static_cast<double>(best.items) / frames;
        state.counters["bodies"] = static_cast<double>(best.bodies) / frames;
        state.counters["steps"] = static_cast<double>(best.steps);
        state.counters["game_us"] = game / frames * 1e6;
        state.counters["bare_us"] = bare / frames * 1e6;
        state.counters["above_us"] = (game - bare) / frames * 1e6;
        state.counters["ratio"] = bare > 0 ? game / bare : 0.0;
        state.counters["player_us"] = player / frames * 1e6;
        // The player's share of ten minutes of autoplay (its look-ahead is not the game).
        state.counters["player_share"] = trace.player / (trace.player + trace.game);
    }
    std::filesystem::remove_all(dir);
}

#define BUSY_MODE(name) \
    BENCHMARK_CAPTURE(BM_BusyFrame, name, #name)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond)
BUSY_MODE(Level_1);
BUSY_MODE(Level_2);
BUSY_MODE(Level_3);
BUSY_MODE(Level_4);
BUSY_MODE(Level_5);
BUSY_MODE(Level_6);
BUSY_MODE(Level_7);

}  // namespace
