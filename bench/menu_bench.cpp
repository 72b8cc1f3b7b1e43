// The menu: building the scene, a second of frames while the islands pager glides from
// page to page, and opening a tool store (a fresh page of eleven tools each time).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "backend/headless/HeadlessPlatform.h"
#include "content/Content.h"
#include "menu/PageGlider.h"
#include "menu/StorePanelController.h"
#include "platform/log.h"
#include "run/InitController.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Menu {
    std::string dir;
    bs::HeadlessRuntime h;
    explicit Menu(const char* name) {
        bs::DebugLog::SetQuiet(true);
        dir = (std::filesystem::temp_directory_path() / name).string();
        std::filesystem::remove_all(dir);
        h = bs::MakeHeadlessRuntime(dir, 1);
        bs::RegisterContent(*h.runtime);
        bs::BuildPersistentServices(*h.runtime);
    }
    ~Menu() {
        h = {};
        std::filesystem::remove_all(dir);
    }
    bs::Runtime& rt() { return *h.runtime; }
    void Enter() {
        bs::InitController::isStart = false;  // as after a run: the islands open at once
        rt().LoadSceneNow("MainMenu");
        for (int i = 0; i < 60; ++i) rt().Frame(kFrame);
    }
};

void BM_MenuSceneBuild(benchmark::State& state) {
    Menu m("beltsmash-bench-menu-build");
    for (auto _ : state) {
        m.rt().LoadSceneNow("MainMenu");
        m.rt().Frame(kFrame);
    }
}
BENCHMARK(BM_MenuSceneBuild)->Unit(benchmark::kMillisecond);

void BM_MenuSecondOfGliding(benchmark::State& state) {
    Menu m("beltsmash-bench-menu-glide");
    m.Enter();
    auto* pager = m.rt().FindObjectOfType<bs::PageGlider>();
    int page = 0;
    for (auto _ : state) {
        page = (page + 3) % 7;
        if (pager) pager->LerpToPage(page);
        for (int i = 0; i < 60; ++i) m.rt().Frame(kFrame);
    }
    state.counters["pager_found"] = pager ? 1 : 0;
    state.counters["glide_over"] = pager && !pager->isGliding() ? 1 : 0;
    state.counters["objects"] = static_cast<double>(m.rt().AllObjects().size());
}
BENCHMARK(BM_MenuSecondOfGliding)->Unit(benchmark::kMillisecond);

void BM_ToolStoreOpenAndClose(benchmark::State& state) {
    Menu m("beltsmash-bench-menu-store");
    m.Enter();
    auto* store = m.rt().FindObjectOfType<bs::StorePanelController>();
    for (auto _ : state) {
        // Open, settle, close: the slide lock lets each through after 0.7 s.
        if (store) store->OpenTheNecessaryStore();
        for (int i = 0; i < 45; ++i) m.rt().Frame(kFrame);
        if (store) store->CloseTheNecessaryStoreButton();
        for (int i = 0; i < 45; ++i) m.rt().Frame(kFrame);
    }
    state.counters["store_open_at_end"] = store && store->openStore() ? 1 : 0;
}
BENCHMARK(BM_ToolStoreOpenAndClose)->Unit(benchmark::kMillisecond);

}  // namespace

