// The six noise kinds through noiseOfType: dispatch, exact values at lattice
// points, continuity across cell faces, ranges, seed independence and extreme
// coordinates.
#include "noise/NoiseLattice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct Kind {
    const char* name;
    int32_t type;
};

// The continuity, range, seed and extreme-coordinate tests loop over this table, so a kind left
// out of it escapes all four.
constexpr Kind allKinds[] = {{"OpenSimplex2", OpenSimplex2}, {"OpenSimplex2S", OpenSimplex2S},
                             {"Cellular", Cellular},         {"Perlin", Perlin},
                             {"ValueCubic", ValueCubic},     {"Value", Value}};

// A generator evaluating one kind, with the cellular settings the program uses.
NoiseGenerator generatorFor(int32_t type) {
    // The generator's own seed is left alone because the tests pass the seed to noiseOfType
    // directly. The three cell settings matter to cellularNoise, which is called on an object; the
    // other kinds are called through the class and cannot read them.
    NoiseGenerator g;
    g.noiseType = type;
    g.cellDistance = static_cast<int32_t>(CellDistance::EuclideanSquared);
    g.cellReturn = static_cast<int32_t>(CellReturn::NearestDistance);
    g.cellJitter = 1.0f;
    return g;
}

struct Point {
    float x, y, z;
};

// The same rngSeed gives the same points on every run, so a failure can be repeated. The standard
// fixes the output of mt19937 but not that of the distribution, so the points may differ between
// standard libraries and the limits below need some slack.
std::vector<Point> randomPoints(int count, float extent, uint32_t rngSeed) {
    std::mt19937 rng(rngSeed);
    std::uniform_real_distribution<float> coordinate(-extent, extent);
    std::vector<Point> points(count);
    for (Point& p : points) {
        // A braced list is evaluated left to right, so the draws go to x, y and z in a fixed
        // order.
        p = {coordinate(rng), coordinate(rng), coordinate(rng)};
    }
    return points;
}

TEST(NoiseKinds, noiseOfTypeOutsideTheKindsIsZero) {
    for (int32_t type : {6, -1, 100, std::numeric_limits<int32_t>::min()}) {
        const NoiseGenerator g = generatorFor(type);
        for (const Point& p : randomPoints(50, 10.0f, 1)) {
            EXPECT_EQ(g.noiseOfType(1337, p.x, p.y, p.z), 0.0f) << "type " << type;
        }
    }
}

TEST(NoiseKinds, noiseOfTypeCallsTheSelectedKind) {
    for (const Point& p : randomPoints(50, 10.0f, 2)) {
        EXPECT_EQ(generatorFor(OpenSimplex2).noiseOfType(7, p.x, p.y, p.z),
                  NoiseGenerator::openSimplex2Noise(7, p.x, p.y, p.z));
        EXPECT_EQ(generatorFor(OpenSimplex2S).noiseOfType(7, p.x, p.y, p.z),
                  NoiseGenerator::openSimplex2SNoise(7, p.x, p.y, p.z));
        // This comparison needs a generator on both sides, set up alike, because the result of
        // cellularNoise depends on its settings.
        EXPECT_EQ(generatorFor(Cellular).noiseOfType(7, p.x, p.y, p.z),
                  generatorFor(Cellular).cellularNoise(7, p.x, p.y, p.z));
        EXPECT_EQ(generatorFor(Perlin).noiseOfType(7, p.x, p.y, p.z),
                  NoiseGenerator::perlinNoise(7, p.x, p.y, p.z));
        EXPECT_EQ(generatorFor(ValueCubic).noiseOfType(7, p.x, p.y, p.z),
                  NoiseGenerator::valueCubicNoise(7, p.x, p.y, p.z));
        EXPECT_EQ(generatorFor(Value).noiseOfType(7, p.x, p.y, p.z),
                  NoiseGenerator::valueNoise(7, p.x, p.y, p.z));
    }
}

