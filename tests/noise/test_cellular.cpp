// Cellular noise on fixtures with zero jitter, where every feature point sits on
// its lattice point and the distances are known exactly.
#include "noise/NoiseLattice.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

// The enums are cast to the int32_t fields with no range check, so the tests can also pass values
// that no enumerator names, such as distance 9 or return 7. Fields not set here keep the defaults
// of NoiseGenerator.
NoiseGenerator cellular(CellDistance distance, CellReturn result, float jitter = 0.0f) {
    NoiseGenerator g;
    g.noiseType = Cellular;
    g.cellDistance = static_cast<int32_t>(distance);
    g.cellReturn = static_cast<int32_t>(result);
    g.cellJitter = jitter;
    return g;
}

// Recomputes the expected cell value from the hash helpers alone, without a search. The
// coordinates are cast to unsigned before the multiplication, so negative cells wrap modulo 2^32
// instead of overflowing a signed int.
float cellValueOf(int32_t seed, int32_t cx, int32_t cy, int32_t cz) {
    return noise::hashToUnit(noise::hashWord(
        static_cast<uint32_t>(seed), static_cast<uint32_t>(cx) * noise::primeX,
        static_cast<uint32_t>(cy) * noise::primeY, static_cast<uint32_t>(cz) * noise::primeZ));
}

// A point equally far from two or more lattice points. (0.5, 0.5, 0) ties four cells, and its
// secondCell (1, 1, 0) is the last of them in scan order.
struct TieCase {
    float x, y, z;
    int32_t firstCell[3];  // met first in the scan (x outermost, z innermost)
    int32_t secondCell[3]; // at exactly the same distance, met later
};

// The coordinates are multiples of one half, so offsets and their squares are exact in float and
// the ties hold under each measure.
TEST(Cellular, equalDistancesKeepTheCellMetFirst) {
    const TieCase cases[] = {
        {0.5f, 0.0f, 0.0f, {0, 0, 0}, {1, 0, 0}},    {-0.5f, 0.0f, 0.0f, {-1, 0, 0}, {0, 0, 0}},
        {3.0f, -2.5f, 1.0f, {3, -3, 1}, {3, -2, 1}}, {2.0f, 7.0f, -4.5f, {2, 7, -5}, {2, 7, -4}},
        {0.5f, 0.5f, 0.0f, {0, 0, 0}, {1, 1, 0}},
    };
    for (int32_t seed : {1337, 0, -5}) {
        for (const TieCase& c : cases) {
            const float first = cellValueOf(seed, c.firstCell[0], c.firstCell[1], c.firstCell[2]);
            const float second = cellValueOf(seed, c.secondCell[0], c.secondCell[1], c.secondCell[2]);
            ASSERT_NE(first, second) << "fixture must tell the two cells apart";
            for (CellDistance d : {CellDistance::Euclidean, CellDistance::EuclideanSquared,
                                   CellDistance::Manhattan, CellDistance::Hybrid}) {
                // A search that replaced its nearest cell on an equal distance, not only on a
                // smaller one, would return the second cell's value here.
                EXPECT_EQ(cellular(d, CellReturn::CellValue).cellularNoise(seed, c.x, c.y, c.z), first)
                    << c.x << ", " << c.y << ", " << c.z;
            }
        }
    }
}

// Both nearest cells lie at squared distance 0.25, so the result is 0.25 - 0.25 - 1 = -1. If the
// tied cell were dropped, the second distance would be 1.25, as for cell (0, 1, 0), and the result
// 0.
TEST(Cellular, tiedDistancesAreBothNearestAndSecond) {
    const NoiseGenerator g = cellular(CellDistance::EuclideanSquared, CellReturn::DistanceDifference);
    EXPECT_EQ(g.cellularNoise(1337, 0.5f, 0.0f, 0.0f), -1.0f);
}

// Point (0.25, 0.125, 0) with zero jitter: the nearest feature point is (0, 0, 0)
// and the second (1, 0, 0).
struct ReturnCase {
    CellDistance distance;
    double d0, d1; // nearest and second distance measure
};

TEST(Cellular, distanceMeasuresAndResultsOnAKnownFixture) {
    // The offsets are (0.25, 0.125) and (-0.75, 0.125). Squared: 0.0625 + 0.015625 = 0.078125 and
    // 0.5625 + 0.015625 = 0.578125. Manhattan: 0.375 and 0.875. Hybrid adds the two measures:
    // 0.375 + 0.078125 = 0.453125.
    const ReturnCase cases[] = {
        {CellDistance::EuclideanSquared, 0.078125, 0.578125},
        {CellDistance::Manhattan, 0.375, 0.875},
        {CellDistance::Hybrid, 0.453125, 1.453125},
        {static_cast<CellDistance>(9), 0.078125, 0.578125}, // unknown measures squared length
    };
    for (const ReturnCase& c : cases) {
        const double d0 = c.d0, d1 = c.d1;
        // Indexed by the numeric value of CellReturn, so the order must follow the enum. Entry 0
        // is the same for each measure because cell (0, 0, 0) is nearest under all of them.
        const double expected[7] = {
            cellValueOf(1337, 0, 0, 0), d0 - 1,     d1 - 1, (d1 + d0) * 0.5 - 1, d1 - d0 - 1,
            d1 * d0 * 0.5 - 1,          d0 / d1 - 1};
        for (int r = 0; r < 7; ++r) {
            const NoiseGenerator g = cellular(c.distance, static_cast<CellReturn>(r));
            EXPECT_NEAR(g.cellularNoise(1337, 0.25f, 0.125f, 0.0f), expected[r], 1e-6)
                << "distance " << int(c.distance) << " return " << r;
        }
    }
}

