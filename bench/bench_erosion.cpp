// Droplet erosion of a whole budget at a given meshDetail: the fast erosion
// (normals refreshed after every batch, or once at the end; droplets run
// ahead on a second thread, or on the calling thread alone as the bake tool
// and the window run them) against the plain
// erosion (sphereReference brushes, erosionReference batches), in the same
// run. The budget is the benchmark's second argument (5,000,000 by default in
// the planet; smaller ones give a quick look). Headless: no buffer refill.
// Reports droplets per second, and how many droplets the second thread ran
// ahead and had taken or run again; the planet is generated outside the timing.
#include <benchmark/benchmark.h>

#include <memory>

#include "reference/ErosionReference.h"
#include "reference/SphereReference.h"
#include "sphere/ErosionBatch.h"
#include "sphere/Planet.h"

namespace {

enum class Path {
    Plain,         // erosionReference batches
    FastEachBatch, // normals refreshed after every batch, droplets run ahead on a second thread
    FastOnceAtEnd, // normals refreshed once, droplets run ahead on a second thread
    FastOneThread, // the bake tool's way: normals refreshed once, the droplets on the calling thread
};

template <Path path> void BM_ErodeBudget(benchmark::State& state) {
    int64_t droplets = 0;
    int64_t taken = 0; // droplets run ahead on the second thread and taken as they were
    int64_t rerun = 0; // and those run again
    for (auto _ : state) {
        state.PauseTiming();
        auto planet = std::make_unique<Planet>();
        planet->meshDetail = static_cast<int32_t>(state.range(0));
        planet->dropletBudget = static_cast<int32_t>(state.range(1));
        planet->generate();
        if (path == Path::Plain) {
            sphereReference::buildErosionBrushes(*planet);
        }
        state.ResumeTiming();
        erosion::BatchOptions options;
        options.refreshNormals = path == Path::FastEachBatch;
        options.threads = path == Path::FastOneThread ? 1 : 0;
        while (planet->dropletsDone < planet->dropletBudget && !planet->erosionHalted) {
            if (path == Path::Plain) {
                erosionReference::erodeStep(*planet);
            } else {
                erosion::runBatch(*planet, options);
            }
        }
        if (path == Path::FastOnceAtEnd || path == Path::FastOneThread) {
            erosion::refreshNormals(*planet);
        }
        benchmark::DoNotOptimize(planet->vertices.data());
        droplets += planet->dropletsDone;
        taken += planet->erosionCache.aheadTaken;
        rerun += planet->erosionCache.aheadRerun;
        state.PauseTiming();
        planet.reset();
        state.ResumeTiming();
    }
    state.counters["ahead_taken"] = static_cast<double>(taken);
    state.counters["ahead_rerun"] = static_cast<double>(rerun);
    state.counters["droplets_per_s"] =
        benchmark::Counter(static_cast<double>(droplets), benchmark::Counter::kIsRate);
}

void budgets(benchmark::internal::Benchmark* b) {
    b->Args({300, 200000})
        ->Args({300, 5000000})
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
}

BENCHMARK(BM_ErodeBudget<Path::Plain>)->Apply(budgets);
BENCHMARK(BM_ErodeBudget<Path::FastEachBatch>)->Apply(budgets);
BENCHMARK(BM_ErodeBudget<Path::FastOnceAtEnd>)->Apply(budgets);
BENCHMARK(BM_ErodeBudget<Path::FastOneThread>)->Apply(budgets);

} // namespace