TEST(NoiseKinds, perlinIsZeroAtIntegerPoints) {
    for (int32_t seed : {0, 1337, -99}) {
        for (int x = -4; x <= 4; ++x) {
            for (int y = -4; y <= 4; ++y) {
                for (int z = -4; z <= 4; ++z) {
                    // At a whole point the offset to its own corner is 0 on each axis, so that
                    // corner's gradient product is 0, and the blend weights leave out the other
                    // corners. EXPECT_EQ also accepts -0 here.
                    EXPECT_EQ(NoiseGenerator::perlinNoise(seed, float(x), float(y), float(z)), 0.0f)
                        << x << ", " << y << ", " << z;
                }
            }
        }
    }
}

TEST(NoiseKinds, valueNoiseAtNonNegativeIntegerPointIsItsLatticeValue) {
    for (int32_t seed : {0, 1337, -99}) {
        for (int x = 0; x <= 5; ++x) {
            for (int y = 0; y <= 5; ++y) {
                for (int z = 0; z <= 5; ++z) {
                    // Lattice coordinates are hashed as cell index times a prime, in uint32_t so
                    // that large products wrap instead of overflowing. The seed -99 becomes
                    // 4294967197 in the same way.
                    const float expected = noise::latticeValue(
                        static_cast<uint32_t>(seed), static_cast<uint32_t>(x) * noise::primeX,
                        static_cast<uint32_t>(y) * noise::primeY, static_cast<uint32_t>(z) * noise::primeZ);
                    EXPECT_EQ(NoiseGenerator::valueNoise(seed, float(x), float(y), float(z)), expected);
                }
            }
        }
    }
    // the seed whose origin hash sits just below 2^31 (see the lattice tests)
    EXPECT_LT(NoiseGenerator::valueNoise(-1198686715, 0.0f, 0.0f, 0.0f), 1.0f);
}

// Along an x lattice line (whole non-negative y and z) the lattice kinds reduce
// to their one-dimensional blends: the other axes' weights are exactly 0, so
// only the corners or lattice lines on that line count.
TEST(NoiseKinds, onALatticeLineTheLatticeKindsReduceToTheirOneDimensionalBlend) {
    using namespace noise;
    const uint32_t s = 1337;
    for (int32_t xi : {-3, 0, 5}) {
        for (float t : {0.1f, 0.37f, 0.5f, 0.81f}) {
            const float x = static_cast<float>(xi) + t;
            // These whole values must match the multipliers 2 and 4 in Y and Z, or the expected
            // values would come from another lattice line.
            const float y = 2.0f, z = 4.0f;
            const uint32_t Y = 2u * primeY;
            const uint32_t Z = 4u * primeZ;
            // Taken back from x instead of reusing t, because the addition rounds: 5 + 0.1f is
            // stored as about 5.0999999, leaving 0.0999999. The exact comparisons below need the
            // fraction the noise itself sees.
            const float fr = x - static_cast<float>(xi);
            uint32_t X[4];
            for (int k = 0; k < 4; ++k) {
                // X[1] and X[2] are the ends of the cell holding x, X[0] and X[3] the neighbours
                // the cubic blend also needs: xi = 5 gives cells 4, 5, 6 and 7. For xi = -3 the
                // first index is -4, and the unsigned product wraps to the same bits as -4 times
                // the prime.
                X[k] = static_cast<uint32_t>(xi - 1 + k) * primeX;
            }

            // Each gradient is taken with the offset from its own corner, so at x = 5.5 the left
            // one gets 0.5 and the right one -0.5. The scale is applied after the blend; scaling
            // the corners first could round differently and break the exact match.
            const float perlin = lerp(gradientDot(s, X[1], Y, Z, fr, 0.0f, 0.0f),
                                      gradientDot(s, X[2], Y, Z, fr - 1.0f, 0.0f, 0.0f), fade(fr));
            EXPECT_EQ(NoiseGenerator::perlinNoise(1337, x, y, z), perlin * perlinScale) << x;

            const float value = lerp(latticeValue(s, X[1], Y, Z), latticeValue(s, X[2], Y, Z), hermite(fr));
            EXPECT_EQ(NoiseGenerator::valueNoise(1337, x, y, z), value) << x;

            const float cubic = cubicBlend(latticeValue(s, X[0], Y, Z), latticeValue(s, X[1], Y, Z),
                                           latticeValue(s, X[2], Y, Z), latticeValue(s, X[3], Y, Z), fr);
            EXPECT_EQ(NoiseGenerator::valueCubicNoise(1337, x, y, z), cubic * valueCubicScale) << x;
        }
    }
}

