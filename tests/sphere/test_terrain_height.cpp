// The terrain height function: the base shape's tripled negative part, the
// ridged mountains with their weight feedback and double-precision tail, and
// how applyHeights combines them with the mask.
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "noise/NoiseGenerator.h"
#include "sphere/Planet.h"

namespace {

// Fixed base and mountain terms, recording the points they were asked about.
class ScriptedHeights : public Planet {
public:
    // Both values are returned whatever the point, so differences between vertices in a test can
    // only come from how applyHeights combines and scales them.
    float base = 0.0f;
    float mountain = 0.0f;
    // Points are appended in call order, and the tests read entry n as the point of vertex n, so
    // applyHeights has to ask once per vertex, in vertex order.
    std::vector<glm::vec3> basePoints;
    std::vector<glm::vec3> mountainPoints;

    float baseNoise(const glm::vec3& point) override {
        basePoints.push_back(point);
        return base;
    }
    float mountainNoise(const glm::vec3& point) override {
        mountainPoints.push_back(point);
        return mountain;
    }
};

// Five directions of length 1 to within rounding, such as 0.36 + 0.64 = 1 for the third, so a
// vertex moved by a height h ends at a distance of 1 + h from the centre.
std::vector<Vertex> sphereVertices() {
    std::vector<Vertex> vertices;
    const glm::vec3 directions[] = {{1, 0, 0}, {0, -1, 0}, {0.6f, 0.8f, 0}, {-0.48f, 0.6f, 0.64f}, {0, 0, 1}};
    for (const glm::vec3& d : directions) {
        Vertex v{};
        v.position = d;
        // A normal other than zero lets the tests see that applyHeights clears it.
        v.normal = glm::vec3(1.0f, 2.0f, 3.0f);
        vertices.push_back(v);
    }
    return vertices;
}

// The noise every new planet evaluates with.
const NoiseGenerator terrainNoise = NoiseGenerator::terrainSettings();

// The offset at which one sample of the terrain noise has the wanted sign.
glm::vec3 offsetWithNoiseSign(bool positive) {
    for (float t = 0.0f; t < 1000.0f; t += 0.37f) {
        const glm::vec3 offset(t, 2.0f * t, 0.5f * t);
        const float n = terrainNoise.getNoise(offset.x, offset.y, offset.z);
        // The 0.1 margin keeps the sample clear of zero: at noiseScale 0.3 a positive one gives a
        // mask above 0.03, and at noiseScale 1 it is certain to pass the 0.05 ceiling.
        if (positive ? n > 0.1f : n < -0.1f) {
            return offset;
        }
    }
    // This marks the test as failed without ending it, so a value still has to be returned.
    ADD_FAILURE() << "no offset found";
    return glm::vec3(0.0f);
}

float expectedMask(const Planet& planet) {
    float mask = terrainNoise.getNoise(planet.maskOffset.x, planet.maskOffset.y, planet.maskOffset.z) *
                 planet.noiseScale;
    return std::min(std::max(mask, 0.0f), 0.05f);
}

} // namespace

TEST(BaseNoise, negativeSumIsTripledPositiveIsNot) {
    Planet planet;
    // one layer at frequency 0 samples the noise at the offset alone
    planet.noiseLayers = 1;
    planet.noiseRoughnessBase = 0.0f;
    for (bool positive : {true, false}) {
        planet.noiseOffset = offsetWithNoiseSign(positive);
        const float n =
            terrainNoise.getNoise(planet.noiseOffset.x, planet.noiseOffset.y, planet.noiseOffset.z);
        // The tripling comes before the scale. At noiseScale 0.07 a sample of 0.2 gives 0.014, but
        // -0.2 gives -0.042. The comparison is exact, so the order of the multiplications matters.
        const float expected = (positive ? n : n * 3.0f) * planet.noiseScale;
        EXPECT_EQ(planet.baseNoise(glm::vec3(0.3f, -0.2f, 0.9f)), expected)
            << (positive ? "positive" : "negative");
    }
}

TEST(BaseNoise, layersDoubleTheFrequencyAndHalveTheAmplitude) {
    Planet planet;
    planet.noiseOffset = glm::vec3(1.5f, -2.0f, 0.25f);
    for (const glm::vec3& p : {glm::vec3(0.6f, 0.8f, 0.0f), glm::vec3(-0.1f, 0.2f, -0.97f)}) {
        float sum = 0.0f;
        float amplitude = 1.0f;
        for (float frequency : {100.0f, 200.0f, 400.0f, 800.0f, 1600.0f, 3200.0f, 6400.0f, 12800.0f}) {
            // The frequency multiplies the point before the offset is added, so the offset itself
            // isn't scaled from layer to layer.
            sum = sum + terrainNoise.getNoise(p.x * frequency + 1.5f, p.y * frequency - 2.0f,
                                              p.z * frequency + 0.25f) *
                            amplitude;
            amplitude = amplitude * 0.5f;
        }
        // The sign test is on the finished sum, not on each layer. Layers adding 0.2 and -0.3 give
        // -0.1, tripled to -0.3; tripling the negative layer alone would give -0.7.
        EXPECT_EQ(planet.baseNoise(p), (sum < 0.0f ? sum * 3.0f : sum) * 0.07f);
    }
}

