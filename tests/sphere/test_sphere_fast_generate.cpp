// The surface generator's fast generation (rows and faces on the worker pool,
// heights through the vectorised batch noise, ridges skipped where the mask
// zeroes them) against the plain generation it replaced: the same vertices
// (positions, normals, colours, grid words), indices and erosion brushes,
// byte for byte, over a table of parameter sets.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "noise/NoiseGenerator.h"
#include "reference/SphereReference.h"
#include "sphere/Planet.h"

namespace {

// Overrides nothing, but is not Planet itself: generate takes the plain
// per-vertex heights through the virtual height functions, every ridge
// evaluated, and computeNormals itself.
class PlainHeights : public Planet {};

template <typename T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Every vertex's brush in the fast table against the plain build's lists:
// the same ids and weights (bit for bit) in the same order.
bool sameBrushes(const Planet& fast, const Planet& reference) {
    if (reference.brushIndices.size() != fast.vertices.size() ||
        reference.brushWeights.size() != fast.vertices.size() || !fast.brushesCurrent()) {
        return false;
    }
    std::vector<int32_t> scratch;
    for (const Vertex& v : fast.vertices) {
        const erosion::BrushView brush = fast.erosionBrushes.brush(v.id, v.column, v.row, scratch);
        const std::vector<int32_t>& ids = reference.brushIndices[static_cast<size_t>(v.id)];
        const std::vector<float>& weights = reference.brushWeights[static_cast<size_t>(v.id)];
        if (brush.size != ids.size() || weights.size() != ids.size() ||
            (!ids.empty() && (std::memcmp(brush.ids, ids.data(), ids.size() * sizeof(int32_t)) != 0 ||
                              std::memcmp(brush.weights, weights.data(), ids.size() * sizeof(float)) != 0))) {
            return false;
        }
    }
    return true;
}

struct GenerateCase {
    const char* name;
    int32_t detail;
    std::function<void(Planet&)> edit;
};

void expectSameMesh(const Planet& fast, const Planet& reference, const char* what, const char* name) {
    EXPECT_TRUE(sameBytes(fast.vertices, reference.vertices)) << what << ", " << name << ": vertices";
    EXPECT_TRUE(sameBytes(fast.indices, reference.indices)) << what << ", " << name << ": indices";
    EXPECT_TRUE(sameBrushes(fast, reference)) << what << ", " << name << ": brushes";
}

} // namespace