// Evaluates pairs a tiny step apart across lattice faces (whole and half
// coordinates, negative ones included) and exactly on them; a kind that treats
// the two sides of a face differently jumps by a sizeable fraction of its range.
TEST(NoiseKinds, everyKindIsContinuousAcrossCellFaces) {
    // Large enough to survive rounding: the faces run from -6 to 5.5, where neighbouring floats
    // are at most about 4.8e-7 apart, so the three points stay distinct.
    const float step = 1e-5f;
    const std::vector<Point> others = randomPoints(12, 20.0f, 3);
    for (const Kind& kind : allKinds) {
        const NoiseGenerator g = generatorFor(kind.type);
        float worst = 0.0f;
        for (int k = -12; k <= 11; ++k) {
            const float face = 0.5f * static_cast<float>(k);
            for (int axis = 0; axis < 3; ++axis) {
                for (const Point& o : others) {
                    float c[3] = {o.x, o.y, o.z};
                    // Overwrites just the tested axis of c; the other two keep the values of o.
                    auto at = [&](float v) {
                        c[axis] = v;
                        return g.noiseOfType(1337, c[0], c[1], c[2]);
                    };
                    const float below = at(face - step);
                    const float on = at(face);
                    const float above = at(face + step);
                    // Both sides are compared with the value on the face, so a wrong result
                    // exactly on the face shows up even when the two sides agree.
                    worst = std::max({worst, std::fabs(on - below), std::fabs(above - on)});
                }
            }
        }
        // Over a step of 1e-5 this allows a slope of about 50, which leaves room for steep but
        // continuous noise.
        EXPECT_LT(worst, 5e-4f) << kind.name;
    }
}

TEST(NoiseKinds, kindsAreDeterministicAndStayInTheirRanges) {
    const std::vector<Point> points = randomPoints(40000, 60.0f, 4);
    for (const Kind& kind : allKinds) {
        const NoiseGenerator g = generatorFor(kind.type);
        std::vector<float> values;
        values.reserve(points.size());
        double sum = 0.0;
        for (const Point& p : points) {
            values.push_back(g.noiseOfType(1337, p.x, p.y, p.z));
            sum += values.back();
        }
        // These points are evaluated again after all the others, so a result that depended on
        // earlier calls would differ.
        for (size_t i = 0; i < points.size(); i += 37) {
            ASSERT_EQ(g.noiseOfType(1337, points[i].x, points[i].y, points[i].z), values[i]) << kind.name;
        }
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        SCOPED_TRACE(kind.name);
        switch (kind.type) {
        case Value:
            EXPECT_GE(*lo, -1.0f);
            EXPECT_LT(*hi, 1.0f);
            // The inner limits check that the noise really spreads over its range; a field stuck
            // near 0 would pass the outer ones.
            EXPECT_LT(*lo, -0.9f);
            EXPECT_GT(*hi, 0.9f);
            break;
        case ValueCubic:
            // each cubic blend can reach 1.5 times its inputs' bound: 1.5^3 * 1.5
            EXPECT_GT(*lo, -5.07f);
            // That product is 5.0625, so 5.07 leaves a little room for rounding.
            EXPECT_LT(*hi, 5.07f);
            EXPECT_LT(*lo, -0.9f);
            EXPECT_GT(*hi, 0.9f);
            break;
        case Cellular:
            // squared distance to the nearest jittered feature point, minus 1
            EXPECT_GE(*lo, -1.0f);
            // A squared distance of 0.25 gives -0.75, and -1 means the point lies on a feature
            // point. Staying below 1 means the squared distance stays below 2.
            EXPECT_LT(*hi, 1.0f);
            break;
        default:
            // The gradient kinds, OpenSimplex2, OpenSimplex2S and Perlin, share these limits; a
            // kind added to the table without its own case lands here too.
            EXPECT_GT(*lo, -1.05f);
            EXPECT_LT(*hi, 1.05f);
            EXPECT_LT(*lo, -0.6f);
            EXPECT_GT(*hi, 0.6f);
            EXPECT_NEAR(sum / double(points.size()), 0.0, 0.02);
            break;
        }
    }
}

