// The marching-cubes rebuild by stage:
// - the density fill with one worker against one per hardware thread;
// - generate (polygonise, weld, normals), the normals alone, and the plain
//   polygonise + weld that generate replaces (snprintf keys on every point);
// - position keys: the exact integer formatter against snprintf;
// - the whole update, with its vertex and triangle counts;
// - the fast build (buildMeshArrays) against the reference build in one run,
//   with stage times and how many samples needed noise or exact values.
//
// Grid sizes 50, 100 and 200 run by default; --large adds the rebuild and
// both builds at 600 (the reference takes minutes and about 1 GB of memory).
// --designer-sets times the window's rebuild of every designer set at 200
// against the straightforward build and the default planet, in one run
// (the straightforward builds take several minutes together);
// --without-oracle leaves the straightforward builds out, to profile the
// rebuilds alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "builder/PlanetBuilder.h"
#include "marching/MarchingCubes.h"
#include "marching/MarchingCubesTables.h"
#include "marching/ReferencePolygonise.h"
#include "mesh/BuildStages.h"
#include "output/LibraryOutput.h"
#include "params/DesignerSets.h"
#include "params/ParameterSets.h"

namespace {

std::unique_ptr<MarchingCubes> deferredGenerator(int32_t gridDetail) {
    auto generator = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    generator->gridDetail = gridDetail;
    generator->densityGrid.resize(gridDetail + 1);
    return generator;
}

// One filled generator per grid size, built outside the timed loops.
MarchingCubes& filledGenerator(int32_t gridDetail) {
    static std::map<int32_t, std::unique_ptr<MarchingCubes>> cache;
    auto& slot = cache[gridDetail];
    if (!slot) {
        slot = deferredGenerator(gridDetail);
        slot->fillDensityGrid();
    }
    return *slot;
}

// Args: grid detail, fill workers (0: one per hardware thread).
void BM_DensityFill(benchmark::State& state) {
    auto generator = deferredGenerator(static_cast<int32_t>(state.range(0)));
    generator->fillWorkers = static_cast<uint32_t>(state.range(1));
    for (auto _ : state) {
        generator->fillDensityGrid();
        benchmark::DoNotOptimize(generator->densityGrid.values.get());
    }
    const int64_t side = state.range(0) + 1;
    state.SetItemsProcessed(state.iterations() * side * side * side);
}
BENCHMARK(BM_DensityFill)
    ->Args({100, 1})
    ->Args({100, 0})
    ->Args({200, 1})
    ->Args({200, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Polygonise, weld, print the count and compute normals: generate as update runs it.
void BM_Generate(benchmark::State& state) {
    LibraryOutputCapture quiet; // rebuilds print two lines each; keep the benchmark output readable
    MarchingCubes& generator = filledGenerator(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        generator.generate();
        benchmark::DoNotOptimize(generator.indices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(generator.indices.size() / 3));
    state.counters["vertices"] = static_cast<double>(generator.vertices.size());
    state.counters["triangles"] = static_cast<double>(generator.indices.size() / 3);
}
BENCHMARK(BM_Generate)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The baseline generate's polygonise + weld is measured against: every cube
// visited, every emitted point keyed with snprintf into a fresh string, no
// edge cache. Same vertices and indices, written the plain way.
void BM_PolygoniseAsWritten(benchmark::State& state) {
    MarchingCubes& generator = filledGenerator(static_cast<int32_t>(state.range(0)));
    size_t triangles = 0;
    size_t vertices = 0;
    for (auto _ : state) {
        const ReferenceMesh mesh = referenceMesh(generator);
        benchmark::DoNotOptimize(mesh.indices.data());
        triangles = mesh.indices.size() / 3;
        vertices = mesh.positions.size();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(triangles));
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_PolygoniseAsWritten)->Arg(200)->Unit(benchmark::kMillisecond);

// The normals alone, to split generate's time.
void BM_ComputeNormals(benchmark::State& state) {
    LibraryOutputCapture quiet; // rebuilds print two lines each; keep the benchmark output readable
    MarchingCubes& generator = filledGenerator(static_cast<int32_t>(state.range(0)));
    generator.generate();
    for (auto _ : state) {
        state.PauseTiming();
        for (Vertex& v : generator.vertices) {
            v.normal = glm::vec3(0.0f);
        }
        state.ResumeTiming();
        generator.computeNormals();
        benchmark::DoNotOptimize(generator.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(generator.indices.size() / 3));
}
BENCHMARK(BM_ComputeNormals)->Arg(200)->Unit(benchmark::kMillisecond);

std::vector<glm::vec3> meshLikePoints() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.15f, 1.15f);
    std::vector<glm::vec3> points(4096);
    for (glm::vec3& p : points) {
        p = glm::vec3(coordinate(random), coordinate(random), coordinate(random));
    }
    return points;
}

void BM_PositionKey(benchmark::State& state) {
    const std::vector<glm::vec3> points = meshLikePoints();
    char buffer[MarchingCubes::positionKeyCapacity];
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarchingCubes::writePositionKey(points[n++ % points.size()], buffer));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PositionKey);

void BM_PositionKeySnprintf(benchmark::State& state) {
    const std::vector<glm::vec3> points = meshLikePoints();
    char buffer[MarchingCubes::positionKeyCapacity];
    size_t n = 0;
    for (auto _ : state) {
        const glm::vec3& p = points[n++ % points.size()];
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%f%f%f", static_cast<double>(p.x),
                                               static_cast<double>(p.y), static_cast<double>(p.z)));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PositionKeySnprintf);

// The whole update the user waits for after an edit, at the default parameters.
void BM_Rebuild(benchmark::State& state) {
    LibraryOutputCapture quiet; // rebuilds print two lines each; keep the benchmark output readable
    auto generator = deferredGenerator(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        generator->regenerate = true;
        generator->update();
    }
    state.counters["vertices"] = static_cast<double>(generator->vertices.size());
    state.counters["triangles"] = static_cast<double>(generator->indices.size() / 3);
}
BENCHMARK(BM_Rebuild)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// Seconds per build stage, summed over the timed iterations.
class StageTimes final : public BuildStageListener {
public:
    void stageBegins(BuildStage) override { start = std::chrono::steady_clock::now(); }
    void stageEnds(BuildStage stage) override {
        seconds[static_cast<int>(stage)] +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void report(benchmark::State& state, const char* const names[3]) const {
        for (int n = 0; n < 3; ++n) {
            state.counters[names[n]] =
                benchmark::Counter(seconds[n] * 1e3 / static_cast<double>(state.iterations()));
        }
    }

private:
    std::chrono::steady_clock::time_point start;
    double seconds[4] = {};
};

// The whole mesh build the app waits for, without upload: the fast build
// against the reference (full fill, every cube, text keys) in the same run.
// Stage counters are milliseconds per build; the counts say how many samples
// needed noise to prove their sign and how many needed their exact value.
void BM_FastBuild(benchmark::State& state) {
    auto generator = deferredGenerator(static_cast<int32_t>(state.range(0)));
    StageTimes stages;
    generator->stageListener = &stages;
    BuildCounts counts;
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator->buildMeshArrays({nullptr, nullptr, &counts}));
    }
    const char* const names[3] = {"streamed_ms", "vertex_records_ms", "normals_ms"};
    stages.report(state, names);
    const double builds = static_cast<double>(state.iterations());
    state.counters["samples"] = static_cast<double>(counts.samples.load()) / builds;
    state.counters["sign_by_noise"] = static_cast<double>(counts.signByNoise.load()) / builds;
    state.counters["exact_values"] = static_cast<double>(counts.exactValues.load()) / builds;
    state.counters["noise_terms"] = static_cast<double>(counts.terrainNoiseTerms.load()) / builds;
    state.counters["vertices"] = static_cast<double>(generator->vertices.size());
    const int64_t side = state.range(0) + 1;
    state.SetItemsProcessed(state.iterations() * side * side * side);
}
BENCHMARK(BM_FastBuild)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_ReferenceBuild(benchmark::State& state) {
    auto generator = deferredGenerator(static_cast<int32_t>(state.range(0)));
    StageTimes stages;
    generator->stageListener = &stages;
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator->buildReferenceMeshArrays());
    }
    const char* const names[3] = {"fill_ms", "polygonise_ms", "normals_ms"};
    stages.report(state, names);
    state.counters["vertices"] = static_cast<double>(generator->vertices.size());
    const int64_t side = state.range(0) + 1;
    state.SetItemsProcessed(state.iterations() * side * side * side);
}
// One warm rebuild through the window's builder, as an edit asks for it.
double windowRebuildSeconds(PlanetBuilder& builder, MarchingCubes& planet) {
    const auto start = std::chrono::steady_clock::now();
    builder.requestBuild(captureSettings(planet), BuildKind::Full);
    builder.waitUntilIdle();
    std::optional<BuildResult> result = builder.takeFinished();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::swap(planet.vertices, result->vertices);
    std::swap(planet.indices, result->indices);
    builder.recycle(std::move(result->vertices), std::move(result->indices),
                    MarchingCubes::reservedVertexCount(planet.gridDetail));
    return seconds;
}

