// Background builds without a window: a cancelled build leaves the shown
// mesh alone, the newest edit wins, a held slider gets silent previews and
// full detail on release, and every mesh handed over is byte for byte the
// one the synchronous rebuild makes.
#include <gtest/gtest.h>

#include "app/LiveRebuild.h"
#include "marching/MarchingTestSupport.h"
#include "render/Mesh.h"

namespace {

// What the window uploads the shown mesh into (no GL objects without a context).
Mesh shownMesh;

std::unique_ptr<MarchingCubes> planetAt(int32_t gridDetail) {
    auto planet = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    planet->gridDetail = gridDetail;
    return planet;
}

// The mesh update builds in the frame for the same parameters.
struct SyncMesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};

SyncMesh synchronousMesh(const MarchingCubes& like, int32_t gridDetail) {
    auto reference = planetAt(gridDetail);
    PlanetSettings settings = captureSettings(like);
    applySettings(settings, *reference);
    reference->gridDetail = gridDetail;
    captureStdout([&] { reference->update(); });
    return SyncMesh{reference->vertices, reference->indices};
}

void expectShows(const MarchingCubes& planet, const SyncMesh& mesh) {
    ASSERT_GT(mesh.vertices.size(), 0u);
    EXPECT_TRUE(sameBytes(planet.vertices, mesh.vertices));
    EXPECT_TRUE(sameBytes(planet.indices, mesh.indices));
    EXPECT_EQ(shownMesh.vertexCount, mesh.vertices.size());
    EXPECT_EQ(shownMesh.indexCount, mesh.indices.size());
}

void edit(LiveRebuild& live, MarchingCubes& planet, bool sliderHeld = false) {
    planet.regenerate = true;
    live.requestIfEdited(planet, sliderHeld);
}

// Waits until the builder has finished and shows what it handed over.
std::string settle(LiveRebuild& live, MarchingCubes& planet, bool& shown) {
    live.builder.waitUntilIdle();
    return captureStdout([&] { shown = live.showFinished(planet, shownMesh); });
}

// An edit to these values, built and shown; false when nothing was shown.
bool rebuildAt(LiveRebuild& live, MarchingCubes& planet, int32_t gridDetail, float noiseScale) {
    planet.gridDetail = gridDetail;
    planet.noiseScale = noiseScale;
    edit(live, planet);
    bool shown = false;
    settle(live, planet, shown);
    return shown;
}

} // namespace

TEST(LiveRebuild, aFullBuildIsTheSynchronousMeshAndPrintsItsTwoLines) {
    LiveRebuild live;
    auto planet = planetAt(36);
    planet->enableCaves = true;
    edit(live, *planet);
    EXPECT_FALSE(planet->regenerate);

    bool shown = false;
    const std::string out = settle(live, *planet, shown);
    EXPECT_TRUE(shown);
    expectShows(*planet, synchronousMesh(*planet, 36));
    EXPECT_EQ(out.rfind("Vertex Count: " + std::to_string(planet->vertices.size()) + "\nTime Taken: ", 0), 0u)
        << out;
    EXPECT_EQ(planet->lastGoodGridDetail, 36);
    EXPECT_GT(live.secondsPerSample, 0.0);

    // nothing new: nothing shown, nothing printed
    EXPECT_EQ(settle(live, *planet, shown), "");
    EXPECT_FALSE(shown);
}

TEST(LiveRebuild, fromTheSecondRebuildOnTheBuilderWritesOverTheArraysOfTheMeshItReplaced) {
    LiveRebuild live;
    auto planet = planetAt(40);
    bool shown = false;
    // the first planet, then a first rebuild while the first mesh is still
    // shown (and exportable): both need arrays of their own
    for (float noiseScale : {0.07f, 0.09f}) {
        planet->noiseScale = noiseScale;
        edit(live, *planet);
        settle(live, *planet, shown);
        ASSERT_TRUE(shown);
    }
    PlanetBuilder::ArrayCounters counters = live.builder.arrayCounters();
    EXPECT_EQ(counters.fromEmpty, 2u);
    EXPECT_EQ(counters.reused, 0u);
    // every later rebuild writes over the arrays the replaced mesh gave back
    for (float noiseScale : {0.11f, 0.05f, 0.08f}) {
        planet->noiseScale = noiseScale;
        edit(live, *planet);
        settle(live, *planet, shown);
        ASSERT_TRUE(shown);
        expectShows(*planet, synchronousMesh(*planet, 40));
    }
    counters = live.builder.arrayCounters();
    EXPECT_EQ(counters.fromEmpty, 2u);
    EXPECT_EQ(counters.reused, 3u);
}

