// Cost of one cut of a stump's mesh, against copying the same mesh.
#include <benchmark/benchmark.h>

#include "platform/render.h"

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

}  // namespace
