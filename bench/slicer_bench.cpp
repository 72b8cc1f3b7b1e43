// Cost of one cut of a stump's mesh, against copying the same mesh, and of the axe's
// whole cut as play makes it: the strike's ray, the slice, both pieces with their hull
// colliders and the physics step the pieces land in.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "backend/bullet/PhysicsBullet.h"
#include "backend/headless/HeadlessPlatform.h"
#include "content/Models.h"
#include "content/Content.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "tools/ToolController.h"
#include "tools/ToolUser.h"

namespace {

// Through the middle: across the axis (0, the axe on a lying stump, the saw on a log) or
// along it (1, through both end caps).
void BM_SliceStump64(benchmark::State& state) {
    const bs::Mesh stump = bs::Mesh::Cylinder(0.5f, 1, 64);
    const bs::Vector3 normal = state.range(0) == 0 ? bs::Vector3{0, 1, 0} : bs::Vector3{1, 0, 0};
    for (auto _ : state) {
        bs::MeshSlicer::MeshHalves halves = bs::MeshSlicer::SliceMesh(stump, {0, 0, 0}, normal);
        benchmark::DoNotOptimize(halves);
    }
    state.counters["triangles"] = static_cast<double>(stump.triangleCount());
}
BENCHMARK(BM_SliceStump64)->ArgName("along")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CopyStump64Mesh(benchmark::State& state) {
    const bs::Mesh stump = bs::Mesh::Cylinder(0.5f, 1, 64);
    for (auto _ : state) {
        bs::Mesh copy = stump;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyStump64Mesh)->Unit(benchmark::kMicrosecond);

// The corners of one piece's hull collider, as the physics world finds them for the
// mesh collider it gets, against copying that piece's mesh.
void BM_HullOfCutPiece(benchmark::State& state) {
    const bs::Mesh stump = bs::models::Stump(0.34f, 1.0f, 64);
    const bs::Mesh piece = bs::MeshSlicer::SliceMesh(stump, {0, 0.1f, 0}, {0, 1, 0}).behind;
    for (auto _ : state) {
        std::vector<bs::Vector3> corners = bs::HullPointsOf(piece.vertices, {1, 1, 1});
        benchmark::DoNotOptimize(corners);
    }
    state.counters["vertices"] = static_cast<double>(piece.vertices.size());
    state.counters["corners"] = static_cast<double>(bs::HullPointsOf(piece.vertices, {1, 1, 1}).size());
}
BENCHMARK(BM_HullOfCutPiece)->Unit(benchmark::kMicrosecond);

// ---- the axe's cut in play --------------------------------------------------------------

constexpr float kFixedStep = 0.02f;
constexpr float kBeltTop = 1.0f;
constexpr float kStumpRadius = 0.34f;
// Where along the belt the stump lies when the blade falls: spread over the strike's
// window so that no two cuts in a row are alike.
constexpr int kPlaces = 16;
float CutPlace(int i) { return -0.15f + 0.3f * static_cast<float>(i % kPlaces) / (kPlaces - 1); }

// "Level_1" as far as one strike needs: the run keepers, a belt segment the ray cannot
// see, and the axe's striking point at the belt's middle, its ray along -x and its blade
// plane across the belt (right = +z).
struct AxeRoom {
    std::string dir;
    bs::HeadlessRuntime h;
    bs::GameObject* belt = nullptr;
    bs::Ref<bs::GameObject> stump;
    int next = 0;

    explicit AxeRoom(const char* name) {
        bs::DebugLog::SetQuiet(true);
        dir = (std::filesystem::temp_directory_path() / (std::string("beltsmash-bench-") + name)).string();
        std::filesystem::remove_all(dir);
        h = bs::MakeHeadlessRuntime(dir, 1);
        bs::Runtime& rt = *h.runtime;
        bs::RegisterContent(rt);
        rt.RegisterScene("Level_1", [this](bs::Runtime& r) { Build(r); });
        rt.LoadSceneNow("Level_1");
        for (int i = 0; i < 3; ++i) rt.Frame(kFixedStep);
    }
    ~AxeRoom() {
        h.runtime->Shutdown();
        h = {};
        std::filesystem::remove_all(dir);
    }

    void Build(bs::Runtime& r) {
        bs::BuildPersistentServices(r);
        auto* gm = r.CreateObject("GameManager")->AddComponent<bs::GameManager>();
        gm->sceneName = "Level_1";
        gm->currentItemTag = "Stump";
        for (bs::Ref<bs::GameObject>* heart : {&gm->heart, &gm->bigHeart}) {
            bs::GameObject* o = r.CreateObject("Heart");
            o->SetActive(false);
            *heart = o;
        }
        r.CreateObject("ScoreController")->AddComponent<bs::ScoreController>();
        r.CreateObject("StarController")->AddComponent<bs::StarController>();
        r.CreateObject("TimeController")->AddComponent<bs::TimeController>();

        belt = r.CreateObject("Conveyor1");
        belt->tag = "Conveyor";
        belt->layer = bs::kIgnoreRaycastLayer;
        belt->transform().localPosition = {0, kBeltTop - 0.5f, 0};
        belt->AddComponent<bs::BoxCollider>()->size = {4, 1, 20};

        auto* controller = r.CreateObject("Tool")->AddComponent<bs::ToolController>();
        bs::GameObject* point = r.CreateObject("StrikePoint");
        point->transform().localPosition = {1.5f, 1.25f, 0};
        point->transform().localRotation = bs::Quaternion::Euler(0, -90, 0);
        auto* user = point->AddComponent<bs::ToolUser>();
        user->toolController = controller;
        for (const char* m : {"wood", "heart", "clock", "star"})
            user->capMaterial.push_back(bs::MakeMaterial(m, {1, 1, 1, 1}));
    }

    // A fresh stump from the game's own template, lying on the belt and riding it,
    // taken into the physics world by one step.
    void PlaceStump() {
        bs::Runtime& rt = *h.runtime;
        stump = rt.Instantiate("Items/Stump", {0, kBeltTop + kStumpRadius, CutPlace(next++)}, bs::Quaternion::Euler(90, 0, 0));
        stump->transform().SetParent(&belt->transform());
        rt.Frame(kFixedStep);
    }

    // Everything the cut left goes at once, so the pieces never pile up.
    void Clear() {
        bs::Runtime& rt = *h.runtime;
        for (bs::GameObject* o : rt.AllObjects())
            if (o->layer == 11) rt.Destroy(o);
    }
};

// One strike on a stump: the ray, the split, both pieces' hull colliders and the step
// they land in (the frame holds exactly one physics step).
void BM_AxeCutInPlay(benchmark::State& state) {
    AxeRoom room("axecut");
    bs::Runtime& rt = *room.h.runtime;
    int cut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        room.Clear();
        room.PlaceStump();
        state.ResumeTiming();
        bs::ToolController::isCut = true;
        rt.Frame(kFixedStep);
        state.PauseTiming();
        cut += room.stump && room.stump->layer == 11;
        state.ResumeTiming();
    }
    if (cut != static_cast<int>(state.iterations())) state.SkipWithError("a strike did not cut its stump");
}
BENCHMARK(BM_AxeCutInPlay)->Unit(benchmark::kMicrosecond);

// The same frame with the same stump and no strike: what the cut's frame costs anyway.
void BM_AxeSceneFrame(benchmark::State& state) {
    AxeRoom room("axeframe");
    bs::Runtime& rt = *room.h.runtime;
    for (auto _ : state) {
        state.PauseTiming();
        room.Clear();
        if (room.stump) rt.Destroy(room.stump.get());
        room.PlaceStump();
        state.ResumeTiming();
        rt.Frame(kFixedStep);
    }
}
BENCHMARK(BM_AxeSceneFrame)->Unit(benchmark::kMicrosecond);

// A frame after the cut, its two pieces lying on the belt: what they cost each frame
// of the three seconds they stay.
void BM_AxePiecesFrame(benchmark::State& state) {
    AxeRoom room("axepieces");
    bs::Runtime& rt = *room.h.runtime;
    int frames = 0;
    for (auto _ : state) {
        if (frames++ % 50 == 0) {
            state.PauseTiming();
            room.Clear();
            room.PlaceStump();
            bs::ToolController::isCut = true;
            for (int i = 0; i < 5; ++i) rt.Frame(kFixedStep);
            state.ResumeTiming();
        }
        rt.Frame(kFixedStep);
    }
}
BENCHMARK(BM_AxePiecesFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
