// Cost of the surface generator: a whole generation at a given meshDetail and
// its stages, and one erosion batch (2000 droplets plus the normal pass that
// ends it); generate also with the plain serial heights it replaced. Runs headless, so the vertex buffer
// refill is not part of it.
#include <benchmark/benchmark.h>

#include "planet/Planet.h"

namespace {

// One generated planet per detail, built outside the timed loops.
Planet& generatedPlanet(int32_t detail) {
    static Planet planet;
    if (planet.vertices.empty() || planet.meshDetail != detail) {
        planet.meshDetail = detail;
        planet.generate();
    }
    return planet;
}

// Not Planet itself, so its heights take the plain serial path with every
// ridge evaluated: the reference the pooled heights are measured against.
class PlainHeights : public Planet {};

template <class Generator> void BM_Generate(benchmark::State& state) {
    Generator planet;
    planet.meshDetail = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        planet.generate();
        benchmark::DoNotOptimize(planet.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(planet.vertices.size()));
}
BENCHMARK(BM_Generate<Planet>)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Generate<PlainHeights>)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_BuildVerticesAndIndices(benchmark::State& state) {
    Planet planet;
    planet.meshDetail = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        planet.buildVertices();
        planet.buildIndices();
        benchmark::DoNotOptimize(planet.indices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(planet.vertices.size()));
}
BENCHMARK(BM_BuildVerticesAndIndices)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_ApplyHeights(benchmark::State& state) {
    Planet planet;
    planet.meshDetail = static_cast<int32_t>(state.range(0));
    planet.buildVertices();
    for (auto _ : state) {
        state.PauseTiming();
        planet.buildVertices();
        state.ResumeTiming();
        planet.applyHeights();
        benchmark::DoNotOptimize(planet.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(planet.vertices.size()));
}
BENCHMARK(BM_ApplyHeights)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildErosionBrushes(benchmark::State& state) {
    Planet& planet = generatedPlanet(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        planet.buildErosionBrushes();
        benchmark::DoNotOptimize(planet.brushIndices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(planet.vertices.size()));
}
BENCHMARK(BM_BuildErosionBrushes)->Arg(300)->Unit(benchmark::kMillisecond);

// One erodeStep: 2000 droplets, then the normals of the whole mesh.
void BM_ErosionBatch(benchmark::State& state) {
    Planet& planet = generatedPlanet(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        planet.dropletsDone = 0;
        planet.erodeStep();
        benchmark::DoNotOptimize(planet.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * planet.dropletsPerUpdate);
}
BENCHMARK(BM_ErosionBatch)->Arg(300)->Unit(benchmark::kMillisecond);

// The normal pass alone, to split a batch into droplets and normals.
void BM_RecomputeNormals(benchmark::State& state) {
    Planet& planet = generatedPlanet(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        for (Vertex& v : planet.vertices) {
            v.normal = glm::vec3(0.0f);
        }
        planet.computeNormals();
        benchmark::DoNotOptimize(planet.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(planet.vertices.size()));
}
BENCHMARK(BM_RecomputeNormals)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace
