// getNoise: frequency, the lattice-space transforms and the fractal layering,
// each checked against noiseOfType calls at the points and with the amplitudes
// the layering must use.
#include "noise/NoiseLayering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The tests below depend on what terrainSettings supplies: seed 1337, frequency 0.01, three
// octaves, gain 0.5, lacunarity 2 and no weighting. A change to those settings breaks their
// literal amplitudes and seeds.
NoiseGenerator fractal(FractalType type, int32_t noiseType = OpenSimplex2S) {
    NoiseGenerator g = NoiseGenerator::terrainSettings();
    g.fractalType = static_cast<int32_t>(type);
    g.noiseType = noiseType;
    return g;
}

struct Point {
    float x, y, z;
};

// Covers an axis point, negative and fractional coordinates, the origin and large values. At
// frequency 0.01 the first point scales to (1, 0, 0).
constexpr Point samplePoints[] = {{100.0f, 0.0f, 0.0f},   {-37.5f, 12.25f, 80.0f},
                                  {512.3f, -77.7f, 3.1f}, {-0.5f, -250.0f, 9.0f},
                                  {0.0f, 0.0f, 0.0f},     {1234.5f, 678.9f, -4321.0f}};

// The scaled and transformed point getNoise hands to noiseOfType.
Point lattice(const NoiseGenerator& g, Point p) {
    // Scaling comes before the transform. The order matters in float even though both are linear,
    // because several tests compare the results exactly.
    p = {p.x * g.frequency, p.y * g.frequency, p.z * g.frequency};
    noise::transformPoint(g.rotation3D, g.noiseType, p.x, p.y, p.z);
    return p;
}

// 4 and 0 lie within the range of fractal types used in these tests, 7 and -1 outside it. All four
// must take the single evaluation with the unchanged seed, and exact equality rules out any
// amplitude factor.
TEST(GetNoise, plainModesEvaluateOnceWithoutAmplitude) {
    for (int32_t type : {4, 0, 7, -1}) {
        NoiseGenerator g = NoiseGenerator::terrainSettings();
        g.fractalType = type;
        for (const Point& p : samplePoints) {
            const Point q = lattice(g, p);
            EXPECT_EQ(g.getNoise(p.x, p.y, p.z), g.noiseOfType(g.seed, q.x, q.y, q.z))
                << "fractalType " << type;
        }
    }
}

// The expected image fits (x + y + z) * 2/3 minus each coordinate: for (1, 0, 0) that is 2/3 - 1 =
// -1/3 and twice 2/3 - 0 = 2/3.
TEST(GetNoise, openSimplexSkewsTheScaledPoint) {
    float x = 1.0f, y = 0.0f, z = 0.0f;
    noise::transformPoint(0, OpenSimplex2S, x, y, z);
    EXPECT_NEAR(x, -1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(y, 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(z, 2.0f / 3.0f, 1e-6f);

    // seed 0 gives sizeable values at the skewed point for both kinds
    for (int32_t type : {OpenSimplex2S, OpenSimplex2}) {
        NoiseGenerator g = NoiseGenerator::terrainSettings();
        g.noiseType = type;
        g.seed = 0;
        const float skewed = g.noiseOfType(0, -1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f);
        // 100 * 0.01 brings getNoise to (1, 0, 0) and so to the same skewed point. The comparison
        // has a tolerance because scaling and skew both round.
        EXPECT_NEAR(g.getNoise(100.0f, 0.0f, 0.0f), skewed, 1e-5f);
        // and the skew matters: the unskewed point gives another value
        EXPECT_GT(std::fabs(g.noiseOfType(0, 1.0f, 0.0f, 0.0f) - skewed), 0.1f);
    }
}

TEST(GetNoise, otherKindsAreOnlyScaled) {
    for (int32_t type : {Cellular, Perlin, ValueCubic, Value}) {
        NoiseGenerator g = NoiseGenerator::terrainSettings();
        g.noiseType = type;
        for (const Point& p : samplePoints) {
            // Seed and frequency are written as literals here, so this also pins those two terrain
            // settings.
            EXPECT_EQ(g.getNoise(p.x, p.y, p.z), g.noiseOfType(1337, p.x * 0.01f, p.y * 0.01f, p.z * 0.01f));
        }
    }
}

// Each sample scales to 0 or, for negative coordinates, to -0, and both must give the value at the
// origin.
TEST(GetNoise, zeroFrequencyIsConstant) {
    NoiseGenerator g = NoiseGenerator::terrainSettings();
    g.frequency = 0.0f;
    const float origin = g.noiseOfType(1337, 0.0f, 0.0f, 0.0f);
    for (const Point& p : samplePoints) {
        EXPECT_EQ(g.getNoise(p.x, p.y, p.z), origin);
    }
}

float dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// (1, 1, 1) has length sqrt(3), so a rotation that puts it on an axis must give exactly that
// length there. Preserved dot products between all pairs then cover lengths (a paired with itself)
// and angles.
TEST(GetNoise, improveRotationsTurnTheDiagonalOntoAnAxisAndKeepLengths) {
    struct {
        Rotation3D rotation;
        Point diagonalImage;
    } const cases[] = {{Rotation3D::ImproveXY, {0.0f, 0.0f, std::sqrt(3.0f)}},
                       {Rotation3D::ImproveXZ, {0.0f, std::sqrt(3.0f), 0.0f}}};
    for (const auto& c : cases) {
        const int32_t rotation = static_cast<int32_t>(c.rotation);
        Point d{1.0f, 1.0f, 1.0f};
        noise::transformPoint(rotation, OpenSimplex2S, d.x, d.y, d.z);
        EXPECT_NEAR(d.x, c.diagonalImage.x, 1e-6f);
        EXPECT_NEAR(d.y, c.diagonalImage.y, 1e-6f);
        EXPECT_NEAR(d.z, c.diagonalImage.z, 1e-6f);
        for (const Point& a : samplePoints) {
            for (const Point& b : samplePoints) {
                // The two points are transformed under different noise kinds on purpose. Their dot
                // product survives only if both kinds get the same rotation and neither gets an
                // extra skew.
                Point ra = a, rb = b;
                // the rotation takes precedence over the OpenSimplex skew
                noise::transformPoint(rotation, OpenSimplex2, ra.x, ra.y, ra.z);
                noise::transformPoint(rotation, Perlin, rb.x, rb.y, rb.z);
                // The tolerance grows with the squared lengths because the rounding error does.
                // For the last sample point paired with itself, squared length about 2.07e7, it is
                // about 413.
                EXPECT_NEAR(dot(ra, rb), dot(a, b),
                            1e-5f * (1.0f + std::fabs(dot(a, a)) + std::fabs(dot(b, b))));
            }
        }
    }
}

TEST(GetNoise, fbmSumsOctavesWithHalvingAmplitudesAndSuccessiveSeeds) {
    const NoiseGenerator g = fractal(FractalType::FBm);
    // The amplitudes are divided by 1 + 0.5 + 0.25 = 1.75, so they sum to 1.
    const float amplitudes[3] = {1.0f / 1.75f, 0.5f / 1.75f, 0.25f / 1.75f};
    for (const Point& p : samplePoints) {
        const Point q = lattice(g, p);
        float expected = 0.0f;
        for (int i = 0; i < 3; ++i) {
            // The octave factors 1, 2 and 4 multiply the point after its transform, which is
            // therefore applied once and not per octave.
            const float f = static_cast<float>(1 << i);
            expected += g.noiseOfType(1337 + i, q.x * f, q.y * f, q.z * f) * amplitudes[i];
        }
        EXPECT_NEAR(g.getNoise(p.x, p.y, p.z), expected, 1e-6f);
    }
}

TEST(GetNoise, fractalOctaveCountEdges) {
    for (FractalType type : {FractalType::FBm, FractalType::Ridged, FractalType::PingPong}) {
        NoiseGenerator g = fractal(type);
        // The int32 minimum is included because negating it or subtracting one from it would
        // overflow.
        for (int32_t octaves : {0, -3, std::numeric_limits<int32_t>::min()}) {
            g.fractalOctaves = octaves;
            EXPECT_EQ(g.getNoise(12.0f, 34.0f, 56.0f), 0.0f);
        }
    }
    // With one octave the normalising sum is 1, so the amplitude is exactly 1 and the result must
    // equal the plain evaluation bit for bit.
    NoiseGenerator one = fractal(FractalType::FBm);
    one.fractalOctaves = 1;
    for (const Point& p : samplePoints) {
        const Point q = lattice(one, p);
        EXPECT_EQ(one.getNoise(p.x, p.y, p.z), one.noiseOfType(1337, q.x, q.y, q.z));
    }
}

// The normalising sum uses the size of the gain: 1 + 0.5 + 0.25 = 1.75. A signed sum would be 1 -
// 0.5 + 0.25 = 0.75 and would scale the result up.
TEST(GetNoise, negativeGainNormalisesByMagnitudeAndAlternatesSigns) {
    NoiseGenerator g = fractal(FractalType::FBm);
    g.fractalGain = -0.5f;
    EXPECT_EQ(noise::fractalBounding(3, -0.5f), noise::fractalBounding(3, 0.5f));
    const float amplitudes[3] = {1.0f / 1.75f, -0.5f / 1.75f, 0.25f / 1.75f};
    for (const Point& p : samplePoints) {
        const Point q = lattice(g, p);
        float expected = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float f = static_cast<float>(1 << i);
            expected += g.noiseOfType(1337 + i, q.x * f, q.y * f, q.z * f) * amplitudes[i];
        }
        EXPECT_NEAR(g.getNoise(p.x, p.y, p.z), expected, 1e-6f);
    }
}

TEST(GetNoise, ridgedFoldsEachOctaveAroundZero) {
    const NoiseGenerator g = fractal(FractalType::Ridged);
    const float amplitudes[3] = {1.0f / 1.75f, 0.5f / 1.75f, 0.25f / 1.75f};
    for (const Point& p : samplePoints) {
        const Point q = lattice(g, p);
        float expected = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float f = static_cast<float>(1 << i);
            const float n = g.noiseOfType(1337 + i, q.x * f, q.y * f, q.z * f);
            // The fold maps n = 0 to 1, n = 0.5 or -0.5 to 0, and n = 1 or -1 to -1.
            expected += (1.0f - 2.0f * std::fabs(n)) * amplitudes[i];
        }
        EXPECT_NEAR(g.getNoise(p.x, p.y, p.z), expected, 1e-6f);
    }
}

// At weighting 1 the octave's value scales the next amplitude in full, on top of the gain. For n =
// 0.5, FBm multiplies it by 0.75 * 0.5 = 0.375 and Ridged by 0.5 * 0.5 = 0.25.
TEST(GetNoise, weightingScalesTheNextAmplitudeByThisOctave) {
    for (FractalType type : {FractalType::FBm, FractalType::Ridged}) {
        NoiseGenerator g = fractal(type);
        g.fractalWeighting = 1.0f;
        for (const Point& p : samplePoints) {
            const Point q = lattice(g, p);
            // The starting amplitude stays 1 / 1.75, since the normalisation does not account for
            // the weighting.
            float amp = 1.0f / 1.75f;
            float expected = 0.0f;
            for (int i = 0; i < 3; ++i) {
                const float f = static_cast<float>(1 << i);
                const float n = g.noiseOfType(1337 + i, q.x * f, q.y * f, q.z * f);
                if (type == FractalType::FBm) {
                    expected += n * amp;
                    amp *= (n + 1.0f) * 0.5f * 0.5f; // follows (n + 1) / 2, times the gain
                } else {
                    // The sum is updated before amp, so an octave never scales its own
                    // contribution. The Ridged weight follows |n| itself, not the folded value.
                    expected += (1.0f - 2.0f * std::fabs(n)) * amp;
                    amp *= (1.0f - std::fabs(n)) * 0.5f; // follows 1 - |n|, times the gain
                }
            }
            EXPECT_NEAR(g.getNoise(p.x, p.y, p.z), expected, 1e-6f);
        }
    }
}

TEST(GetNoise, pingPongFoldIsATriangleWave) {
    // The wave has period 2: 3.25 - 2 = 1.25 lies on the falling half and gives 2 - 1.25 = 0.75.
    // Negative input is not mirrored, so -0.5 stays -0.5. The huge values are even whole numbers
    // and fold to 0; even their halves exceed the int32 range.
    const struct {
        float t, folded;
    } cases[] = {{0.0f, 0.0f},  {0.5f, 0.5f},  {1.0f, 1.0f},   {1.5f, 0.5f}, {2.0f, 0.0f},
                 {2.5f, 0.5f},  {3.0f, 1.0f},  {3.25f, 0.75f}, {4.0f, 0.0f}, {-0.5f, -0.5f},
                 {1e10f, 0.0f}, {1e30f, 0.0f}, {5e9f, 0.0f},   {7.5f, 0.5f}};
    for (const auto& c : cases) {
        EXPECT_EQ(noise::pingPongFold(c.t), c.folded) << c.t;
    }
    EXPECT_TRUE(std::isnan(noise::pingPongFold(nan)));
}

