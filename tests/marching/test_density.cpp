// The density field: where the grid samples, how the terrain term moves the
// surface, the depth cap, where caves may be carved, and that the threaded
// fill is the serial fill bit for bit.
#include <cmath>
#include <cstring>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "MarchingTestSupport.h"
#include "noise/NoiseGenerator.h"

namespace {

// Terrain terms chosen by the test: baseNoise and mountainNoise return fixed
// values, and getNoise returns 0 everywhere (an unknown noise kind), so the
// shape term is noiseScale * 1.5 and the mountain mask is 0.
class ScriptedTerrain : public MarchingCubes {
public:
    float base = 0.0f;
    float ridge = 0.0f;

    ScriptedTerrain() : MarchingCubes(InitialBuild::Deferred) { noiseSettings.noiseType = 99; }

    float baseNoise(const glm::vec3&) override { return base; }
    float mountainNoise(const glm::vec3&) override { return ridge; }
};

float radiusOf(const glm::vec3& p) {
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// Densities of every grid point of a generator, filled serially through density().
std::vector<float> serialGrid(MarchingCubes& generator) {
    std::vector<float> grid;
    for (int32_t i = 0; i <= generator.gridDetail; ++i) {
        for (int32_t j = 0; j <= generator.gridDetail; ++j) {
            for (int32_t k = 0; k <= generator.gridDetail; ++k) {
                grid.push_back(generator.density(glm::vec3(
                    generator.samplePosition(i), generator.samplePosition(j), generator.samplePosition(k))));
            }
        }
    }
    return grid;
}

std::vector<float> filledGrid(MarchingCubes& generator) {
    EXPECT_TRUE(generator.densityGrid.resize(generator.gridDetail + 1));
    generator.fillDensityGrid();
    const float* begin = generator.densityGrid.values.get();
    const size_t side = static_cast<size_t>(generator.densityGrid.side);
    return std::vector<float>(begin, begin + side * side * side);
}

} // namespace

TEST(DensityField, gridAlwaysSpansTheSameCube) {
    MarchingCubes generator(MarchingCubes::InitialBuild::Deferred);
    for (int32_t n : {1, 2, 3, 7, 50, 199, 200, 301, 600}) {
        generator.gridDetail = n;
        EXPECT_EQ(generator.samplePosition(0), -127.5f) << "N = " << n;
        EXPECT_EQ(generator.samplePosition(n), 127.5f) << "N = " << n;
        if (n % 2 == 0) {
            EXPECT_EQ(generator.samplePosition(n / 2), 0.0f) << "N = " << n;
        }
        EXPECT_LT(generator.samplePosition(0), generator.samplePosition(1));
    }
}

TEST(DensityField, terrainTermMovesTheSurfaceFromRadius116_5) {
    ScriptedTerrain generator;
    generator.noiseScale = 0.1f;
    generator.base = 0.2f;
    // t = noiseScale * 3 * (0 + 1) * 0.5 - base
    const float t = generator.noiseScale * 3.0f * 1.0f * 0.5f - generator.base;
    for (const glm::vec3& p :
         {glm::vec3(0.0f), glm::vec3(116.5f, 0.0f, 0.0f), glm::vec3(-30.0f, 60.0f, 90.0f)}) {
        EXPECT_EQ(generator.density(p), t * 25.5f + (radiusOf(p) - 116.5f));
    }
    // the centre grid point of an even grid samples the centre
    generator.gridDetail = 8;
    EXPECT_EQ(filledGrid(generator)[(4 * 9 + 4) * 9 + 4], t * 25.5f - 116.5f);
}

TEST(DensityField, depthCapFlattensOrDeepensBasins) {
    ScriptedTerrain generator;
    generator.noiseScale = 0.0f; // no shape term: t = -base
    const glm::vec3 centre(0.0f);
    const glm::vec3 surface(0.0f, 100.0f, 0.0f);

    generator.base = -0.8f;
    EXPECT_EQ(generator.density(centre), 0.63f * 25.5f + (0.0f - 116.5f));
    EXPECT_EQ(generator.density(surface), 0.63f * 25.5f + (100.0f - 116.5f));
    generator.capDepth = false;
    EXPECT_EQ(generator.density(centre), (0.8f * 1.5f) * 25.5f + (0.0f - 116.5f));
    EXPECT_EQ(generator.density(surface), (0.8f * 1.5f) * 25.5f + (100.0f - 116.5f));

    // at or below the cap nothing changes either way
    generator.base = -0.5f;
    EXPECT_EQ(generator.density(surface), 0.5f * 25.5f + (100.0f - 116.5f));
    generator.capDepth = true;
    EXPECT_EQ(generator.density(surface), 0.5f * 25.5f + (100.0f - 116.5f));
}

TEST(DensityField, mountainsOnlyRaiseTheGroundWhereTheMaskIsPositive) {
    // with getNoise at 0 the mask is 0, so no ridge value moves the ground
    ScriptedTerrain generator;
    const glm::vec3 p(10.0f, 110.0f, 5.0f);
    const float flat = generator.density(p);
    generator.ridge = 5.0f;
    EXPECT_EQ(generator.density(p), flat);
    generator.ridge = -5.0f;
    EXPECT_EQ(generator.density(p), flat);
}

TEST(DensityField, cavesStayInTheSolidOuterShell) {
    MarchingCubes generator(MarchingCubes::InitialBuild::Deferred);
    generator.gridDetail = 40;
    const std::vector<float> plain = filledGrid(generator);

    generator.enableCaves = true;
    const std::vector<float> caves = filledGrid(generator);
    generator.caveMaskCount = 0;
    const std::vector<float> firstMaskOnly = filledGrid(generator);

    int32_t carved = 0;
    int32_t carvedByFirstMask = 0;
    size_t n = 0;
    for (int32_t i = 0; i <= 40; ++i) {
        for (int32_t j = 0; j <= 40; ++j) {
            for (int32_t k = 0; k <= 40; ++k, ++n) {
                const glm::vec3 p(generator.samplePosition(i), generator.samplePosition(j),
                                  generator.samplePosition(k));
                const bool mayCarve = plain[n] < 0.0f && radiusOf(p) >= 101.355f;
                if (!mayCarve) {
                    EXPECT_EQ(caves[n], plain[n]) << "(" << i << ", " << j << ", " << k << ")";
                    EXPECT_EQ(firstMaskOnly[n], plain[n]) << "(" << i << ", " << j << ", " << k << ")";
                }
                carved += caves[n] != plain[n];
                carvedByFirstMask += firstMaskOnly[n] != plain[n];
                // every further mask is one more condition: fewer masks carve at least there
                if (caves[n] != plain[n]) {
                    EXPECT_EQ(firstMaskOnly[n], caves[n]);
                }
            }
        }
    }
    EXPECT_GT(carved, 0);
    EXPECT_GT(carvedByFirstMask, carved);
}

TEST(DensityField, threadedFillEqualsSerialFill) {
    MarchingCubes generator(MarchingCubes::InitialBuild::Deferred);
    generator.gridDetail = 30;
    generator.enableCaves = true;
    generator.mountainHeight = 20.0f;
    generator.mountainRoughness = 1.0f;
    const std::vector<float> serial = serialGrid(generator);
    for (uint32_t workers : {1u, 2u, 3u, 0u}) {
        generator.fillWorkers = workers;
        const std::vector<float> filled = filledGrid(generator);
        ASSERT_EQ(filled.size(), serial.size());
        EXPECT_EQ(std::memcmp(filled.data(), serial.data(), serial.size() * sizeof(float)), 0)
            << workers << " workers";
    }
}

TEST(DensityGrid, resizeKeepsTheGridWhenRefused) {
    DensityGrid grid;
    ASSERT_TRUE(grid.resize(3));
    EXPECT_EQ(grid.side, 3);
    for (int32_t n = 0; n < 27; ++n) {
        EXPECT_EQ(grid.values[n], 0.0f);
    }
    grid.at(2, 1, 0) = 5.0f;
    EXPECT_EQ(grid.values[(2 * 3 + 1) * 3 + 0], 5.0f);

    EXPECT_FALSE(grid.resize(0));
    EXPECT_FALSE(grid.resize(-4));
    EXPECT_FALSE(grid.resize(INT32_MAX)); // (2^31)^3 floats do not fit in memory, nor in size_t
    EXPECT_EQ(grid.side, 3);
    EXPECT_EQ(grid.at(2, 1, 0), 5.0f);

    ASSERT_TRUE(grid.resize(5));
    EXPECT_EQ(grid.side, 5);
    EXPECT_EQ(grid.at(4, 4, 4), 0.0f);
}
