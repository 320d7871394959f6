// Lattice helpers and constant tables: conversions at their edges, the hash's
// range, the interpolation curves' end conditions and the table layouts.
#include "noise/NoiseLattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace noise;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// One input with the expected results of both conversions.
struct ConversionCase {
    float v;
    int32_t floor;
    int32_t round;
};

// latticeFloor differs from std::floor on negative whole numbers: -2 gives -3, which leaves a
// fraction of 1 instead of 0. -0.0 does not count as negative and stays 0, while -1e-30 goes to
// -1. latticeRound takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
TEST(Lattice, floorAndRoundMatchTheirDefinitions) {
    const ConversionCase cases[] = {
        {0.0f, 0, 0},
        {-0.0f, 0, 0},
        {2.0f, 2, 2},
        {-2.0f, -3, -2},
        {0.5f, 0, 1},
        {-0.5f, -1, -1},
        {1.49f, 1, 1},
        {-1.49f, -2, -1},
        {2.5f, 2, 3},
        {-2.5f, -3, -3},
        {-1e-30f, -1, 0},
        {1e-30f, 0, 0},
        {1e9f, 1000000000, 1000000000},
        {-1e9f, -1000000001, -1000000000},
    };
    for (const ConversionCase& c : cases) {
        EXPECT_EQ(latticeFloor(c.v), c.floor) << "floor of " << c.v;
        EXPECT_EQ(latticeRound(c.v), c.round) << "round of " << c.v;
    }
}

TEST(Lattice, conversionsAreDefinedBeyondTheInt32Range) {
    // saturate at the ends of the lattice range, NaN to the origin
    const float beyond[] = {1e30f, inf, 3e9f, 2147483648.0f};
    for (float v : beyond) {
        EXPECT_EQ(latticeFloor(v), 2147483520) << v;
        EXPECT_EQ(latticeRound(v), 2147483520) << v;
        EXPECT_EQ(latticeFloor(-v), -2147483521) << -v;
        EXPECT_EQ(latticeRound(-v), -2147483520) << -v;
    }
    EXPECT_EQ(latticeFloor(nan), 0);
    EXPECT_EQ(latticeRound(nan), 0);
    // The clamp passes NaN through, unlike the two conversions, so it can still show up in a noise
    // value computed from the coordinate.
    EXPECT_TRUE(std::isnan(clampCoordinate(nan)));
    EXPECT_EQ(clampCoordinate(12345.5f), 12345.5f);
}

TEST(Lattice, latticeValueStaysInHalfOpenUnitRange) {
    for (uint32_t s = 0; s < 64; ++s) {
        for (int32_t i = -200; i < 200; ++i) {
            const float v =
                latticeValue(s, static_cast<uint32_t>(i) * primeX, static_cast<uint32_t>(i * 7) * primeY,
                             static_cast<uint32_t>(i * 13) * primeZ);
            ASSERT_GE(v, -1.0f);
            ASSERT_LT(v, 1.0f);
        }
    }
}

TEST(Lattice, latticeValueNeverRoundsUpToOne) {
    // This seed drives the mixed hash of the origin to 2147483585, which an
    // int-to-float conversion alone would carry to exactly 2^31, i.e. 1.0.
    const int32_t seed = -1198686715;
    // Repeats the hash steps by hand. At the origin the coordinate terms are zero, so only the
    // seed enters.
    uint32_t h = static_cast<uint32_t>(seed) * hashMultiplier;
    h *= h;
    h ^= h << 19;
    ASSERT_EQ(static_cast<int32_t>(h), 2147483585);
    // Floats just below 2^31 are 128 apart. 2147483585 is 65 above 2147483520 but only 63 below
    // 2^31, so it rounds up.
    ASSERT_EQ(static_cast<float>(static_cast<int32_t>(h)), 2147483648.0f);

    EXPECT_LT(latticeValue(static_cast<uint32_t>(seed), 0, 0, 0), 1.0f);
    EXPECT_GT(latticeValue(static_cast<uint32_t>(seed), 0, 0, 0), 0.9999999f);
}

