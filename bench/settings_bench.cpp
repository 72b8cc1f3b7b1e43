/*
 * Times two uses of the settings store: reading one stored int, and writing ten ints followed by a
 * commit. Each benchmark opens a store in a fresh temporary folder, fills it and commits before
 * its timed loop starts, so setup stays out of the timing. The replaced global operator new adds
 * to one shared counter, and the read benchmark takes the difference across its loop.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "backend/sqlite/SettingsSqlite.h"
#include "platform/settings.h"

// Counts heap allocations so the read benchmark can show it makes none.
namespace {
std::atomic<int64_t> allocations{0};
}  // namespace

// Out of line, so that the compiler pairs no inlined malloc with a sized delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
    // asks for one.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

// A temporary folder holding one settings file, removed afterwards.
struct TempStore {
    TempStore() {
        std::string pattern = (fs::temp_directory_path() / "beltsmash-settings-bench-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so pattern then holds the real name. On
        // failure dir stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data())) dir = pattern;
    }
    ~TempStore() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    std::string Path() const { return (dir / "settings.db").string(); }
    fs::path dir;
};

// About a hundred keys shaped like the game's own.
void Fill(bs::Settings& settings) {
    // Seven levels of 11 + 3 keys make 98, and the three below bring it to 101.
    for (int level = 1; level <= 7; ++level) {
        const std::string scene = "Level_" + std::to_string(level);
        for (int tool = 0; tool < 11; ++tool)
            settings.SetInt("protective_skill_" + scene + "_" + std::to_string(tool), 1);
        settings.SetInt("b_qar" + scene, 100 * level);
        settings.SetInt("b_qar_k" + scene, level);
        settings.SetInt("Tool" + scene, 0);
    }
    settings.SetInt("Star", 250);
    settings.SetFloat("local_savedCoins", 12.5f);
    settings.SetString("DateCheckValue", "638000000000000000");
}

void BM_SettingsReadInt(benchmark::State& state) {
    // Declared before settings, so it is destroyed after it: the folder goes only once the store's
    // owner is gone.
    TempStore temp;
    bs::Settings settings(bs::SettingsSqlite::Open(temp.Path()));
    Fill(settings);
    if (!settings.Commit()) state.SkipWithError("commit failed");
    state.counters["keys"] = static_cast<double>(settings.Snapshot().size());
    // Read after the fill and commit, so their allocations are not charged to the reads.
    const int64_t before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(settings.GetInt("protective_skill_Level_3_7"));
    state.counters["allocs_per_read"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SettingsReadInt);

void BM_SettingsCommitTenWrites(benchmark::State& state) {
    TempStore temp;
    bs::Settings settings(bs::SettingsSqlite::Open(temp.Path()));
    Fill(settings);
    if (!settings.Commit()) state.SkipWithError("commit failed");
    std::vector<std::string> keys;
    for (int i = 0; i < 10; ++i) keys.push_back("protective_skill_Level_2_" + std::to_string(i));
    int32_t frame = 0;
    for (auto _ : state) {
        // A new number each pass, so no pass repeats the values the one before it committed.
        ++frame;
        for (const std::string& key : keys) settings.SetInt(key, frame);
        if (!settings.Commit()) {
            state.SkipWithError("commit failed");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
}
BENCHMARK(BM_SettingsCommitTenWrites);

}  // namespace