TEST(LiveRebuild, backAtASmallMeshDetailTheLargeMeshArraysAreFreedNotKept) {
    LiveRebuild live;
    auto planet = planetAt(24);
    ASSERT_TRUE(rebuildAt(live, *planet, 24, 0.07f));
    ASSERT_TRUE(rebuildAt(live, *planet, 24, 0.09f));
    ASSERT_TRUE(rebuildAt(live, *planet, 160, 0.09f)); // writes over the small arrays given back
    ASSERT_TRUE(rebuildAt(live, *planet, 24, 0.07f));  // the same, and gives back the large ones
    PlanetBuilder::ArrayCounters counters = live.builder.arrayCounters();
    EXPECT_EQ(counters.fromEmpty, 2u);
    EXPECT_EQ(counters.reused, 2u);
    EXPECT_LT(planet->vertices.capacity(), 2 * MarchingCubes::reservedVertexCount(24));

    // the large arrays were not kept for the next build: it starts from empty
    ASSERT_TRUE(rebuildAt(live, *planet, 24, 0.09f));
    expectShows(*planet, synchronousMesh(*planet, 24));
    counters = live.builder.arrayCounters();
    EXPECT_EQ(counters.fromEmpty, 3u);
    EXPECT_EQ(counters.reused, 2u);
}

// Two large builds in a row leave the first one's arrays spare, large and
// written over; a small build after them starts afresh rather than holding
// them under the small mesh for as long as it is shown.
TEST(LiveRebuild, aSmallBuildAfterTwoLargeOnesIsNotWrittenIntoTheirArrays) {
    LiveRebuild live;
    auto planet = planetAt(24);
    ASSERT_TRUE(rebuildAt(live, *planet, 24, 0.07f));
    ASSERT_TRUE(rebuildAt(live, *planet, 160, 0.07f));
    // gives back the first large pair, kept for builds at 160
    ASSERT_TRUE(rebuildAt(live, *planet, 160, 0.09f));
    ASSERT_TRUE(rebuildAt(live, *planet, 24, 0.07f));
    EXPECT_LT(planet->vertices.capacity(), 2 * MarchingCubes::reservedVertexCount(24));
    EXPECT_LT(planet->indices.capacity(), 2 * 6 * MarchingCubes::reservedVertexCount(24));
    expectShows(*planet, synchronousMesh(*planet, 24));
}

TEST(LiveRebuild, aBuildCancelledMidwayLeavesTheShownMeshAndTheNextBuildCompletes) {
    LiveRebuild live;
    auto planet = planetAt(24);
    edit(live, *planet);
    bool shown = false;
    settle(live, *planet, shown);
    ASSERT_TRUE(shown);
    const std::vector<Vertex> shownVertices = planet->vertices;
    const std::vector<uint32_t> shownIndices = planet->indices;

    // a large build, stopped once it has made progress
    planet->gridDetail = 600;
    edit(live, *planet);
    while (live.builder.busy() && live.builder.progress() == 0.0f) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(live.builder.busy()) << "the build ended before it could be cancelled";
    live.builder.cancel();
    EXPECT_EQ(settle(live, *planet, shown), "");
    EXPECT_FALSE(shown);
    EXPECT_TRUE(sameBytes(planet->vertices, shownVertices));
    EXPECT_TRUE(sameBytes(planet->indices, shownIndices));

    planet->gridDetail = 30;
    planet->noiseScale = 0.12f;
    edit(live, *planet);
    settle(live, *planet, shown);
    EXPECT_TRUE(shown);
    expectShows(*planet, synchronousMesh(*planet, 30));
}

