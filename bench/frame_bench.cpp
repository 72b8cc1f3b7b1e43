// Cost of the runtime's frame with many per-frame components.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "backend/headless/HeadlessPlatform.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace {

// Update does one multiply and one add, so a frame's time is mostly the runtime's own work per
// component.
class Spinner : public bs::Component {
public:
    float angle = 0;
    void Update() override { angle += runtime().time.deltaTime * 90.0f; }
};

// Clears what an earlier run left there, but does not create the directory.
std::string BenchDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / (std::string("beltsmash-bench-") + name);
    std::filesystem::remove_all(dir);
    return dir.string();
}

void BM_FrameWithPerFrameComponents(benchmark::State& state) {
    bs::DebugLog::SetQuiet(true);
    auto dir = BenchDir("frame");
    auto h = bs::MakeHeadlessRuntime(dir, 1);
    auto& rt = *h.runtime;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) rt.CreateObject("Spinner " + std::to_string(i))->AddComponent<Spinner>();
    rt.Frame(1.0f / 60.0f);  // starts
    for (auto _ : state) rt.Frame(1.0f / 60.0f);
    // Count times iterations over elapsed time, inverted, gives seconds per component: a 50 us
    // frame with 1000 components reads 50n.
    state.counters["per_component_ns"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    // The runtime goes before its directory is deleted; rt dangles from here on.
    h = {};
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FrameWithPerFrameComponents)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
