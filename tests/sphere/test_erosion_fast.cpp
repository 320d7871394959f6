// The fast erosion (flat brushes, a height table, normals gathered around the
// moved vertices, droplets run ahead on a second thread) against the plain
// erosion it replaced: after every batch the same vertex records (positions,
// normals, grid words), the same random state, count and halt, byte for byte,
// over a table of grids and parameters, on one thread and on two.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "reference/ErosionReference.h"
#include "reference/SphereReference.h"
#include "sphere/ErosionBatch.h"
#include "sphere/Planet.h"

namespace {

bool sameVertices(const Planet& a, const Planet& b) {
    return a.vertices.size() == b.vertices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)) == 0;
}

// The first vertex whose record differs, for the failure message.
std::string firstDifference(const Planet& fast, const Planet& plain) {
    for (size_t i = 0; i < fast.vertices.size() && i < plain.vertices.size(); ++i) {
        if (std::memcmp(&fast.vertices[i], &plain.vertices[i], sizeof(Vertex)) != 0) {
            const Vertex& f = fast.vertices[i];
            const Vertex& p = plain.vertices[i];
            return "vertex " + std::to_string(i) + ": height " + std::to_string(glm::length(f.position)) +
                   " against " + std::to_string(glm::length(p.position)) + ", normal.x " +
                   std::to_string(f.normal.x) + " against " + std::to_string(p.normal.x);
        }
    }
    return "sizes " + std::to_string(fast.vertices.size()) + " and " + std::to_string(plain.vertices.size());
}

struct ErosionCase {
    const char* name;
    int32_t detail;
    int32_t batches;
    std::function<void(Planet&)> edit;         // parameters, before the generation
    std::function<void(Planet&)> reshape = {}; // the generated surface, before the erosion
};

// A generated planet ready for both erosions: the fast brush table from
// generate, the plain lists from the plain brush build.
void prepare(Planet& planet, const ErosionCase& c) {
    planet.meshDetail = c.detail;
    c.edit(planet);
    planet.generate();
    sphereReference::buildErosionBrushes(planet);
    if (c.reshape) {
        c.reshape(planet);
    }
}

// How the fast erosion runs: on one thread, on two, or with droplets run
// ahead in the fixed interleaving that meets every neighbouring overlap.
struct Mode {
    const char* name;
    int32_t threads;
    bool interleaved;
};
constexpr Mode modes[] = {{"one thread", 1, false}, {"two threads", 2, false}, {"interleaved", 2, true}};

// Runs the case batch by batch on both erosions and compares after each;
// returns the fast planet's counts of droplets run ahead and taken or rerun.
std::pair<int64_t, int64_t> expectSameErosion(const ErosionCase& c, const Mode& mode) {
    SCOPED_TRACE(testing::Message() << c.name << ", " << mode.name);
    Planet fast;
    Planet plain;
    prepare(fast, c);
    prepare(plain, c);
    for (int32_t batch = 0; batch < c.batches; ++batch) {
        SCOPED_TRACE(testing::Message() << "batch " << batch);
        testing::internal::CaptureStdout();
        erosionReference::erodeStep(plain);
        const std::string plainOutput = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        erosion::BatchOptions options;
        options.threads = mode.threads;
        options.interleaved = mode.interleaved;
        erosion::runBatch(fast, options);
        const std::string fastOutput = testing::internal::GetCapturedStdout();
        EXPECT_EQ(fastOutput, plainOutput);
        EXPECT_EQ(fast.dropletsDone, plain.dropletsDone);
        EXPECT_EQ(fast.randomState, plain.randomState);
        EXPECT_EQ(fast.erosionHalted, plain.erosionHalted);
        EXPECT_TRUE(sameVertices(fast, plain)) << firstDifference(fast, plain);
        if (testing::Test::HasFailure()) {
            break;
        }
    }
    return {fast.erosionCache.aheadTaken, fast.erosionCache.aheadRerun};
}

// Every height the same: all gradients vanish, so every droplet draws its
// first direction (two extra random draws) and nothing is taken.
void flatten(Planet& p) {
    for (Vertex& v : p.vertices) {
        v.position = glm::normalize(v.position) * 1.5f;
    }
}