// The window's rebuild exactly: a request to the background builder, the
// wait for its result, and the shown mesh's arrays handed back, as
// LiveRebuild does after each upload (the upload itself is GL, not measured).
void BM_WindowRebuild(benchmark::State& state) {
    PlanetBuilder builder;
    auto planet = deferredGenerator(static_cast<int32_t>(state.range(0)));
    float noiseScale = planet->noiseScale;
    for (auto _ : state) {
        // an edit: a value the window would send, alternating so every request builds
        noiseScale = noiseScale == 0.07f ? 0.0701f : 0.07f;
        planet->noiseScale = noiseScale;
        windowRebuildSeconds(builder, *planet);
    }
    const PlanetBuilder::ArrayCounters counters = builder.arrayCounters();
    state.counters["builds_from_empty"] = static_cast<double>(counters.fromEmpty);
    state.counters["vertices"] = static_cast<double>(planet->vertices.size());
}
BENCHMARK(BM_WindowRebuild)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// A designer set's warm rebuild at 200 through the window's builder,
// alternating with the default planet's, so that both see the same load;
// once per set, the straightforward build of the same set. Counters: the
// oracle's time and how many times faster the rebuild is, the default's
// rebuild and the set's against it, and what the fast build evaluated:
// samples whose sign needed noise, exact values, noise terms and noise terms
// per sample that needed any.
bool designerOracle = true; // --without-oracle clears it

