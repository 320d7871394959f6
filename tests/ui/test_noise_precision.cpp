// The warning for noise layers past float precision: named for a set past
// it, absent for the defaults of both generators, and saying which layers
// add spikes and which add nothing.
#include <gtest/gtest.h>

#include "marching/MarchingCubes.h"
#include "params/NoisePrecision.h"
#include "sphere/Planet.h"

namespace {

TEST(NoisePrecision, theDefaultsAreWithinPrecision) {
    MarchingCubes cubes(MarchingCubes::InitialBuild::Deferred);
    Planet sphere;
    EXPECT_EQ(noisePrecisionWarning(cubes), "");
    EXPECT_EQ(noisePrecisionWarning(sphere), "");
}

TEST(NoisePrecision, namesTheLayersPastIt) {
    MarchingCubes cubes(MarchingCubes::InitialBuild::Deferred);
    // the panel admits these: the top layers' lattice coordinates pass 2^24
    cubes.noiseRoughnessBase = 368.0f;
    cubes.noiseRoughnessScalar = 4.488f;
    cubes.noiseLayers = 8;
    const std::string warning = noisePrecisionWarning(cubes);
    EXPECT_EQ(warning, "Noise layer 8 of 8 passes float precision: it adds spikes, not detail.");
    cubes.noiseLayers = 10;
    EXPECT_EQ(noisePrecisionWarning(cubes).rfind("Noise layers 8 to 10 of 10 pass float precision", 0), 0u)
        << noisePrecisionWarning(cubes);

    // mountains count only where they act: past precision at the top layer once the mask is on
    MarchingCubes mountains(MarchingCubes::InitialBuild::Deferred);
    EXPECT_EQ(noisePrecisionWarning(mountains), "");
    mountains.mountainRoughness = 1.0f;
    mountains.mountainHeight = 2.0f;
    mountains.detailLevel = 10;
    // far from the origin on the positive side their noise is exactly 0
    EXPECT_EQ(noisePrecisionWarning(mountains),
              "Mountain layers 8 to 10 of 10 pass float precision: their noise is 0 there, so they add no "
              "detail.");
    // moved to negative coordinates the same layers can add spikes
    mountains.mountainOffset = glm::vec3(-1.0e9f);
    EXPECT_EQ(noisePrecisionWarning(mountains).rfind("Mountain layers ", 0), 0u)
        << noisePrecisionWarning(mountains);
    EXPECT_NE(noisePrecisionWarning(mountains).find("they add spikes, not detail."), std::string::npos)
        << noisePrecisionWarning(mountains);
}

} // namespace
