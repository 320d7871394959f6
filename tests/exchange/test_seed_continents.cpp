// A seed makes a new planet, not the same continents with other detail: the
// equirectangular heightmaps (outermost surface radius per direction) of
// seeds 1 to 20 hardly correlate with each other, for both generators. The
// planets are built on small grids; continents are the large scale, which a
// small grid keeps.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/Heightmap.h"
#include "marching/MarchingCubes.h"
#include "params/ParameterSets.h"
#include "params/Seed.h"

namespace {

constexpr uint32_t mapWidth = 128;
constexpr uint32_t mapHeight = 64;

// The heightmap of the planet of a seed, as radii per pixel.
std::vector<float> seededHeightmap(GeneratorKind kind, uint32_t seed) {
    PlanetSettings settings = defaultSettings(kind);
    applySeed(seed, settings);
    std::unique_ptr<Planet> planet;
    if (kind == GeneratorKind::MarchingCubes) {
        auto marching = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
        applySettings(settings, *marching);
        marching->gridDetail = 60;
        EXPECT_EQ(marching->buildMeshArrays(), BuildStatus::Built);
        planet = std::move(marching);
    } else {
        planet = std::make_unique<Planet>();
        applySettings(settings, *planet);
        planet->meshDetail = 48;
        planet->generate();
    }
    std::vector<glm::vec3> positions;
    for (const Vertex& v : planet->vertices) {
        positions.push_back(v.position);
    }
    return outermostRadiusMap(positions, planet->indices, mapWidth, mapHeight).radius;
}

double correlation(const std::vector<float>& a, const std::vector<float>& b) {
    const double n = static_cast<double>(a.size());
    double meanA = 0.0, meanB = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        meanA += a[i] / n;
        meanB += b[i] / n;
    }
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return ab / std::sqrt(aa * bb);
}

} // namespace

TEST(SeedContinents, differFromSeedToSeedForBothGenerators) {
    for (const GeneratorKind kind : {GeneratorKind::MarchingCubes, GeneratorKind::Sphere}) {
        std::vector<std::vector<float>> maps;
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            maps.push_back(seededHeightmap(kind, seed));
            ASSERT_EQ(maps.back().size(), size_t{mapWidth} * mapHeight);
            for (const float radius : maps.back()) {
                ASSERT_GT(radius, 0.0f) << "a direction without surface, seed " << seed;
            }
        }
        double sum = 0.0;
        int32_t pairs = 0;
        for (size_t a = 0; a < maps.size(); ++a) {
            for (size_t b = a + 1; b < maps.size(); ++b) {
                sum += correlation(maps[a], maps[b]);
                ++pairs;
            }
        }
        // the same planet built twice correlates fully: the measure sees shapes
        EXPECT_NEAR(correlation(maps[0], seededHeightmap(kind, 1)), 1.0, 1e-9);
        EXPECT_LT(sum / pairs, 0.3) << generatorName(kind) << ": mean correlation of " << pairs << " pairs";
    }
}