TEST(SphereFastGenerate, givesThePlainMeshByteForByte) {
    const GenerateCase cases[] = {
        {"defaults", 40, [](Planet&) {}},
        {"odd detail", 37, [](Planet&) {}},
        {"smallest grid", 2, [](Planet&) {}},
        {"three vertices per edge", 3, [](Planet&) {}},
        {"mountains under a rough mask", 40,
         [](Planet& p) {
             p.mountainRoughness = 2.0f;
             p.mountainHeight = 8.0f;
         }},
        {"a base height with its sign bit set", 24, [](Planet& p) { p.baseHeight = -0.0f; }},
        {"a negative base height", 24, [](Planet& p) { p.baseHeight = -1.5f; }},
        {"power below zero", 24, [](Planet& p) { p.power = -2.0f; }},
        {"the mask shown", 24, [](Planet& p) { p.showMountainMask = true; }},
        {"a zero mask offset", 24, [](Planet& p) { p.maskOffset = glm::vec3(0.0f, 1.0f, 2.0f); }},
        {"a shape offset", 24, [](Planet& p) { p.shapeOffset = glm::vec3(-173.717f, -792.88f, 919.748f); }},
        {"panel lower bounds", 21,
         [](Planet& p) {
             p.noiseScale = 0.01f;
             p.noiseRoughnessBase = 0.0f;
             p.noiseRoughnessScalar = 1.0f;
             p.noiseLayers = 1;
             p.noisePersistence = 0.0f;
             p.noiseOffset = glm::vec3(-10.0f);
             p.mountainOffset = glm::vec3(-10000.0f);
             p.detailLevel = 1;
             p.detailPersistence = 0.0f;
             p.detailLacunarity = 0.0f;
             p.mountainFrequency = 0.0f;
             p.mountainHeight = 0.0f;
             p.power = 0.0f;
             p.gain = 0.0f;
             p.baseHeight = -2.0f;
             p.maskOffset = glm::vec3(-10000.0f);
             p.mountainRoughness = 0.0f;
         }},
        {"panel upper bounds", 22,
         [](Planet& p) {
             p.noiseScale = 0.2f;
             p.noiseRoughnessBase = 200.0f;
             p.noiseRoughnessScalar = 5.0f;
             p.noiseLayers = 10;
             p.noisePersistence = 1.0f;
             p.noiseOffset = glm::vec3(10.0f);
             p.mountainOffset = glm::vec3(10000.0f);
             p.detailLevel = 10;
             p.detailPersistence = 1.0f;
             p.detailLacunarity = 5.0f;
             p.mountainFrequency = 10.0f;
             p.mountainHeight = 50.0f;
             p.power = 10.0f;
             p.gain = 4.0f;
             p.baseHeight = 2.0f;
             p.maskOffset = glm::vec3(10000.0f);
             p.mountainRoughness = 4.0f;
         }},
        {"seams counted in the normals", 12, [](Planet& p) { p.erosionTest = 1; }},
        // every position and every normal sum is NaN: each normal takes the fallback
        {"a scale that is not a number", 12, [](Planet& p) { p.noiseScale = std::nanf(""); }},
        {"no usable brush radius", 12, [](Planet& p) { p.brushRadius = 0.0f; }},
        {"a wide brush", 16, [](Planet& p) { p.brushRadius = 6.5f; }},
    };
    for (const GenerateCase& c : cases) {
        Planet fast;
        Planet reference;
        PlainHeights plain;
        for (Planet* planet : {&fast, &reference, static_cast<Planet*>(&plain)}) {
            planet->meshDetail = c.detail;
            c.edit(*planet);
        }
        fast.generate();
        sphereReference::generate(reference);
        plain.generate();
        expectSameMesh(fast, reference, "fast", c.name);
        expectSameMesh(plain, reference, "derived generator", c.name);
    }
}

// A second generation at the same detail overwrites the first one's arrays in
// place (and keeps brushes built for the same grid and radius); at another
// detail or radius it rebuilds them. Each must equal a fresh plain build.
TEST(SphereFastGenerate, regeneratingOverOldArraysGivesAFreshMesh) {
    Planet fast;
    fast.meshDetail = 30;
    fast.mountainHeight = 5.0f;
    fast.mountainRoughness = 1.0f;
    fast.generate();
    const struct {
        int32_t detail;
        float radius;
    } steps[] = {{30, 3.0f}, {30, 3.0f}, {30, 5.0f}, {17, 5.0f}, {33, 3.0f}, {33, 0.0f}, {33, 3.0f}};
    for (const auto& step : steps) {
        fast.meshDetail = step.detail;
        fast.brushRadius = step.radius;
        fast.mountainHeight = 0.0f;
        fast.mountainRoughness = 0.0f;
        fast.generate();
        Planet reference;
        reference.meshDetail = step.detail;
        reference.brushRadius = step.radius;
        sphereReference::generate(reference);
        expectSameMesh(fast, reference, "regenerated", "a step of detail and radius");
    }
}

// Noise settings the batch does not vectorise still give the plain heights.
TEST(SphereFastGenerate, otherNoiseSettingsGiveThePlainMesh) {
    for (int32_t fractal : {1, 2}) {
        Planet fast;
        Planet reference;
        for (Planet* planet : {&fast, &reference}) {
            planet->noiseSettings.fractalType = fractal;
            planet->noiseSettings.rotation3D = 1;
            planet->meshDetail = 15;
            planet->mountainRoughness = 1.0f;
            planet->mountainHeight = 3.0f;
        }
        fast.generate();
        sphereReference::generate(reference);
        expectSameMesh(fast, reference, "fractal noise", "rotated");
    }
}