TEST(BaseNoise, noLayersOrNoNoiseGiveZero) {
    Planet planet;
    const glm::vec3 p(0.2f, 0.4f, -0.9f);
    for (int32_t layers : {0, -3}) {
        planet.noiseLayers = layers;
        EXPECT_EQ(planet.baseNoise(p), 0.0f) << layers << " layers";
    }
    // Layers are restored so that the zero below comes from the noise kind and not from an empty
    // loop.
    planet.noiseLayers = 8;
    planet.noiseSettings.noiseType = 99; // an unknown kind evaluates to 0
    EXPECT_EQ(planet.baseNoise(p), 0.0f);
}

TEST(MountainNoise, zeroHeightOrNoLayersGiveTheBaseHeight) {
    Planet planet;
    for (float baseHeight : {0.0f, -2.0f, 0.3f, 1.7f}) {
        planet.baseHeight = baseHeight;
        planet.mountainHeight = 0.0f;
        planet.detailLevel = 8;
        for (const glm::vec3& p :
             {glm::vec3(0.0f), glm::vec3(15.51f, 16.0f, 14.0f), glm::vec3(-40.0f, 3.0f, 9.0f)}) {
            EXPECT_EQ(planet.mountainNoise(p), baseHeight);
        }
        // With a height that isn't zero, only the missing layers can make the mountain term
        // vanish.
        planet.mountainHeight = 10.0f;
        planet.detailLevel = 0;
        EXPECT_EQ(planet.mountainNoise(glm::vec3(1.0f, 2.0f, 3.0f)), baseHeight);
    }
}

// With power 0 every ridge value is 1 before weighting, so the sum depends
// only on the weight feedback: gain 1 or more keeps every weight at 1 (the
// clamp), a negative gain zeroes every layer after the first.
TEST(MountainNoise, weightFeedbackAndDoubleTail) {
    struct Case {
        float gain;
        float sum;
    };
    // Layer amplitudes are 1, 0.5 and 0.25, and at gain 0.8 the weights are 1, 0.8 and 0.64, so
    // the sum is 1 + 0.4 + 0.16 = 1.56. The weight feeds on the previous layer's weighted value,
    // which is why 0.8 appears squared.
    const float fed = 1.0f + 0.8f * 0.5f + (0.8f * 0.8f) * 0.25f;
    const Case cases[] = {{1.0f, 1.75f}, {4.0f, 1.75f}, {0.8f, fed}, {-1.0f, 1.0f}};
    Planet planet;
    planet.power = 0.0f;
    planet.detailLevel = 3;
    bool tailMatters = false;
    for (const Case& c : cases) {
        planet.gain = c.gain;
        for (float height : {3.0f, 7.3f, 49.9f}) {
            for (float baseHeight : {0.1f, -0.7f, 1.3f}) {
                planet.mountainHeight = height;
                planet.baseHeight = baseHeight;
                // Sum times height is rounded to float here, before the tail widens it to double;
                // only the final result is rounded again.
                const float scaled = c.sum * height;
                const float expected =
                    static_cast<float>(static_cast<double>(scaled) * 0.1 + static_cast<double>(baseHeight));
                EXPECT_EQ(planet.mountainNoise(glm::vec3(0.5f, 0.2f, 0.1f)), expected)
                    << "gain " << c.gain << " height " << height << " base " << baseHeight;
                // Records whether any combination rounds differently in pure float arithmetic.
                // Without one, the exact comparisons above would also accept a float tail.
                tailMatters = tailMatters || expected != scaled * 0.1f + baseHeight;
            }
        }
    }
    EXPECT_TRUE(tailMatters) << "no case tells the double tail from a float one";
}

