// The panel's "no effect" notes: present exactly while the control cannot
// change the planet, for both generators.
#include <gtest/gtest.h>

#include "marching/MarchingCubes.h"
#include "params/ControlEffect.h"
#include "sphere/Planet.h"

namespace {

// A mask offset whose single noise value is above 0, found by search.
glm::vec3 positiveMaskOffset(const Planet& planet) {
    for (float t = 1.0f; t < 500.0f; t += 0.37f) {
        const glm::vec3 offset(t, -2.0f * t, 0.5f * t);
        if (planet.noiseSettings.getNoise(offset.x, offset.y, offset.z) > 0.1f) {
            return offset;
        }
    }
    ADD_FAILURE() << "no positive mask offset found";
    return glm::vec3(0.0f);
}

TEST(ControlEffect, mountainControlsSayTheyDoNothingOnlyWhileTheMaskIsZeroEverywhere) {
    MarchingCubes cubes(MarchingCubes::InitialBuild::Deferred);
    Planet sphere;
    for (Planet* planet : {static_cast<Planet*>(&cubes), &sphere}) {
        SCOPED_TRACE(planet->kind() == GeneratorKind::MarchingCubes ? "marching cubes" : "sphere");
        // the defaults: roughness 0 at an offset whose noise is below 0
        planet->mountainRoughness = 0.0f;
        planet->maskOffset = glm::vec3(65.4541015625f);
        ASSERT_LE(planet->noiseSettings.getNoise(65.4541015625f, 65.4541015625f, 65.4541015625f), 0.0f);
        for (const char* name : {"mountainHeight", "detailLevel", "mountainFrequency", "baseHeight"}) {
            EXPECT_NE(noEffectNote(*planet, name), "") << name;
        }
        EXPECT_EQ(noEffectNote(*planet, "noiseScale"), "");
        EXPECT_EQ(noEffectNote(*planet, "mountainRoughness"), "");

        planet->mountainRoughness = 1.0f;
        planet->mountainHeight = 2.0f;
        EXPECT_EQ(noEffectNote(*planet, "mountainHeight"), "");
        EXPECT_EQ(noEffectNote(*planet, "detailLevel"), "");

        // roughness 0 but a mask that is above 0 everywhere: mountains act
        planet->mountainRoughness = 0.0f;
        planet->maskOffset = positiveMaskOffset(*planet);
        EXPECT_EQ(noEffectNote(*planet, "mountainHeight"), "");
        // ... unless their height is 0: then the ridge's shape does nothing, the base height still acts
        planet->mountainHeight = 0.0f;
        EXPECT_NE(noEffectNote(*planet, "detailLevel"), "");
        EXPECT_EQ(noEffectNote(*planet, "baseHeight"), "");
    }
}

TEST(ControlEffect, caveControlsSayTheyDoNothingWhileCavesAreOff) {
    MarchingCubes cubes(MarchingCubes::InitialBuild::Deferred);
    cubes.enableCaves = false;
    EXPECT_NE(noEffectNote(cubes, "caveMultiplier"), "");
    EXPECT_EQ(noEffectNote(cubes, "enableCaves"), "");
    cubes.enableCaves = true;
    EXPECT_EQ(noEffectNote(cubes, "caveMultiplier"), "");
}

} // namespace
