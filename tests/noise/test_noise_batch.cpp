// The batch noise against getNoise, bit for bit, on every instruction set
// Highway compiled and this CPU runs: random points from tiny to huge, on and
// next to cell boundaries, signed zeros and infinities, under each rotation
// setting, seeds and frequencies; settings it does not vectorise go through
// getNoise; NaN stays NaN.
#include "noise/NoiseBatch.h"
#include "support/EveryInstructionSet.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

struct Points {
    std::vector<float> x, y, z;
    void add(float a, float b, float c) {
        x.push_back(a);
        y.push_back(b);
        z.push_back(c);
    }
};

// Random points at several magnitudes, both signs, plus points on the skewed
// lattice's boundaries (x = y = z = k / 2 lands on cell faces) and their
// neighbouring floats, and the special values.
Points testPoints() {
    Points p;
    std::mt19937 random(12345);
    for (float scale : {1.0f, 100.0f, 3000.0f, 1e6f, 3e8f, 1e12f, 3e38f}) {
        std::uniform_real_distribution<float> uniform(-scale, scale);
        for (int i = 0; i < 3000; ++i) {
            p.add(uniform(random), uniform(random), uniform(random));
        }
    }
    for (int k = -400; k <= 400; ++k) {
        const float v = static_cast<float>(k) * 50.0f; // times 0.01: k / 2 on the diagonal
        for (float w : {v, std::nextafter(v, inf), std::nextafter(v, -inf)}) {
            p.add(w, w, w);
            p.add(w, -w, 0.5f * w);
            p.add(w, 0.0f, -0.0f);
        }
    }
    const float specials[] = {0.0f, -0.0f, inf, -inf, 1e-40f, -1e-40f, 2147483520.0f, 3.4028235e38f};
    for (float a : specials) {
        for (float b : specials) {
            for (float c : {0.0f, -0.0f, inf, 1.0f}) {
                p.add(a, b, c);
            }
        }
    }
    return p;
}

struct SettingsCase {
    const char* name;
    NoiseGenerator generator;
};

std::vector<SettingsCase> settingsCases() {
    std::vector<SettingsCase> cases;
    const NoiseGenerator terrain = NoiseGenerator::terrainSettings();
    cases.push_back({"terrain settings", terrain});
    NoiseGenerator g = terrain;
    g.seed = -7;
    g.frequency = 1.0f;
    cases.push_back({"negative seed, frequency 1", g});
    g = terrain;
    g.seed = 2147483647;
    g.frequency = 0.37f;
    cases.push_back({"largest seed", g});
    for (int32_t rotation : {1, 2, 9}) {
        g = terrain;
        g.rotation3D = rotation;
        cases.push_back({"rotation setting", g});
    }
    g = terrain;
    g.fractalType = static_cast<int32_t>(FractalType::FBm);
    cases.push_back({"fractal settings go through getNoise", g});
    g = terrain;
    g.noiseType = Perlin;
    cases.push_back({"another kind goes through getNoise", g});
    return cases;
}

void expectSameBits(const NoiseGenerator& g, const Points& p, const std::string& label) {
    std::vector<float> out(p.x.size());
    noise::getNoiseBatch(g, p.x.data(), p.y.data(), p.z.data(), out.data(), out.size());
    int failures = 0;
    for (size_t i = 0; i < out.size() && failures < 5; ++i) {
        const float expected = g.getNoise(p.x[i], p.y[i], p.z[i]);
        if (std::bit_cast<uint32_t>(out[i]) != std::bit_cast<uint32_t>(expected)) {
            ++failures;
            ADD_FAILURE() << label << ": point (" << p.x[i] << ", " << p.y[i] << ", " << p.z[i] << ") gives "
                          << out[i] << " instead of " << expected;
        }
    }
}

} // namespace

TEST(NoiseBatch, matchesGetNoiseBitForBitOnEveryInstructionSet) {
    const Points points = testPoints();
    forEachTarget([&](const std::string& target) {
        for (const SettingsCase& c : settingsCases()) {
            expectSameBits(c.generator, points, target + ", " + c.name);
        }
    });
}

