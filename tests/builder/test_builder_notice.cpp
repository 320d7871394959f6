// The background builder's finished notice (what wakes a frame loop that
// waits on events): one call for every build handed out, none for a build
// that was cancelled, and none once the notice is cleared.
#include <atomic>

#include <gtest/gtest.h>

#include "builder/PlanetBuilder.h"

namespace {

PlanetSettings settingsAt(int32_t gridDetail) {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.gridDetail = gridDetail;
    return captureSettings(planet);
}

} // namespace

TEST(BuilderNotice, eachHandedOutBuildIsAnnouncedOnce) {
    std::atomic<int> notices{0};
    PlanetBuilder builder;
    builder.setFinishedNotice([&] { ++notices; });

    builder.requestBuild(settingsAt(24), BuildKind::Full);
    builder.waitUntilIdle();
    EXPECT_EQ(notices.load(), 1);
    ASSERT_TRUE(builder.takeFinished().has_value());

    // a build cancelled at once is announced only if it finished before the cancel reached it
    builder.requestBuild(settingsAt(200), BuildKind::Full);
    builder.cancel();
    builder.waitUntilIdle();
    EXPECT_EQ(notices.load(), builder.takeFinished().has_value() ? 2 : 1);

    const int before = notices.load();
    builder.setFinishedNotice({});
    builder.requestBuild(settingsAt(24), BuildKind::Full);
    builder.waitUntilIdle();
    EXPECT_TRUE(builder.takeFinished().has_value());
    EXPECT_EQ(notices.load(), before) << "a cleared notice was still called";
}
