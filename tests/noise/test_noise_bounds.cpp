// The proven OpenSimplex2S bounds that the marching-cubes build decides
// signs with: dense evaluation of random blocks and of random close pairs
// never leaves them, and they are close enough to the true extremes to be
// worth having.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "noise/NoiseBounds.h"
#include "noise/NoiseGenerator.h"

namespace {

constexpr int32_t blocks = 48;
constexpr int32_t blockSide = 24; // points per axis of a block
constexpr float blockSpacing = 1.0f / 16.0f;

} // namespace

TEST(NoiseBounds, valueStaysWithinItsBoundOverDenseRandomBlocks) {
    std::mt19937 random(20261215);
    std::uniform_real_distribution<float> corner(-1.0e6f, 1.0e6f);
    std::uniform_int_distribution<int32_t> seeds(INT32_MIN, INT32_MAX);
    float largest = 0.0f;
    for (int32_t b = 0; b < blocks; ++b) {
        const int32_t seed = b == 0 ? 1337 : seeds(random);
        const float x0 = corner(random);
        const float y0 = corner(random);
        const float z0 = corner(random);
        for (int32_t i = 0; i < blockSide; ++i) {
            for (int32_t j = 0; j < blockSide; ++j) {
                for (int32_t k = 0; k < blockSide; ++k) {
                    const float n = NoiseGenerator::openSimplex2SNoise(
                        seed, x0 + i * blockSpacing, y0 + j * blockSpacing, z0 + k * blockSpacing);
                    largest = std::max(largest, std::fabs(n));
                    ASSERT_LE(std::fabs(n), noise::openSimplex2SValueBound)
                        << "seed " << seed << " at " << x0 + i * blockSpacing << ", " << y0 + j * blockSpacing
                        << ", " << z0 + k * blockSpacing;
                }
            }
        }
    }
    // the bound is not slack: dense sampling comes close to it
    EXPECT_GT(largest, 0.8f);
}

TEST(NoiseBounds, slopeStaysWithinItsBoundBetweenClosePoints) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-5.0e5f, 5.0e5f);
    std::uniform_real_distribution<float> step(-0.05f, 0.05f);
    float steepest = 0.0f;
    for (int32_t n = 0; n < 400000; ++n) {
        const float x = coordinate(random);
        const float y = coordinate(random);
        const float z = coordinate(random);
        const float qx = x + step(random);
        const float qy = y + step(random);
        const float qz = z + step(random);
        // the distance of the points as they are stored, in double
        const double dx = double{qx} - x;
        const double dy = double{qy} - y;
        const double dz = double{qz} - z;
        const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance < 1e-3) {
            continue; // the float rounding of the two values would dominate
        }
        const double change = std::fabs(double{NoiseGenerator::openSimplex2SNoise(1337, x, y, z)} -
                                        NoiseGenerator::openSimplex2SNoise(1337, qx, qy, qz));
        steepest = std::max(steepest, static_cast<float>(change / distance));
        ASSERT_LE(change, noise::openSimplex2SSlopeBound * distance + 1e-5)
            << "between " << x << ", " << y << ", " << z << " and " << qx << ", " << qy << ", " << qz;
    }
    // secants of this length see less than the steepest tangent, but not much less
    EXPECT_GT(steepest, 0.3f * noise::openSimplex2SSlopeBound);
}

TEST(NoiseBounds, anyFinitePointStaysWithinTheWideBound) {
    // beyond 2^24 the cell offsets are no longer exact; the value still has a bound
    std::mt19937 random(99);
    std::uniform_real_distribution<float> coordinate(-2.2e9f, 2.2e9f);
    std::uniform_real_distribution<float> nearLimit(1.6e7f, 6.8e7f);
    std::bernoulli_distribution negative(0.5);
    for (int32_t n = 0; n < 300000; ++n) {
        float p[3];
        for (float& c : p) {
            c = n % 2 == 0 ? coordinate(random) : nearLimit(random) * (negative(random) ? -1.0f : 1.0f);
        }
        const float value = NoiseGenerator::openSimplex2SNoise(n, p[0], p[1], p[2]);
        ASSERT_LE(std::fabs(value), noise::openSimplex2SAnyPointBound)
            << p[0] << ", " << p[1] << ", " << p[2];
    }
}
