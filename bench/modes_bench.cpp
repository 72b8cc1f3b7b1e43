// Ten seconds of play in the saw, cockroach and gun modes, the autoplayer striking as a
// player would (the game's logic, physics and cuts; nothing drawn).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/AutoPlayer.h"
#include "backend/headless/HeadlessPlatform.h"
#include "content/Content.h"
#include "platform/log.h"
#include "run/ScoreController.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 600;

void BM_TenSecondsOfPlay(benchmark::State& state, const char* scene) {
    bs::DebugLog::SetQuiet(true);
    auto dir = (std::filesystem::temp_directory_path() / (std::string("beltsmash-bench-") + scene)).string();
    int score = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        auto h = bs::MakeHeadlessRuntime(dir, 1);
        bs::Runtime& rt = *h.runtime;
        bs::RegisterContent(rt);
        bs::BuildPersistentServices(rt);
        rt.LoadSceneNow(scene);
        bs::AutoPlayer player(rt);
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) {
            player.BeforeFrame();
            rt.SetInput(player.input());
            rt.Frame(kFrame);
        }
        state.PauseTiming();
        score = bs::ScoreController::Instance ? bs::ScoreController::Instance->RunScore() : -1;
        h = {};
        state.ResumeTiming();
    }
    state.counters["score"] = score;
    std::filesystem::remove_all(dir);
}
BENCHMARK_CAPTURE(BM_TenSecondsOfPlay, saw, "Level_4")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TenSecondsOfPlay, cockroaches, "Level_6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TenSecondsOfPlay, gun, "Level_7")->Unit(benchmark::kMillisecond);

}  // namespace
