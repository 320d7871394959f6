// Non-finite densities never reach the mesh: NaN samples count as empty
// space, infinite ones as the largest float of their sign, the build says how
// many it met, and a build with no surface says that the mesh is empty.
#include <atomic>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "MarchingTestSupport.h"
#include "marching/FiniteDensity.h"

namespace {

bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void expectFiniteMesh(const MarchingCubes& generator) {
    for (const Vertex& v : generator.vertices) {
        ASSERT_TRUE(finite(v.position)) << v.position.x << " " << v.position.y << " " << v.position.z;
        ASSERT_TRUE(finite(v.normal));
    }
}

} // namespace

TEST(NonFiniteDensity, nanAndInfinityAreReplacedAndCounted) {
    std::atomic<uint64_t> count{0};
    EXPECT_EQ(makeDensityFinite(-2.5f, count), -2.5f);
    EXPECT_EQ(makeDensityFinite(std::numeric_limits<float>::quiet_NaN(), count), 1.0f) << "empty space";
    EXPECT_EQ(makeDensityFinite(std::numeric_limits<float>::infinity(), count),
              std::numeric_limits<float>::max());
    EXPECT_EQ(makeDensityFinite(-std::numeric_limits<float>::infinity(), count),
              -std::numeric_limits<float>::max());
    EXPECT_EQ(count.load(), 3u);

    // a cube whose corners are the largest finite values of both signs still cuts finitely
    auto generator = generatorWithGrid(2, [](int32_t i, int32_t, int32_t) {
        return i == 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    });
    captureStdout([&] { generator->generate(); });
    EXPECT_FALSE(generator->indices.empty());
    expectFiniteMesh(*generator);
}

// A negative ridge power makes a ridge infinite where the noise is +-1, and
// an infinite ridge under a zero mask is NaN; the panel's range (0 to 10)
// keeps this out, the guard keeps it out of the mesh when it gets in anyway.
TEST(NonFiniteDensity, negativeRidgePowerBuildsAFiniteMeshAndSaysSo) {
    MarchingCubes generator(MarchingCubes::InitialBuild::Deferred);
    generator.gridDetail = 50;
    generator.mountainHeight = 1.0f;
    generator.power = -20.0f;
    const std::string printed = captureStdout([&] {
        ASSERT_TRUE(generator.densityGrid.resize(generator.gridDetail + 1));
        generator.fillDensityGrid();
        generator.generate();
    });
    EXPECT_GT(generator.nonFiniteSamples, 0u);
    EXPECT_NE(printed.find("Density: " + std::to_string(generator.nonFiniteSamples) +
                           " samples were not finite numbers"),
              std::string::npos)
        << printed;
    expectFiniteMesh(generator);
}

// The streamed build (the app's and the tool's) meets the same samples, says
// the same and builds the same finite mesh.
TEST(NonFiniteDensity, theStreamedBuildGuardsAndCountsAlike) {
    MarchingCubes reference(MarchingCubes::InitialBuild::Deferred);
    MarchingCubes streamed(MarchingCubes::InitialBuild::Deferred);
    for (MarchingCubes* generator : {&reference, &streamed}) {
        generator->gridDetail = 50;
        generator->mountainHeight = 1.0f;
        generator->power = -20.0f;
    }
    captureStdout([&] { ASSERT_EQ(reference.buildReferenceMeshArrays(), BuildStatus::Built); });
    ASSERT_EQ(streamed.buildMeshArrays(), BuildStatus::Built);
    EXPECT_GT(streamed.nonFiniteSamples, 0u);
    expectFiniteMesh(streamed);
    EXPECT_EQ(streamed.vertices.size(), reference.vertices.size());
    EXPECT_EQ(captureStdout([&] { streamed.reportBuildProblems(); }).rfind("Density: ", 0), 0u);
}

TEST(NonFiniteDensity, anEmptyMeshIsReported) {
    auto generator = generatorWithGrid(3, [](int32_t, int32_t, int32_t) { return -1.0f; });
    const std::string printed = captureStdout([&] { generator->generate(); });
    EXPECT_TRUE(generator->indices.empty());
    EXPECT_NE(printed.find("The mesh is empty"), std::string::npos) << printed;

    auto solid = generatorWithGrid(3, [](int32_t i, int32_t, int32_t) { return i == 1 ? 1.0f : -1.0f; });
    EXPECT_EQ(captureStdout([&] { solid->generate(); }).find("The mesh is empty"), std::string::npos);
}
