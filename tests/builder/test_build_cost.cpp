// What the panel says a slow build spent its time on: the sentence only when
// one kind of term took more than half the probe's time, and the probes that
// follow a slow full build (one without each kind the parameters switch on).
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "builder/BuildCost.h"
#include "builder/PlanetBuilder.h"

namespace {

// The enum values serve as indices into BuildCost::withoutSeconds, so these three name its slots.
constexpr size_t base = static_cast<size_t>(CostlyTerm::BaseLayers);
constexpr size_t mountains = static_cast<size_t>(CostlyTerm::Mountains);
constexpr size_t caves = static_cast<size_t>(CostlyTerm::Caves);

// Each "without" time is that of the whole probe with one kind of term switched off, so the term's
// share is what was saved: 1.0 against 0.3 gives 70%. A negative time marks a kind that was not
// probed.
BuildCost probed(double all, double withoutBase, double withoutMountains, double withoutCaves) {
    BuildCost cost;
    cost.request = 1;
    cost.probeDetail = 50;
    cost.allSeconds = all;
    cost.withoutSeconds[base] = withoutBase;
    cost.withoutSeconds[mountains] = withoutMountains;
    cost.withoutSeconds[caves] = withoutCaves;
    return cost;
}

} // namespace

TEST(BuildCost, saysWhichTermCostsMostOnlyWhenItTakesMoreThanHalf) {
    struct Case {
        const char* name;
        BuildCost cost;
        const char* sentence;
    };
    // Shares are worked out separately and need not add up to 100%: the second row gives 10%, 40%
    // and 80%. The limit is strict, so 0.5 of 1.0 says nothing. A longer probe gives a negative
    // share, and a total of zero or NaN must yield no sentence.
    const Case cases[] = {
        {"mountains take 70%", probed(1.0, 0.9, 0.3, -1.0),
         "Mountains cost most of the build time (ridge terms: 70% at Mesh Detail 50)"},
        {"caves take 80%, mountains 40%", probed(2.0, 1.8, 1.2, 0.4),
         "Caves cost most of the build time (cave masks and noise: 80% at Mesh Detail 50)"},
        {"base layers take 60%", probed(1.0, 0.4, 0.95, -1.0),
         "Base-shape layers cost most of the build time (noise layers: 60% at Mesh Detail 50)"},
        {"no term over half", probed(1.0, 0.6, 0.55, 0.7), ""},
        {"exactly half is not most", probed(1.0, 0.5, 0.9, -1.0), ""},
        {"a probe without a term that ran longer", probed(1.0, 1.3, 1.1, 1.2), ""},
        {"nothing probed but the whole", probed(1.0, -1.0, -1.0, -1.0), ""},
        {"no time measured", probed(0.0, 0.0, 0.0, 0.0), ""},
        {"a time that is not a number", probed(NAN, 0.1, 0.1, 0.1), ""},
        {"a probe without caves of no time at all", probed(1.0, 0.9, 0.9, 0.0),
         "Caves cost most of the build time (cave masks and noise: 100% at Mesh Detail 50)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(costStatement(c.cost), c.sentence) << c.name;
    }
}

TEST(BuildCost, switchesTurnOffOnlyTheirOwnTermsAndProbeGridsStaySmall) {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    // Caves are switched on so that all three kinds are present at the start; otherwise the check
    // that the other terms survive would fail for caves.
    planet.enableCaves = true;
    for (const CostlyTerm term : costlyTerms) {
        MarchingCubes copy(MarchingCubes::InitialBuild::Deferred);
        // A fresh copy for each term keeps the switches from adding up.
        applySettings(captureSettings(planet), copy);
        switchOff(term, copy);
        for (const CostlyTerm other : costlyTerms) {
            EXPECT_EQ(termPresent(other, copy), other != term);
        }
    }
    // A probe uses a quarter of the grid, at least 24, but no more than the build itself: 400
    // gives 100, 60 would give 15 and is raised to 24, and 10 stays 10.
    EXPECT_EQ(probeDetailFor(400), 100);
    EXPECT_EQ(probeDetailFor(60), 24);
    EXPECT_EQ(probeDetailFor(10), 10);
}

TEST(BuildCost, aSlowFullBuildIsFollowedByProbesOfTheTermsItHas) {
    struct Case {
        const char* name;
        bool caves;
    };
    for (const Case c : {Case{"without caves", false}, Case{"with caves", true}}) {
        SCOPED_TRACE(c.name);
        PlanetBuilder builder(0.0); // every full build counts as slow
        MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
        planet.gridDetail = 40;
        planet.enableCaves = c.caves;
        const uint64_t request = builder.requestBuild(captureSettings(planet), BuildKind::Full);
        builder.waitUntilIdle();
        ASSERT_TRUE(builder.takeFinished().has_value());
        std::optional<BuildCost> cost;
        // The probes follow the build, so the cost may not be there yet when the wait returns.
        // 6000 tries of 10 ms make the minute named below.
        for (int tries = 0; tries < 6000 && !cost; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            cost = builder.takeCost();
        }
        ASSERT_TRUE(cost.has_value()) << "no cost probes within a minute";
        EXPECT_EQ(cost->request, request);
        EXPECT_EQ(cost->probeDetail, 24);
        EXPECT_GT(cost->allSeconds, 0.0);
        EXPECT_GE(cost->withoutSeconds[base], 0.0);
        EXPECT_GE(cost->withoutSeconds[mountains], 0.0);
        // The caves slot must be filled exactly when the planet has caves; without them it stays
        // negative.
        EXPECT_EQ(cost->withoutSeconds[caves] >= 0.0, c.caves);
    }
    // a preview is never probed
    PlanetBuilder builder(0.0);
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.gridDetail = 30;
    builder.requestBuild(captureSettings(planet), BuildKind::Preview);
    builder.waitUntilIdle();
    // Leaves time for a probe started by mistake to deliver its cost; checking at once could miss
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(builder.takeCost().has_value());
}