// A cube edge direction has two components of 1 or -1 and one 0, so the absolute values sum to 2
// whichever row the hash picks.
TEST(Lattice, gradientDotProjectsOntoACubeEdgeDirection) {
    // with unit offsets the dot product reads one component of the chosen row
    for (uint32_t s = 0; s < 500; ++s) {
        const uint32_t X = s * primeX;
        const float gx = gradientDot(s, X, 0, 0, 1.0f, 0.0f, 0.0f);
        const float gy = gradientDot(s, X, 0, 0, 0.0f, 1.0f, 0.0f);
        const float gz = gradientDot(s, X, 0, 0, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(std::fabs(gx) + std::fabs(gy) + std::fabs(gz), 2.0f);
        EXPECT_EQ(gradientDot(s, X, 0, 0, 0.0f, 0.0f, 0.0f), 0.0f);
        // The comparison can be exact because the components are 0, 1 or -1 and the offsets are
        // powers of two. The row (1, 0, -1) gives 0.5 - 4 = -3.5.
        EXPECT_EQ(gradientDot(s, X, 0, 0, 0.5f, -2.0f, 4.0f), 0.5f * gx - 2.0f * gy + 4.0f * gz);
    }
}

// Neighbouring cells join without a seam only if the curves hit 0 and 1 exactly at the ends.
TEST(Lattice, curvesMeetTheirEndConditions) {
    EXPECT_EQ(fade(0.0f), 0.0f);
    EXPECT_EQ(fade(1.0f), 1.0f);
    EXPECT_EQ(fade(0.5f), 0.5f);
    EXPECT_EQ(hermite(0.0f), 0.0f);
    EXPECT_EQ(hermite(1.0f), 1.0f);
    EXPECT_EQ(hermite(0.5f), 0.5f);
    EXPECT_EQ(lerp(-3.0f, 5.0f, 0.0f), -3.0f);
    EXPECT_EQ(lerp(-3.0f, 5.0f, 1.0f), 5.0f);
    EXPECT_EQ(lerp(-3.0f, 5.0f, 0.25f), -1.0f);
    // the cubic passes through b and c
    EXPECT_EQ(cubicBlend(0.3f, -0.7f, 0.9f, 0.1f, 0.0f), -0.7f);
    // At t = 1 the result is summed from several rounded terms, so it is compared within a few
    // units in the last place; at t = 0 only b remains.
    EXPECT_FLOAT_EQ(cubicBlend(0.3f, -0.7f, 0.9f, 0.1f, 1.0f), 0.9f);
    // fade starts with zero slope and curvature, hermite with zero slope only
    EXPECT_LT(fade(1e-3f), 2e-8f);
    // Near 0 hermite behaves like 3t^2, about 3e-6 at t = 0.001, and fade like 10t^3, about 1e-8.
    // The limits on both lines separate the two.
    EXPECT_GT(hermite(1e-3f), 2e-6f);
}

// A changed prime or scale would still give plausible noise, only different noise, so the values
// are pinned as literals.
TEST(Lattice, constantsHaveTheirStatedValues) {
    EXPECT_FLOAT_EQ(openSimplex2SScale, 9.046026f);
    EXPECT_FLOAT_EQ(openSimplex2Scale, 32.694283f);
    EXPECT_FLOAT_EQ(perlinScale, 0.9649214f);
    EXPECT_EQ(valueCubicScale, 1.5f);
    EXPECT_FLOAT_EQ(cellJitterScale, 0.39614353f);
    EXPECT_EQ(largestFloat, std::numeric_limits<float>::max());
    // 2^-31 maps the int32 range onto -1 to 1.
    EXPECT_EQ(hashToUnitScale, std::ldexp(1.0f, -31));
    EXPECT_EQ(primeX, 0x1DDE90C9u);
    EXPECT_EQ(primeY, 0x43C42E4Du);
    EXPECT_EQ(primeZ, 0x668B6E2Fu);
    EXPECT_EQ(hashMultiplier, 0x27D4EB2Du);
    EXPECT_EQ(secondLatticeSeed, 0x13BC3Du);
}

// 64 rows of four floats: the twelve edges repeat five times for rows 0 to 59, and four further
// rows fill the table. Row 62, for instance, is tail[2], (-1, 1, 0). The fourth column is 0
// throughout.
TEST(Tables, gradientRowsAreCubeEdgesInOrder) {
    const float edges[12][3] = {{0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1}, {1, 0, 1},  {-1, 0, 1},
                                {1, 0, -1}, {-1, 0, -1}, {1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}};
    const float tail[4][3] = {{1, 1, 0}, {0, -1, 1}, {-1, 1, 0}, {0, -1, -1}};
    for (int row = 0; row < 64; ++row) {
        const float* expected = row < 60 ? edges[row % 12] : tail[row - 60];
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(gradients3D[row * 4 + c], expected[c]) << "row " << row;
        }
        EXPECT_EQ(gradients3D[row * 4 + 3], 0.0f) << "row " << row;
    }
}

TEST(Tables, cellOffsetsAreUnitVectorsSpreadOverTheSphere) {
    const float given[5][3] = {{-0.72927368f, -0.66184396f, 0.17355819f},
                               {0.79029208f, -0.54808873f, -0.27392909f},
                               {0.72175789f, 0.62262124f, -0.30233809f},
                               {0.56568313f, -0.82082981f, -0.079000026f},
                               {0.44844192f, -0.84528923f, 0.29049253f}};
    // The first four rows and the last are compared exactly, so a missing or extra row in between
    // shows up at row 255.
    const int givenRows[5] = {0, 1, 2, 3, 255};
    for (int i = 0; i < 5; ++i) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(cellOffsets3D[givenRows[i] * 4 + c], given[i][c]) << "row " << givenRows[i];
        }
    }
    float sum[3] = {0, 0, 0};
    int octantCount[8] = {};
    for (int row = 0; row < 256; ++row) {
        const float* o = cellOffsets3D + row * 4;
        EXPECT_NEAR(o[0] * o[0] + o[1] * o[1] + o[2] * o[2], 1.0f, 1e-6f) << "row " << row;
        EXPECT_EQ(o[3], 0.0f);
        for (int c = 0; c < 3; ++c) {
            sum[c] += o[c];
        }
        // The signs form a three-bit index: (-, +, -) counts in octant 1 + 4 = 5. An even spread
        // would put 256 / 8 = 32 rows in each.
        ++octantCount[(o[0] < 0) + 2 * (o[1] < 0) + 4 * (o[2] < 0)];
        // no two rows repeat a direction
        for (int other = 0; other < row; ++other) {
            // The rows have unit length, so the dot product is the cosine of the angle between
            // them; 0.9999 is about 0.8 degrees.
            const float* p = cellOffsets3D + other * 4;
            EXPECT_LT(o[0] * p[0] + o[1] * p[1] + o[2] * p[2], 0.9999f) << row << " vs " << other;
        }
    }
    // spread: the mean direction is near the centre, every octant well used
    for (float s : sum) {
        EXPECT_LT(std::fabs(s / 256.0f), 0.05f);
    }
    for (int n : octantCount) {
        EXPECT_GT(n, 20);
    }
}

} // namespace
