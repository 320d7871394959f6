// Cost of the surface generator: a whole generation at a given meshDetail and
// its stages, and one erosion batch (2000 droplets plus the normal pass that
// ends it); generate also the plain way it was first written (the reference
// generation: one thread, one point at a time), in the same run. Runs
// headless, so the vertex buffer refill is not part of it. Wall time and the
// whole process's CPU time are both reported for the generations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "mesh/BuildStages.h"
#include "reference/SphereReference.h"
#include "sphere/Planet.h"
#include "sphere/SphereNormals.h"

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

// Wall time of each build stage, summed over the iterations.
class StageClock : public BuildStageListener {
public:
    double seconds[4] = {};
    void stageBegins(BuildStage) override { begin = std::chrono::steady_clock::now(); }
    void stageEnds(BuildStage stage) override {
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - begin;
        seconds[static_cast<int>(stage)] += taken.count();
    }

private:
    std::chrono::steady_clock::time_point begin;
};

// Regenerations at one detail, as a slider edit makes them: the planet is
// generated once before the timed loop, so its arrays exist and are reused.
// The stage clock gives the wall milliseconds of each stage per generation.
void BM_Generate(benchmark::State& state) {
    Planet planet;
    planet.meshDetail = static_cast<int32_t>(state.range(0));
    planet.generate();
    StageClock clock;
    planet.stageListener = &clock;
    for (auto _ : state) {
        planet.generate();
        benchmark::DoNotOptimize(planet.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(planet.vertices.size()));
    const double perIteration = 1000.0 / static_cast<double>(state.iterations());
    state.counters["mesh_ms"] = clock.seconds[static_cast<int>(BuildStage::Mesh)] * perIteration;
    state.counters["heights_ms"] = clock.seconds[static_cast<int>(BuildStage::Fill)] * perIteration;
    state.counters["normals_ms"] = clock.seconds[static_cast<int>(BuildStage::Normals)] * perIteration;
    state.counters["brushes_ms"] = clock.seconds[static_cast<int>(BuildStage::Erosion)] * perIteration;
}
BENCHMARK(BM_Generate)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_GenerateReference(benchmark::State& state) {
    Planet planet;
    planet.meshDetail = static_cast<int32_t>(state.range(0));
    sphereReference::generate(planet);
    for (auto _ : state) {
        sphereReference::generate(planet);
        benchmark::DoNotOptimize(planet.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(planet.vertices.size()));
}
BENCHMARK(BM_GenerateReference)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// A first generation on a new planet: every array (and the million small
// brush lists) is allocated and its pages touched. Planets are made and
// destroyed outside the timed part.
template <void (*generate)(Planet&)> void BM_GenerateFresh(benchmark::State& state) {
    size_t vertexCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto planet = std::make_unique<Planet>();
        planet->meshDetail = static_cast<int32_t>(state.range(0));
        state.ResumeTiming();
        generate(*planet);
        benchmark::DoNotOptimize(planet->vertices.data());
        state.PauseTiming();
        vertexCount = planet->vertices.size();
        planet.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(vertexCount));
}
void fastGenerate(Planet& planet) {
    planet.generate();
}
BENCHMARK(BM_GenerateFresh<fastGenerate>)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_GenerateFresh<sphereReference::generate>)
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

// The normal stage of a generation: the grid normals, face rows on the pool.
void BM_GridNormals(benchmark::State& state) {
    Planet& planet = generatedPlanet(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        for (Vertex& v : planet.vertices) {
            v.normal = glm::vec3(0.0f);
        }
        state.ResumeTiming();
        sphereGrid::computeGridNormals(planet);
        benchmark::DoNotOptimize(planet.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(planet.vertices.size()));
}
BENCHMARK(BM_GridNormals)->Arg(300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
