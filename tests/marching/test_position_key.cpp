// positionKey writes "%f" three times without snprintf; the text must be the
// very bytes snprintf gives, for every kind of float the mesh can hold and
// the awkward ones it might: signed zeros, tiny negatives that print as
// -0.000000, exact halfway cases (ties go to even), subnormals, huge values,
// infinities and NaN.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "marching/MarchingCubes.h"

namespace {

std::string printfKey(float x, float y, float z) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f%f%f", static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(z));
    return buffer;
}

float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Returns the first value whose key differs from snprintf's, or an empty string.
std::string firstMismatch(const std::vector<float>& values) {
    for (size_t n = 0; n < values.size(); ++n) {
        const float x = values[n];
        const float y = values[(n * 7 + 3) % values.size()];
        const float z = -values[(n * 13 + 5) % values.size()];
        const std::string expected = printfKey(x, y, z);
        const std::string actual = MarchingCubes::positionKey(glm::vec3(x, y, z));
        if (actual != expected) {
            return "key of (" + printfKey(x, 0, 0) + ", ...) is " + actual + ", snprintf gives " + expected;
        }
    }
    return "";
}

} // namespace

TEST(PositionKey, documentedExample) {
    const std::string key = MarchingCubes::positionKey(glm::vec3(0.5f, -1.0f, 0.25f));
    EXPECT_EQ(key, "0.500000-1.0000000.250000");
    EXPECT_EQ(key.size(), 25u);
}

TEST(PositionKey, matchesSnprintfOnAwkwardValues) {
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 1e-7f,
                                 -1e-7f,
                                 -4.9e-7f,
                                 -5e-7f,
                                 -5.1e-7f,
                                 5e-7f,
                                 0.9999995f,
                                 -0.9999995f,
                                 0.9999994f,
                                 9.9999995f,
                                 1.15f,
                                 -1.15f,
                                 std::numeric_limits<float>::min(),
                                 -std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN(),
                                 17592186044416.0f, // 2^44, the first value left to snprintf
                                 17592185044416.0f,
                                 8388608.5f,
                                 16777216.0f};
    // exact halfway cases: odd multiples of 2^-7 end in 5 at the seventh decimal
    for (int32_t k = -4001; k <= 4001; k += 2) {
        values.push_back(static_cast<float>(k) / 128.0f);
    }
    // finer binary fractions, some of them halfway, some just beside it
    for (int32_t shift = 7; shift <= 30; ++shift) {
        for (int32_t k = 1; k < 200; k += 2) {
            const float v = std::ldexp(static_cast<float>(k), -shift);
            values.push_back(v);
            values.push_back(std::nextafter(v, 0.0f));
            values.push_back(std::nextafter(v, 1.0f));
        }
    }
    // every power of two
    for (int32_t exponent = -149; exponent <= 127; ++exponent) {
        values.push_back(std::ldexp(1.0f, exponent));
    }
    EXPECT_EQ(firstMismatch(values), "");
}

TEST(PositionKey, matchesSnprintfOnManyValues) {
    std::mt19937 random(12345);
    std::vector<float> values;
    // every bit pattern is fair game
    std::uniform_int_distribution<uint32_t> anyBits;
    for (int32_t n = 0; n < 200000; ++n) {
        values.push_back(floatFromBits(anyBits(random)));
    }
    // the mesh range -1.2 .. 1.2, densely, walking the bit patterns
    const uint32_t top = [] {
        uint32_t bits;
        const float limit = 1.2f;
        std::memcpy(&bits, &limit, sizeof bits);
        return bits;
    }();
    for (uint32_t bits = 0; bits <= top; bits += 2039) {
        values.push_back(floatFromBits(bits));
        values.push_back(-floatFromBits(bits));
    }
    EXPECT_EQ(firstMismatch(values), "");
}
