// The CPU colouring against the shader's rules, on single points with known
// answers: one point in each band of height and steepness.
#include <cmath>

#include <gtest/gtest.h>

#include "exchange/SurfaceColour.h"
#include "marching/MarchingCubes.h"

namespace {

void expectColour(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// A point straight up at the given height (in units of the reference radius),
// with the radial normal unless given.
glm::vec3 colourAt(const Planet& planet, float height, float referenceRadius,
                   const glm::vec3& normal = glm::vec3(0.0f, 1.0f, 0.0f)) {
    return surfaceColour(planet, glm::vec3(0.0f, height * referenceRadius, 0.0f), normal);
}

} // namespace

TEST(SurfaceColour, BandsOfTheMarchingCubesPlanet) {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    // Height 1 is sample radius 114.5 of the marching-cubes mesh; the waterline
    // is shoreHeight - shoreBlend = 0.99.
    const float reference = planet.colourReferenceRadius();

    expectColour(colourAt(planet, 0.9f, reference), planet.deepOceanCol);
    // Half-way through the 0.02 ocean blend below the waterline.
    expectColour(colourAt(planet, 0.98f, reference), 0.5f * (planet.shallowOceanCol + planet.deepOceanCol));
    // Half-way from the waterline (0.99) to shoreHeight (1.015): shore and grass equally.
    expectColour(colourAt(planet, 1.0025f, reference), 0.5f * (planet.shoreCol + planet.grassCol));
    expectColour(colourAt(planet, 1.02f, reference), planet.grassCol);
    // High ground: elevation (h - 0.99) * 10 above maxFlatHeight + 0.1.
    expectColour(colourAt(planet, 1.06f, reference), planet.steepCol);
    // A wall: the normal at right angles to the radial direction.
    expectColour(colourAt(planet, 1.02f, reference, glm::vec3(1.0f, 0.0f, 0.0f)), planet.steepCol);
}

TEST(SurfaceColour, SphereHeightIsMeasuredInPlanetRadii) {
    Planet planet;
    planet.planetRadius = 2.0f;
    planet.oceanBlend = 0.08f; // the ocean blend widens to 0.1 below the waterline at 0.99
    expectColour(colourAt(planet, 0.94f, 2.0f), 0.5f * (planet.shallowOceanCol + planet.deepOceanCol));
    expectColour(colourAt(planet, 1.02f, 2.0f), planet.grassCol);
}

TEST(SurfaceColour, DegenerateBlendsStepInsteadOfDividingByZero) {
    EXPECT_EQ(shaderSmoothstep(0.5f, 0.5f, 0.4f), 0.0f);
    EXPECT_EQ(shaderSmoothstep(0.5f, 0.5f, 0.5f), 1.0f);
    EXPECT_EQ(shaderSmoothstep(0.0f, -1.0f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(shaderSmoothstep(0.0f, 2.0f, 1.0f), 0.5f);

    Planet planet;
    planet.oceanBlend = -0.02f; // makes the ocean blend empty
    const glm::vec3 colour = colourAt(planet, 0.9f, 1.0f);
    EXPECT_TRUE(std::isfinite(colour.x) && std::isfinite(colour.y) && std::isfinite(colour.z));
    expectColour(colour, planet.deepOceanCol);
}