void BM_DesignerSet(benchmark::State& state, const DesignerSet& set) {
    auto planet = deferredGenerator(200);
    std::string error;
    if (!applyDesignerSet(set, *planet, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto defaultPlanet = deferredGenerator(200);
    PlanetBuilder builder;
    PlanetBuilder defaultBuilder;
    windowRebuildSeconds(builder, *planet); // each grows its arrays
    windowRebuildSeconds(defaultBuilder, *defaultPlanet);
    double total = 0.0;
    double defaultTotal = 0.0;
    for (auto _ : state) {
        const double seconds = windowRebuildSeconds(builder, *planet);
        state.SetIterationTime(seconds);
        total += seconds;
        defaultTotal += windowRebuildSeconds(defaultBuilder, *defaultPlanet);
    }
    const double defaultSeconds = defaultTotal / static_cast<double>(state.iterations());
    const double fastSeconds = total / static_cast<double>(state.iterations());
    BuildCounts counts;
    planet->buildMeshArrays({nullptr, nullptr, &counts});
    if (designerOracle) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(planet->buildReferenceMeshArrays());
        const double oracleSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["oracle_ms"] = oracleSeconds * 1e3;
        state.counters["times_faster"] = oracleSeconds / fastSeconds;
    }
    state.counters["default_ms"] = defaultSeconds * 1e3;
    state.counters["vs_default"] = fastSeconds / defaultSeconds;
    const double byNoise = static_cast<double>(counts.signByNoise.load());
    state.counters["sign_by_noise"] = byNoise;
    state.counters["exact_values"] = static_cast<double>(counts.exactValues.load());
    state.counters["noise_terms"] = static_cast<double>(counts.terrainNoiseTerms.load());
    state.counters["terms_per_sample"] =
        byNoise > 0.0 ? static_cast<double>(counts.terrainNoiseTerms.load()) / byNoise : 0.0;
}

BENCHMARK(BM_ReferenceBuild)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments;
    bool large = false;
    bool designer = false;
    for (int n = 0; n < argc; ++n) {
        if (std::strcmp(argv[n], "--large") == 0) {
            large = true;
        } else if (std::strcmp(argv[n], "--designer-sets") == 0) {
            designer = true;
        } else if (std::strcmp(argv[n], "--without-oracle") == 0) {
            designerOracle = false;
        } else {
            arguments.push_back(argv[n]);
        }
    }
    if (large) {
        benchmark::RegisterBenchmark("BM_Rebuild", BM_Rebuild)
            ->Arg(600)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_FastBuild", BM_FastBuild)
            ->Arg(600)
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark("BM_ReferenceBuild", BM_ReferenceBuild)
            ->Arg(600)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
    }
    if (designer) {
        for (const DesignerSet& set : designerSets()) {
            benchmark::RegisterBenchmark(("BM_DesignerSet/" + std::string(set.name)).c_str(), BM_DesignerSet,
                                         set)
                ->Iterations(5)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