// A surface that slopes across every face, so droplets run, erode and deposit.
void tilted(Planet& p) {
    for (Vertex& v : p.vertices) {
        const glm::vec3 d = glm::normalize(v.position);
        v.position = d * (1.5f + 0.3f * d.x + 0.2f * d.y - 0.1f * d.z);
    }
}

void mountains(Planet& p) {
    p.mountainRoughness = 1.0f;
    p.mountainHeight = 2.0f;
}

} // namespace

TEST(ErosionFast, matchesThePlainErosionByteForByte) {
    const ErosionCase cases[] = {
        {"defaults", 40, 3, [](Planet&) {}},
        {"mountains", 48, 3, mountains},
        {"a large grid", 160, 2, mountains},
        {"the smallest grid, long lives", 2, 3, [](Planet& p) { p.dropletLifetime = 200; }},
        {"three vertices per edge", 3, 3, [](Planet& p) { p.dropletLifetime = 100; }},
        {"a small grid", 6, 3, mountains},
        {"a batch that does not divide the budget", 32, 4,
         [](Planet& p) {
             mountains(p);
             p.dropletsPerUpdate = 777;
             p.dropletBudget = 2000;
         }},
        {"one droplet per batch", 24, 5, [](Planet& p) { p.dropletsPerUpdate = 1; }},
        {"seams counted in the normals", 20, 2, [](Planet& p) { p.erosionTest = 1; }},
        {"a flat surface", 16, 2, [](Planet&) {}, flatten},
        {"a surface with a face of NaN", 16, 2, [](Planet&) {},
         [](Planet& p) {
             for (Vertex& v : p.vertices) {
                 if (v.face == 3) {
                     v.position = glm::vec3(NAN);
                 }
             }
         }},
        // every droplet parameter at a low and a high bound
        {"brush radius 1", 24, 2, [](Planet& p) { p.brushRadius = 1.0f; }},
        {"brush radius 6.5", 24, 2, [](Planet& p) { p.brushRadius = 6.5f; }},
        {"no usable brush radius", 24, 2, [](Planet& p) { p.brushRadius = 0.0f; }},
        {"lifetime 1", 24, 2, [](Planet& p) { p.dropletLifetime = 1; }},
        {"lifetime 120", 24, 2, [](Planet& p) { p.dropletLifetime = 120; }},
        {"no inertia", 24, 2, [](Planet& p) { p.dropletInertia = 0.0f; }},
        {"full inertia", 24, 2, [](Planet& p) { p.dropletInertia = 1.0f; }},
        {"start speed 0", 24, 2, [](Planet& p) { p.startSpeed = 0.0f; }},
        {"start speed 10", 24, 2, [](Planet& p) { p.startSpeed = 10.0f; }},
        {"start water 0", 24, 2, [](Planet& p) { p.startWater = 0.0f; }},
        {"start water 10", 24, 2, [](Planet& p) { p.startWater = 10.0f; }},
        {"capacity factor 0", 24, 2, [](Planet& p) { p.capacityFactor = 0.0f; }},
        {"capacity factor 32", 24, 2, [](Planet& p) { p.capacityFactor = 32.0f; }},
        {"min capacity 0", 24, 2, [](Planet& p) { p.minCapacity = 0.0f; }},
        {"min capacity 1", 24, 2, [](Planet& p) { p.minCapacity = 1.0f; }},
        {"no evaporation", 24, 2, [](Planet& p) { p.evaporateRate = 0.0f; }},
        {"all water evaporates", 24, 2, [](Planet& p) { p.evaporateRate = 1.0f; }},
        {"no deposit", 24, 2, [](Planet& p) { p.depositRate = 0.0f; }},
        {"full deposit", 24, 2, [](Planet& p) { p.depositRate = 1.0f; }},
        {"no erosion", 24, 2, [](Planet& p) { p.erodeRate = 0.0f; }},
        {"full erosion", 24, 2, [](Planet& p) { p.erodeRate = 1.0f; }},
        {"no gravity", 24, 2, [](Planet& p) { p.gravity = 0.0f; }},
        {"gravity 40", 24, 2, [](Planet& p) { p.gravity = 40.0f; }},
    };
    for (const ErosionCase& c : cases) {
        for (const Mode& mode : modes) {
            expectSameErosion(c, mode);
        }
    }
}

