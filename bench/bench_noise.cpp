// Cost of one noise evaluation: each kind through noiseOfType, and getNoise with
// the settings every planet generator assigns (one OpenSimplex2S evaluation of
// the skewed point) and with three FBm octaves for comparison; and the same
// settings through the vectorised batch, per point.
#include "noise/NoiseBatch.h"
#include "noise/NoiseGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Point {
    float x, y, z;
};

// Points spread over many cells, so that the hash and branch paths vary as they
// do on a planet grid. 4096 points keep the inputs in the first-level cache.
std::vector<Point> samplePoints(float extent) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> coordinate(-extent, extent);
    std::vector<Point> points(4096);
    for (Point& p : points) {
        p = {coordinate(rng), coordinate(rng), coordinate(rng)};
    }
    return points;
}

void runNoiseOfType(benchmark::State& state, int32_t noiseType) {
    NoiseGenerator g = NoiseGenerator::terrainSettings();
    g.noiseType = noiseType;
    const std::vector<Point> points = samplePoints(50.0f);
    for (auto _ : state) {
        for (const Point& p : points) {
            benchmark::DoNotOptimize(g.noiseOfType(1337, p.x, p.y, p.z));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

void runGetNoise(benchmark::State& state, int32_t fractalType) {
    NoiseGenerator g = NoiseGenerator::terrainSettings();
    g.fractalType = fractalType;
    const std::vector<Point> points = samplePoints(5000.0f);
    for (auto _ : state) {
        for (const Point& p : points) {
            benchmark::DoNotOptimize(g.getNoise(p.x, p.y, p.z));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

void openSimplex2(benchmark::State& state) {
    runNoiseOfType(state, OpenSimplex2);
}
void openSimplex2S(benchmark::State& state) {
    runNoiseOfType(state, OpenSimplex2S);
}
void cellular(benchmark::State& state) {
    runNoiseOfType(state, Cellular);
}
void perlin(benchmark::State& state) {
    runNoiseOfType(state, Perlin);
}
void valueCubic(benchmark::State& state) {
    runNoiseOfType(state, ValueCubic);
}
void value(benchmark::State& state) {
    runNoiseOfType(state, Value);
}
void getNoiseProgramSettings(benchmark::State& state) {
    runGetNoise(state, 4);
}
void getNoiseFBm3(benchmark::State& state) {
    runGetNoise(state, static_cast<int32_t>(FractalType::FBm));
}

void getNoiseBatchProgramSettings(benchmark::State& state) {
    const NoiseGenerator g = NoiseGenerator::terrainSettings();
    const std::vector<Point> points = samplePoints(5000.0f);
    std::vector<float> xs, ys, zs;
    for (const Point& p : points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
        zs.push_back(p.z);
    }
    std::vector<float> out(points.size());
    for (auto _ : state) {
        noise::getNoiseBatch(g, xs.data(), ys.data(), zs.data(), out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

} // namespace

BENCHMARK(openSimplex2);
BENCHMARK(openSimplex2S);
BENCHMARK(cellular);
BENCHMARK(perlin);
BENCHMARK(valueCubic);
BENCHMARK(value);
BENCHMARK(getNoiseProgramSettings);
BENCHMARK(getNoiseFBm3);
BENCHMARK(getNoiseBatchProgramSettings);
