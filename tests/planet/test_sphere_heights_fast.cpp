// The surface generator's heights on the worker pool, with the ridge skipped
// where the mask zeroes it, against the plain serial loop that every derived
// generator still runs: the same mesh, byte for byte.
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "planet/Planet.h"

namespace {

// Overrides nothing, but is not Planet itself: applyHeights takes the plain
// serial path, every ridge evaluated.
class PlainHeights : public Planet {};

template <typename T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

struct HeightsCase {
    const char* name;
    std::function<void(Planet&)> edit;
};

} // namespace

TEST(SphereHeights, poolAndSkippedRidgesGiveThePlainMesh) {
    const HeightsCase cases[] = {
        {"defaults", [](Planet&) {}},
        {"mountains under a rough mask",
         [](Planet& p) {
             p.mountainRoughness = 2.0f;
             p.mountainHeight = 8.0f;
         }},
        {"a base height with its sign bit set", [](Planet& p) { p.baseHeight = -0.0f; }},
        {"a negative base height", [](Planet& p) { p.baseHeight = -1.5f; }},
        {"power below zero", [](Planet& p) { p.power = -2.0f; }},
        {"the mask shown", [](Planet& p) { p.showMountainMask = true; }},
        {"a zero mask offset", [](Planet& p) { p.maskOffset = glm::vec3(0.0f, 1.0f, 2.0f); }},
    };
    for (const HeightsCase& c : cases) {
        Planet fast;
        PlainHeights plain;
        for (Planet* planet : {static_cast<Planet*>(&fast), static_cast<Planet*>(&plain)}) {
            planet->meshDetail = 40;
            c.edit(*planet);
            planet->generate();
        }
        EXPECT_TRUE(sameBytes(fast.vertices, plain.vertices)) << c.name;
        EXPECT_TRUE(sameBytes(fast.indices, plain.indices)) << c.name;
    }
}