TEST(LiveRebuild, twoQuickEditsGiveTheMeshOfTheSecond) {
    LiveRebuild live;
    auto planet = planetAt(150);
    edit(live, *planet);
    planet->gridDetail = 40;
    planet->noiseScale = 0.15f;
    planet->mountainHeight = 6.0f;
    planet->mountainRoughness = 1.5f;
    edit(live, *planet);

    bool shown = false;
    const std::string out = settle(live, *planet, shown);
    EXPECT_TRUE(shown);
    expectShows(*planet, synchronousMesh(*planet, 40));
    // the first build was stopped, so only the second one reports
    EXPECT_EQ(out.find("Vertex Count: "), out.rfind("Vertex Count: ")) << out;
    EXPECT_EQ(live.shownRequest, 2u);
}

TEST(LiveRebuild, aHeldSliderShowsSilentPreviewsThenFullDetailOnRelease) {
    LiveRebuild live;
    auto planet = planetAt(60);
    // pretend builds are slow: a full build at 60 would take far longer than a frame
    live.secondsPerSample = 1e-3;
    const int32_t preview = live.previewDetailFor(60);
    EXPECT_EQ(preview, LiveRebuild::smallestPreviewDetail);

    planet->noiseScale = 0.1f;
    edit(live, *planet, true);
    bool shown = false;
    EXPECT_EQ(settle(live, *planet, shown), "");
    EXPECT_TRUE(shown);
    expectShows(*planet, synchronousMesh(*planet, preview));
    EXPECT_EQ(planet->gridDetail, 60) << "a preview never changes the planet's own Mesh Detail";

    // still held, no new edit: nothing more is built
    live.requestIfEdited(*planet, true);
    EXPECT_FALSE(live.builder.busy());

    // released: full detail, reported as usual
    live.requestIfEdited(*planet, false);
    const std::string out = settle(live, *planet, shown);
    EXPECT_TRUE(shown);
    expectShows(*planet, synchronousMesh(*planet, 60));
    EXPECT_EQ(out.rfind("Vertex Count: ", 0), 0u) << out;
    EXPECT_FALSE(live.fullDetailOwed);
}

TEST(LiveRebuild, fullDetailFollowsTheSliderWhenABuildFitsInAFrameOrNothingIsHeld) {
    struct Case {
        const char* name;
        double secondsPerSample; // what builds are taken to cost
        bool sliderHeld;
    };
    const Case cases[] = {
        {"fast builds, slider held", 1e-12, true},
        {"slow builds, typed value", 1e-3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveRebuild live;
        auto planet = planetAt(28);
        live.secondsPerSample = c.secondsPerSample;
        edit(live, *planet, c.sliderHeld);
        bool shown = false;
        const std::string out = settle(live, *planet, shown);
        EXPECT_TRUE(shown);
        expectShows(*planet, synchronousMesh(*planet, 28));
        EXPECT_NE(out.find("Time Taken: "), std::string::npos);
        EXPECT_FALSE(live.fullDetailOwed);
    }
}

TEST(LiveRebuild, thePreviewGridFollowsTheMeasuredCost) {
    LiveRebuild live;
    // before anything was timed: the first preview grid, never above the planet's
    EXPECT_EQ(live.previewDetailFor(200), LiveRebuild::firstPreviewDetail);
    EXPECT_EQ(live.previewDetailFor(30), 30);
    // a frame's worth of samples: (side)^3 * secondsPerSample = one frame
    live.secondsPerSample = LiveRebuild::frameSeconds / (101.0 * 101.0 * 101.0);
    EXPECT_NEAR(live.previewDetailFor(600), 100, 1);
    EXPECT_EQ(live.previewDetailFor(80), 80);
    EXPECT_NEAR(live.estimatedSeconds(100), LiveRebuild::frameSeconds, 1e-9);
}