// Both fixtures fit t = (n + 1) * 2: n = 0 gives 2, which folds to 0, and n = -0.5 gives 1, which
// stays 1. The normalised amplitudes sum to 1, so the totals are -1 and +1.
TEST(GetNoise, pingPongContributesPlusOrMinusAmplitudeAtTheFoldEnds) {
    // Perlin is 0 at integer points, so with frequency 1 and lacunarity 2 every
    // octave has n = 0, folds to t = 0 and contributes -amp.
    NoiseGenerator zero = fractal(FractalType::PingPong, Perlin);
    zero.frequency = 1.0f;
    EXPECT_FLOAT_EQ(zero.getNoise(3.0f, -5.0f, 7.0f), -1.0f);

    // Nearest squared distance 0.5 to an unjittered feature point gives
    // n = -0.5, t = 1 after the fold, and +amp.
    NoiseGenerator half = fractal(FractalType::PingPong, Cellular);
    half.frequency = 1.0f;
    // Lacunarity 1 keeps each octave at the same point. Doubling would move (0.5, 0.5, 0) onto the
    // feature point (1, 1, 0), where the distance is 0.
    half.fractalLacunarity = 1.0f;
    half.cellJitter = 0.0f;
    ASSERT_EQ(half.noiseOfType(1337, 0.5f, 0.5f, 0.0f), -0.5f);
    EXPECT_FLOAT_EQ(half.getNoise(0.5f, 0.5f, 0.0f), 1.0f);
    half.fractalOctaves = 1;
    EXPECT_EQ(half.getNoise(0.5f, 0.5f, 0.0f), 1.0f);
}

TEST(GetNoise, octaveSeedsWrapAtTheInt32End) {
    NoiseGenerator g = fractal(FractalType::FBm);
    g.seed = std::numeric_limits<int32_t>::max();
    // Written out instead of computed, because max + 1 in int32_t is undefined behaviour. The
    // generator has to step its seed with wrapping arithmetic to match.
    const int32_t seeds[3] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::min() + 1};
    const float amplitudes[3] = {1.0f / 1.75f, 0.5f / 1.75f, 0.25f / 1.75f};
    const Point q = lattice(g, samplePoints[1]);
    float expected = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float f = static_cast<float>(1 << i);
        expected += g.noiseOfType(seeds[i], q.x * f, q.y * f, q.z * f) * amplitudes[i];
    }
    EXPECT_NEAR(g.getNoise(samplePoints[1].x, samplePoints[1].y, samplePoints[1].z), expected, 1e-6f);
}

TEST(GetNoise, extremeCoordinatesGiveFiniteValuesAndNaNGivesNaN) {
    for (int32_t noiseType = 0; noiseType < 6; ++noiseType) {
        for (int32_t fractalType = 0; fractalType < 5; ++fractalType) {
            for (int32_t rotation = 0; rotation < 3; ++rotation) {
                NoiseGenerator g = fractal(static_cast<FractalType>(fractalType), noiseType);
                g.rotation3D = rotation;
                for (float e : {1e30f, -1e30f, inf, -inf}) {
                    EXPECT_TRUE(std::isfinite(g.getNoise(e, 1.0f, 2.0f))) << noiseType << "/" << fractalType;
                    // Mixed signs are the hard case: rotation and skew add coordinates, and inf +
                    // -inf is NaN, so infinities have to be bounded before they are combined.
                    EXPECT_TRUE(std::isfinite(g.getNoise(e, -e, e))) << noiseType << "/" << fractalType;
                }
                // NaN must reach the result even though the lattice conversions turn it into cell
                // 0. It is tried in the first and the last coordinate.
                EXPECT_TRUE(std::isnan(g.getNoise(nan, 1.0f, 2.0f))) << noiseType << "/" << fractalType;
                EXPECT_TRUE(std::isnan(g.getNoise(1.0f, 2.0f, nan))) << noiseType << "/" << fractalType;
            }
        }
    }
}

} // namespace
