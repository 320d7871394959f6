// The sampler the fast build decides signs with: for random parameter sets
// within the panel's ranges and random points of the grid cube, the sign it
// proves is the exact density's sign, and the value it finishes (from
// whatever it had evaluated) is the exact density, bit for bit.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "marching/DensitySampler.h"
#include "marching/MarchingCubes.h"
#include "support/EveryInstructionSet.h"

namespace {

// Compares the stored bits, not the numbers: 0.0f and -0.0f differ here although == calls them
// equal, and a NaN matches a NaN with the same bits although == never does.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Each call takes its draws from the one engine the caller goes on using for points, so adding,
// removing or reordering a draw here changes every later parameter set and point of the run.
void randomise(MarchingCubes& p, std::mt19937& random) {
    auto uniform = [&](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    auto integer = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    p.basePlanetNoiseFrequency = uniform(0.0f, 3.0f);
    p.noiseScale = uniform(0.01f, 0.2f);
    p.noiseRoughnessBase = uniform(0.0f, 10.0f);
    p.noiseRoughnessScalar = uniform(1.0f, 3.0f);
    p.noiseLayers = integer(1, 10);
    p.noisePersistence = uniform(0.0f, 1.0f);
    p.noiseOffset = glm::vec3(uniform(-10.0f, 10.0f), uniform(-10.0f, 10.0f), uniform(-10.0f, 10.0f));
    p.detailLevel = integer(1, 10);
    p.detailPersistence = uniform(0.0f, 1.0f);
    p.detailLacunarity = uniform(0.0f, 5.0f);
    p.mountainFrequency = uniform(0.0f, 0.1f);
    // The coin flip gives about half of the sets a height of exactly 0, a value the continuous
    // draw would hardly ever hit. Only the chosen branch draws, so the number of values taken from
    // the engine varies between sets.
    p.mountainHeight = integer(0, 1) == 0 ? 0.0f : uniform(0.0f, 50.0f);
    p.baseHeight = uniform(-2.0f, 2.0f);
    p.mountainRoughness = integer(0, 1) == 0 ? 0.0f : uniform(0.0f, 4.0f);
    p.capDepth = integer(0, 1) == 1;
    p.enableCaves = integer(0, 1) == 1;
    p.caveMultiplier = uniform(0.0f, 20.0f);
    p.caveMaskMultiplier = uniform(0.0f, 20.0f);
    p.caveMaskCount = integer(1, 10);
    p.shapeOffset =
        glm::vec3(uniform(-1000.0f, 1000.0f), uniform(-1000.0f, 1000.0f), uniform(-1000.0f, 1000.0f));
}

} // namespace

TEST(DensitySampler, provenSignsAndFinishedValuesAreTheExactDensity) {
    std::mt19937 random(41);
    std::uniform_real_distribution<float> coordinate(-127.5f, 127.5f);
    std::uniform_real_distribution<float> shell(95.0f, 125.0f);
    int32_t provable = 0;
    for (int32_t set = 0; set < 40; ++set) {
        MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
        // Set 0 keeps the constructor's parameters, so the defaults are always among the sets
        // tested.
        if (set > 0) {
            randomise(planet, random);
        }
        // Built after the parameters are final, and nothing changes them until the set is done, so
        // the sampler and planet.density work from the same values.
        const DensitySampler sampler(planet, planet.noiseSettings);
        provable += sampler.boundsApply() ? 1 : 0;
        for (int32_t n = 0; n < 3000; ++n) {
            glm::vec3 p(coordinate(random), coordinate(random), coordinate(random));
            // Dividing by the length keeps the direction and the drawn radius replaces the
            // distance: (30, 40, 0) has length 50, so a radius of 100 scales it by 2 to (60, 80,
            // 0). No coordinate can exceed 125 beyond rounding, which stays inside the cube.
            if (n % 2 == 0) {
                // half of the points near the surface, where the proof has work to do
                p *= shell(random) / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            }
            const float exact = planet.density(p);
            ASSERT_TRUE(sameBits(sampler.density(p.x, p.y, p.z), exact)) << "set " << set;
            // A blank record for each point, because classify leaves in it what it evaluated and
            // finish carries on from there; one left over from another point would mix two
            // samples.
            SampleRecord record = DensitySampler::blankRecord();
            // The comparison is strict, so a density of exactly 0, of either sign, must be
            // classified as not above.
            ASSERT_EQ(sampler.classify(p.x, p.y, p.z, record), exact > 0.0f)
                << "set " << set << " at " << p.x << ", " << p.y << ", " << p.z;
            sampler.finish(p.x, p.y, p.z, record);
            ASSERT_TRUE(sameBits(record.value, exact)) << "set " << set;
        }
    }
    // At least 31 of the 40 sets must be ones the bounds apply to. Without this the test could
    // pass on exact evaluation alone and say nothing about the proof.
    EXPECT_GT(provable, 30);
}

namespace {

// Returns void because the ASSERT macros leave the function with a plain return. The engine is
// seeded inside, so each call, and thus each instruction set, gets the same parameters and points.
void expectBatchesGiveTheSingleSampleSignsAndValues() {
    std::mt19937 random(43);
    std::uniform_real_distribution<float> coordinate(-127.5f, 127.5f);
    std::uniform_real_distribution<float> shell(95.0f, 125.0f);
    constexpr int32_t count = 700; // not a whole number of SIMD vectors
    for (int32_t set = 0; set < 40; ++set) {
        MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
        if (set > 0) {
            randomise(planet, random);
        }
        const DensitySampler sampler(planet, planet.noiseSettings);
        std::vector<float> x(count), y(count), z(count);
        std::vector<SampleRecord> records(count, DensitySampler::blankRecord());
        // The batch reaches its records through pointers, so records must not be resized after
        // this loop has filled them in.
        std::vector<SampleRecord*> recordOf(count);
        for (int32_t p = 0; p < count; ++p) {
            glm::vec3 point(coordinate(random), coordinate(random), coordinate(random));
            point *= shell(random) / std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z);
            x[p] = point.x;
            y[p] = point.y;
            z[p] = point.z;
            recordOf[p] = &records[p];
        }
        std::vector<uint8_t> above(count);
        std::vector<float> partialSum(count);
        std::vector<uint8_t> partialLayers(count);
        // Two parallel arrays, one entry per sample: classifyBatch fills them and the last
        // exactBatch call reads them, so they have to stay alive and in sample order between the
        // two.
        const DensitySampler::PartialSums partial{partialSum.data(), partialLayers.data()};
        sampler.classifyBatch(x.data(), y.data(), z.data(), count, above.data(), &partial);
        const DensitySampler::SampleBatch batch{x.data(), y.data(), z.data(), recordOf.data(), count};
        // The records are still blank here, since classifyBatch was never handed them, so this
        // checks finishing a whole batch from nothing.
        sampler.finishBatch(batch);
        std::vector<float> fromNothing(count);
        sampler.exactBatch(x.data(), y.data(), z.data(), count, fromNothing.data());
        // continued from the sums the classification reached
        std::vector<float> continued(count);
        // Has to follow classifyBatch over the same points in the same order, as entry p of the
        // partial sums belongs to point p.
        sampler.exactBatch(x.data(), y.data(), z.data(), count, continued.data(), &partial);
        for (int32_t p = 0; p < count; ++p) {
            const float exact = planet.density(glm::vec3(x[p], y[p], z[p]));
            ASSERT_EQ(above[p] != 0, exact > 0.0f) << "set " << set << " sample " << p;
            ASSERT_TRUE(sameBits(records[p].value, exact)) << "set " << set << " sample " << p;
            ASSERT_TRUE(sameBits(fromNothing[p], exact)) << "set " << set << " sample " << p;
            ASSERT_TRUE(sameBits(continued[p], exact)) << "set " << set << " sample " << p;
        }
    }
}

} // namespace

// note: run on every instruction set built in and supported here, since
// the batch's bookkeeping is written in vector lanes too
TEST(DensitySampler, batchesGiveTheSingleSampleSignsAndValues) {
    forEachTarget([](const std::string& target) {
        // Adds the instruction set's name to any failure below, which would otherwise give only
        // the set and sample.
        SCOPED_TRACE(target);
        expectBatchesGiveTheSingleSampleSignsAndValues();
    });
}