// Pearson correlation, in double and in two passes: means first, then products of deviations. b
// must be at least as long as a. A constant field gives 0 / 0, a NaN, which fails the EXPECT_LT of
// the caller.
double correlation(const std::vector<float>& a, const std::vector<float>& b) {
    const double n = double(a.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

TEST(NoiseKinds, neighbouringSeedsGiveUnrelatedFields) {
    // The wide extent scatters the points over many cells, making them nearly independent samples.
    // Chance alone then gives a correlation of about 1 / sqrt(20000), or 0.007, far below the
    // limit.
    const std::vector<Point> points = randomPoints(20000, 2000.0f, 5);
    for (const Kind& kind : allKinds) {
        const NoiseGenerator g = generatorFor(kind.type);
        // note: OpenSimplex2's second pass runs with NOT seed, so a seed whose
        // successor is its complement (-1, INT32_MAX) shares half its lattice.
        for (int32_t seed : {1337, 0, -100, std::numeric_limits<int32_t>::max() - 1}) {
            // Added as unsigned so that the step wraps instead of overflowing, whatever seed is
            // listed; the last one goes from 2147483646 to 2147483647.
            const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(seed) + 1u);
            std::vector<float> a, b;
            for (const Point& p : points) {
                a.push_back(g.noiseOfType(seed, p.x, p.y, p.z));
                b.push_back(g.noiseOfType(next, p.x, p.y, p.z));
            }
            // note: the hash words of neighbouring seeds differ in a structured way
            // (no mixing after the multiply), leaving a residual correlation of a
            // few hundredths, up to about 0.1 for the cellular offsets.
            EXPECT_LT(std::fabs(correlation(a, b)), 0.15) << kind.name << " seed " << seed;
        }
    }
}

TEST(NoiseKinds, extremeCoordinatesGiveFiniteValuesAndNaNGivesNaN) {
    // Converting a float outside the int32_t range is undefined in C++, so cell indices cannot
    // come straight from most of these. The last two are the range's edges: its lowest value and
    // the largest float below 2^31.
    const float extremes[] = {1e30f, -1e30f, inf, -inf, 3e9f, -2147483648.0f, 2147483520.0f};
    for (const Kind& kind : allKinds) {
        const NoiseGenerator g = generatorFor(kind.type);
        for (float e : extremes) {
            // The extreme sits on each axis alone, then on all three, then with mixed signs, where
            // a plain sum of infinities would give NaN.
            const Point points[] = {
                {e, 0.3f, -0.7f}, {0.3f, e, -0.7f}, {0.3f, -0.7f, e}, {e, e, e}, {e, -e, e}};
            for (const Point& p : points) {
                EXPECT_TRUE(std::isfinite(g.noiseOfType(1337, p.x, p.y, p.z)))
                    << kind.name << " at " << p.x << ", " << p.y << ", " << p.z;
            }
        }
        // The last point mixes NaN with an infinity and a huge value, so handling of large
        // coordinates must not hide the NaN.
        for (const Point& p : {Point{nan, 0.3f, 0.2f}, Point{0.3f, nan, 0.2f}, Point{0.3f, 0.2f, nan},
                               Point{nan, inf, -1e30f}}) {
            EXPECT_TRUE(std::isnan(g.noiseOfType(1337, p.x, p.y, p.z))) << kind.name;
        }
    }
}

} // namespace