// Droplets run ahead are taken when nothing they read has moved, and run
// again when it has: on a tiny grid every droplet's brush covers most of the
// surface, so each droplet run ahead has read what the one before it wrote;
// on a large grid most pairs are far apart. Both give the plain result.
TEST(ErosionFast, dropletsRunAheadAreTakenOrRunAgain) {
    const Mode interleaved = modes[2];
    const auto [tinyTaken, tinyRerun] =
        expectSameErosion({"overlapping neighbours", 4, 2, [](Planet&) {}, tilted}, interleaved);
    EXPECT_GT(tinyRerun, 1000) << "nearly every droplet run ahead should have been overtaken";
    const auto [largeTaken, largeRerun] = expectSameErosion({"far apart", 200, 2, mountains}, interleaved);
    EXPECT_GT(largeTaken, 1000) << "most droplets run ahead should have been taken";
    EXPECT_GT(largeRerun, 0) << "some neighbours overlap even on a large grid";
}

// A run of batches that leaves the normals to one refresh at the end ends
// with the same mesh as batches that each refresh them.
TEST(ErosionFast, normalsRefreshedOnceAfterManyBatchesMatch) {
    const ErosionCase c{"deferred normals", 40, 6, mountains};
    Planet fast;
    Planet plain;
    prepare(fast, c);
    prepare(plain, c);
    erosion::BatchOptions options;
    options.refreshNormals = false;
    for (int32_t batch = 0; batch < c.batches; ++batch) {
        erosionReference::erodeStep(plain);
        erosion::runBatch(fast, options);
    }
    erosion::refreshNormals(fast);
    EXPECT_TRUE(sameVertices(fast, plain)) << firstDifference(fast, plain);
}

// Planet::erodeStep itself, through a regeneration that restarts the budget
// over the same arrays: the heights the erosion keeps must be taken afresh.
TEST(ErosionFast, erodeStepAfterARegenerationMatches) {
    const ErosionCase c{"regenerated", 30, 2, mountains};
    Planet fast;
    Planet plain;
    prepare(fast, c);
    prepare(plain, c);
    for (int32_t round = 0; round < 2; ++round) {
        for (int32_t batch = 0; batch < c.batches; ++batch) {
            fast.erodeStep();
            erosionReference::erodeStep(plain);
        }
        ASSERT_TRUE(sameVertices(fast, plain)) << "round " << round << ": " << firstDifference(fast, plain);
        for (Planet* p : {&fast, &plain}) {
            p->mountainHeight = 3.0f;
            p->buildMesh();
        }
        sphereReference::buildErosionBrushes(plain);
    }
}

// What a window needs to upload after a batch: every vertex whose record the
// batch changed (position or normal) is in the changed list.
TEST(ErosionFast, changedListCoversEveryChangedVertex) {
    const ErosionCase c{"small batches", 60, 3, [](Planet& p) {
                            mountains(p);
                            p.dropletsPerUpdate = 40;
                        }};
    Planet planet;
    prepare(planet, c);
    planet.erodeStep(); // the first batch takes the heights and recomputes every normal
    EXPECT_TRUE(erosion::lastChanged(planet).all);
    for (int32_t batch = 0; batch < c.batches; ++batch) {
        const std::vector<Vertex> before = planet.vertices;
        planet.erodeStep();
        const erosion::ChangedVertices changed = erosion::lastChanged(planet);
        ASSERT_FALSE(changed.all);
        std::vector<bool> listed(planet.vertices.size(), false);
        for (int32_t v : *changed.ids) {
            listed[static_cast<size_t>(v)] = true;
        }
        size_t differing = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            if (std::memcmp(&before[i], &planet.vertices[i], sizeof(Vertex)) != 0) {
                ++differing;
                ASSERT_TRUE(listed[i]) << "vertex " << i << " changed but is not listed";
            }
        }
        EXPECT_GT(differing, 0u);
        EXPECT_LT(changed.ids->size(), planet.vertices.size() / 4);
    }
}