// The classic inverse-square-root estimate refined by one Newton step, times d.
float oneNewtonStepRoot(float d) {
    // Halving the bit pattern halves the exponent, and subtracting it from the constant negates
    // it, which gives a first guess at 1 / sqrt(d).
    const float r = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<uint32_t>(d) >> 1));
    return d * r * (1.5f - 0.5f * d * r * r);
}

// The root is an approximation, so the expected values are built from the same estimate and not
// from std::sqrt.
TEST(Cellular, euclideanRootsOnlyTheDistancesTheResultUses) {
    const float d0 = 0.078125f, d1 = 0.578125f;
    const float root0 = oneNewtonStepRoot(d0), root1 = oneNewtonStepRoot(d1);
    // the approximation is close to, but not exactly, the true root
    EXPECT_NEAR(root0, std::sqrt(d0), 2e-3f * std::sqrt(d0));
    EXPECT_NEAR(root1, std::sqrt(d1), 2e-3f * std::sqrt(d1));

    // These are compared with EXPECT_EQ, so the expressions stay in float and in this order;
    // regrouping them could change the last bit. The inputs 5/64 and 37/64 are exact in float.
    struct {
        CellReturn result;
        float expected;
    } const cases[] = {
        {CellReturn::CellValue, cellValueOf(1337, 0, 0, 0)},
        {CellReturn::NearestDistance, root0 - 1.0f},
        {CellReturn::SecondDistance, root1 - 1.0f},
        {CellReturn::DistanceMean, (root1 + root0) * 0.5f - 1.0f},
        {CellReturn::DistanceDifference, root1 - root0 - 1.0f},
        {CellReturn::DistanceProduct, root1 * root0 * 0.5f - 1.0f},
        {CellReturn::DistanceRatio, root0 / root1 - 1.0f},
    };
    for (const auto& c : cases) {
        const NoiseGenerator g = cellular(CellDistance::Euclidean, c.result);
        EXPECT_EQ(g.cellularNoise(1337, 0.25f, 0.125f, 0.0f), c.expected) << "return " << int(c.result);
    }
}

TEST(Cellular, unknownReturnIsZero) {
    // 7 is the first value past the handled returns 0 to 6.
    for (int32_t r : {7, -1, 1000}) {
        const NoiseGenerator g = cellular(CellDistance::EuclideanSquared, static_cast<CellReturn>(r), 1.0f);
        EXPECT_EQ(g.cellularNoise(1337, 3.7f, -1.2f, 0.4f), 0.0f);
    }
}

TEST(Cellular, cellValueStaysBelowOne) {
    // This seed hashes the origin cell to 0x7FFFFFFF, which converts to 2^31.
    const int32_t seed = -2070518949;
    // Pins the precondition: if the hash changed, this seed would no longer reach the rounding
    // edge and the checks below would prove nothing.
    ASSERT_EQ(noise::hashWord(static_cast<uint32_t>(seed), 0, 0, 0), 0x7FFFFFFFu);
    const float v =
        cellular(CellDistance::EuclideanSquared, CellReturn::CellValue).cellularNoise(seed, 0, 0, 0);
    EXPECT_LT(v, 1.0f);
    // The two bounds leave room for a single float, 1 - 2^-24, the largest one below 1.
    EXPECT_GT(v, 0.9999999f);
}

// With 0 <= nearest <= second, each combination is at least 0 before the final 1 is subtracted, so
// -1 is the floor. Return 0 is left out because it is a hash value, not a distance.
TEST(Cellular, distanceResultsNeverFallBelowMinusOne) {
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
    for (int d = 0; d < 4; ++d) {
        for (int r = 1; r < 7; ++r) {
            const NoiseGenerator g = cellular(static_cast<CellDistance>(d), static_cast<CellReturn>(r), 1.0f);
            for (int i = 0; i < 300; ++i) {
                const float v = g.cellularNoise(1337, coordinate(rng), coordinate(rng), coordinate(rng));
                ASSERT_GE(v, -1.0f) << "distance " << d << " return " << r;
            }
        }
    }
}

} // namespace