TEST(ApplyHeights, combinesBaseMaskAndShiftedMountains) {
    ScriptedHeights planet;
    planet.maskOffset = offsetWithNoiseSign(true);
    planet.noiseScale = 0.3f;
    planet.base = 0.02f;
    planet.mountain = 0.4f;
    planet.vertices = sphereVertices();
    // not on the unit sphere: the scaling normalises first
    planet.vertices[1].position *= 3.0f;
    // applyHeights overwrites the positions, so the inputs are copied first.
    const std::vector<Vertex> before = planet.vertices;
    const float mask = expectedMask(planet);
    ASSERT_GT(mask, 0.0f);

    planet.applyHeights();

    ASSERT_EQ(planet.mountainPoints.size(), before.size());
    // With the mask at its 0.05 ceiling this is 0.4 * 0.05 + 0.02 = 0.04, a radius of 1.04.
    const float height = 0.4f * mask + 0.02f;
    for (size_t n = 0; n < before.size(); ++n) {
        const glm::vec3 p = before[n].position;
        // The height functions get the position as stored, before normalising: vertex 1 is asked
        // about at (0, -3, 0).
        EXPECT_EQ(planet.basePoints[n], p);
        EXPECT_EQ(planet.mountainPoints[n], p + glm::vec3(15.51f));
        // The expected value multiplies by the inverse length instead of dividing, since the two
        // can round differently and the comparison is exact.
        const float inverseLength = 1.0f / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        EXPECT_EQ(planet.vertices[n].position,
                  glm::vec3((p.x * inverseLength) * (1.0f + height), (p.y * inverseLength) * (1.0f + height),
                            (p.z * inverseLength) * (1.0f + height)));
        EXPECT_EQ(planet.vertices[n].normal, glm::vec3(0.0f));
    }
}

TEST(ApplyHeights, negativeMountainsAddNothing) {
    ScriptedHeights planet;
    planet.maskOffset = offsetWithNoiseSign(true);
    planet.base = -0.03f;
    planet.mountain = -2.0f;
    planet.vertices = sphereVertices();
    planet.applyHeights();
    for (const Vertex& v : planet.vertices) {
        // Only the base counts: 1 - 0.03 = 0.97. The mask here is above 0.007, so a mountain term
        // of -2 let through would lower the radius by more than 0.014, far outside the tolerance.
        EXPECT_NEAR(glm::length(v.position), 0.97f, 1e-6f);
    }
}

TEST(ApplyHeights, showMountainMaskPutsEveryVertexAtOnePlusTheMask) {
    ScriptedHeights planet;
    planet.showMountainMask = true;
    // Values large enough to show if they leaked into the mask view: at a mask of 0.05 they would
    // give a radius of 1.65 instead of 1.05.
    planet.base = 0.5f;
    planet.mountain = 3.0f;
    planet.vertices = sphereVertices();
    // a strong positive sample hits the 0.05 ceiling
    planet.maskOffset = offsetWithNoiseSign(true);
    planet.noiseScale = 1.0f;
    planet.applyHeights();
    EXPECT_EQ(expectedMask(planet), 0.05f);
    for (const Vertex& v : planet.vertices) {
        EXPECT_NEAR(glm::length(v.position), 1.05f, 1e-6f);
        EXPECT_EQ(v.normal, glm::vec3(0.0f));
    }

    // a negative sample gives no mask: the unit sphere
    planet.maskOffset = offsetWithNoiseSign(false);
    planet.vertices = sphereVertices();
    planet.applyHeights();
    for (const Vertex& v : planet.vertices) {
        EXPECT_NEAR(glm::length(v.position), 1.0f, 1e-6f);
    }
}

TEST(PlanetConstruction, EveryPlanetHasTheTerrainNoiseSettingsOfItsOwn) {
    // Edited before the second planet is constructed, so settings shared between planets would
    // show up as changed values in the checks below.
    Planet edited;
    edited.noiseSettings.seed = 7;
    edited.noiseSettings.frequency = 3.0f;
    edited.noiseSettings.noiseType = Cellular;
    edited.noiseSettings.fractalType = static_cast<int32_t>(FractalType::FBm);
    edited.noiseSettings.cellJitter = 0.0f;
    Planet planet;
    const NoiseGenerator& g = planet.noiseSettings;
    EXPECT_EQ(g.seed, 1337);
    EXPECT_EQ(g.frequency, 0.01f);
    EXPECT_EQ(g.noiseType, OpenSimplex2S);
    EXPECT_EQ(g.rotation3D, 0);
    EXPECT_EQ(g.fractalType, 4);
    EXPECT_EQ(g.fractalOctaves, 3);
    EXPECT_EQ(g.fractalLacunarity, 2.0f);
    EXPECT_EQ(g.fractalGain, 0.5f);
    EXPECT_EQ(g.fractalWeighting, 0.0f);
    EXPECT_EQ(g.pingPongScale, 2.0f);
    EXPECT_EQ(g.cellDistance, 1);
    EXPECT_EQ(g.cellReturn, 1);
    EXPECT_EQ(g.cellJitter, 1.0f);
}