TEST(NoiseBatch, vectorisesOnlyThePlainOpenSimplex2SKind) {
    const std::vector<SettingsCase> cases = settingsCases();
    for (const SettingsCase& c : cases) {
        const bool fallback = c.generator.fractalType == 1 || c.generator.noiseType != OpenSimplex2S;
        EXPECT_EQ(noise::batchVectorised(c.generator), !fallback) << c.name;
    }
}

// Counts around the vector width (a partial last vector), an empty call, and
// the result written over its own x input.
TEST(NoiseBatch, partialVectorsAndAliasedOutput) {
    const NoiseGenerator g = NoiseGenerator::terrainSettings();
    const Points p = testPoints();
    forEachTarget([&](const std::string& target) {
        for (size_t count :
             {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{15}, size_t{17}, size_t{33}}) {
            std::vector<float> inPlace(p.x.begin(), p.x.begin() + static_cast<std::ptrdiff_t>(count));
            inPlace.push_back(123.0f); // a sentinel past the end stays untouched
            noise::getNoiseBatch(g, inPlace.data(), p.y.data(), p.z.data(), inPlace.data(), count);
            for (size_t i = 0; i < count; ++i) {
                EXPECT_EQ(std::bit_cast<uint32_t>(inPlace[i]),
                          std::bit_cast<uint32_t>(g.getNoise(p.x[i], p.y[i], p.z[i])))
                    << target << ", count " << count << ", point " << i;
            }
            EXPECT_EQ(inPlace[count], 123.0f) << target << ", count " << count;
        }
    });
}

// The scaling done in the lanes rounds as the caller's own p * s + o would:
// negative and zero scales (a -0 stays -0 without an offset), offsets, a
// partial last vector, and a kind that goes through getNoise.
TEST(NoiseBatch, scaledPointsAreTheCallersPointsBitForBit) {
    const Points p = testPoints();
    struct Scaling {
        float scale;
        bool withOffset;
    };
    const Scaling scalings[] = {{100.0f, true}, {2.6f, false}, {-0.37f, false}, {0.0f, false}, {-3.0f, true}};
    NoiseGenerator other = NoiseGenerator::terrainSettings();
    other.noiseType = Perlin;
    for (const NoiseGenerator& g : {NoiseGenerator::terrainSettings(), other}) {
        forEachTarget([&](const std::string& target) {
            for (const Scaling& c : scalings) {
                noise::PointScaling scaling;
                scaling.scale = c.scale;
                scaling.offset[0] = 3.25f;
                scaling.offset[1] = -7.5f;
                scaling.offset[2] = 0.125f;
                scaling.withOffset = c.withOffset;
                const size_t count = p.x.size() - 1;
                std::vector<float> out(count);
                noise::getNoiseBatchScaled(g, p.x.data(), p.y.data(), p.z.data(), scaling, out.data(), count);
                for (size_t i = 0; i < count; ++i) {
                    const float s = c.scale;
                    const float expected =
                        c.withOffset ? g.getNoise(p.x[i] * s + 3.25f, p.y[i] * s + -7.5f, p.z[i] * s + 0.125f)
                                     : g.getNoise(p.x[i] * s, p.y[i] * s, p.z[i] * s);
                    ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(expected))
                        << target << ", scale " << s << ", point " << i;
                }
            }
        });
    }
}

TEST(NoiseBatch, notANumberGivesNotANumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float xs[] = {nan, 1.0f, 2.0f, nan};
    const float ys[] = {0.0f, nan, 2.0f, nan};
    const float zs[] = {0.0f, 0.0f, nan, nan};
    float out[4];
    forEachTarget([&](const std::string& target) {
        noise::getNoiseBatch(NoiseGenerator::terrainSettings(), xs, ys, zs, out, 4);
        for (float v : out) {
            EXPECT_TRUE(std::isnan(v)) << target;
        }
    });
}
