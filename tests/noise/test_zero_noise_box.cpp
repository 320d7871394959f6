// Boxes the terrain noise is proven +-0 over: every point tried inside such a
// box evaluates to +-0 (one by one and in batches), and the proof is refused
// where it would not hold.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "noise/NoiseBatch.h"
#include "noise/NoiseGenerator.h"
#include "noise/ZeroNoiseBox.h"

namespace {

struct Box {
    float low[3];
    float high[3];
};

// Random points of the box, its corners among them.
std::vector<float> pointsIn(const Box& box, int axis, std::mt19937& random, int count) {
    std::uniform_real_distribution<float> along(box.low[axis], box.high[axis]);
    std::vector<float> points{box.low[axis], box.high[axis]};
    while (static_cast<int>(points.size()) < count) {
        points.push_back(along(random));
    }
    return points;
}

} // namespace

TEST(ZeroNoiseBox, everyPointOfAProvenBoxIsZero) {
    // the mountains' upper layers at the default grid: points near 51156 * 70 * 1.5 * 4^k
    const Box boxes[] = {
        {{1.37e9f, 1.37e9f, 1.37e9f}, {1.38e9f, 1.38e9f, 1.38e9f}},
        {{8.6e8f, 8.7e8f, 8.8e8f}, {8.9e8f, 8.9e8f, 8.9e8f}},
        {{2.0e11f, 2.0e11f, 2.0e11f}, {2.1e11f, 2.2e11f, 2.3e11f}}, // past the clamp
    };
    std::mt19937 random(7);
    for (const Box& box : boxes) {
        for (const int32_t seed : {1337, -5, 424242}) {
            NoiseGenerator settings = NoiseGenerator::terrainSettings();
            settings.seed = seed;
            ASSERT_TRUE(noise::noiseIsZeroOverBox(settings, box.low, box.high)) << box.low[0];
            const std::vector<float> x = pointsIn(box, 0, random, 300);
            const std::vector<float> y = pointsIn(box, 1, random, 300);
            const std::vector<float> z = pointsIn(box, 2, random, 300);
            std::vector<float> batch(x.size());
            noise::getNoiseBatch(settings, x.data(), y.data(), z.data(), batch.data(), x.size());
            for (size_t p = 0; p < x.size(); ++p) {
                ASSERT_EQ(settings.getNoise(x[p], y[p], z[p]), 0.0f) << x[p] << ", " << y[p] << ", " << z[p];
                ASSERT_EQ(batch[p], 0.0f) << x[p] << ", " << y[p] << ", " << z[p];
            }
        }
    }
}

TEST(ZeroNoiseBox, isRefusedWhereTheNoiseCanBeNonZero) {
    const NoiseGenerator terrain = NoiseGenerator::terrainSettings();
    NoiseGenerator perlin = terrain;
    perlin.noiseType = Perlin;
    NoiseGenerator fractal = terrain;
    fractal.fractalType = 1;
    fractal.fractalOctaves = 2;
    NoiseGenerator negativeFrequency = terrain;
    negativeFrequency.frequency = -0.01f;
    const Box far{{1.37e9f, 1.37e9f, 1.37e9f}, {1.38e9f, 1.38e9f, 1.38e9f}};
    struct Case {
        const char* name;
        const NoiseGenerator& settings;
        Box box;
    };
    const Case cases[] = {
        {"lattice coordinates below 2^23", terrain, {{6.0e8f, 6.0e8f, 6.0e8f}, {6.1e8f, 6.1e8f, 6.1e8f}}},
        {"one axis near the origin", terrain, {{1.37e9f, 1.37e9f, -10.0f}, {1.38e9f, 1.38e9f, 10.0f}}},
        {"negative coordinates", terrain, {{-1.38e9f, -1.38e9f, -1.38e9f}, {-1.37e9f, -1.37e9f, -1.37e9f}}},
        {"a box wide enough to skew below 2^23",
         terrain,
         {{1.0e9f, 1.0e9f, 1.0e9f}, {2.0e9f, 2.0e9f, 2.0e9f}}},
        {"not a number", terrain, {{NAN, 1.37e9f, 1.37e9f}, {1.38e9f, 1.38e9f, 1.38e9f}}},
        {"another kind", perlin, far},
        {"a fractal mode", fractal, far},
        {"a negative frequency", negativeFrequency, far},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(noise::noiseIsZeroOverBox(c.settings, c.box.low, c.box.high)) << c.name;
    }
    // why negative coordinates are left out: between 2^24 and 2^25 a negative
    // coordinate's floor can round two below it, leaving an offset of 2
    bool nonZero = false;
    for (float v = -2.0e9f; v > -2.1e9f && !nonZero; v -= 1000.0f) {
        nonZero = terrain.getNoise(v, v - 300.0f, v - 700.0f) != 0.0f;
    }
    EXPECT_TRUE(nonZero);
}
