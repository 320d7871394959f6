// A mesh far denser than a smooth planet (noise at a huge offset and a high
// roughness) stops its build once it outgrows the vertices it was granted,
// within a slab, and leaves no partial arrays; the next build with room for
// it completes.
#include <fstream>
#include <string>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "MarchingTestSupport.h"
#include "marching/MeshBudget.h"

namespace {

void makeDense(MarchingCubes& generator) {
    generator.gridDetail = 60;
    generator.noiseRoughnessBase = 245.58f;
    generator.noiseOffset = glm::vec3(-1e10f, 7807609840.0f, 1908730116.0f);
}

} // namespace

TEST(VertexBudget, ADenseMeshStopsWithinASlabOfItsBudget) {
    MarchingCubes generator(MarchingCubes::InitialBuild::Deferred);
    makeDense(generator);
    // the budget a smooth planet of this grid is reserved for
    const size_t budget = MarchingCubes::reservedVertexCount(generator.gridDetail);
    generator.vertexBudget = budget;
    ASSERT_EQ(generator.buildMeshArrays(), BuildStatus::OverBudget);
    EXPECT_EQ(generator.grantedVertices, budget);
    EXPECT_GT(generator.overBudgetVertices, budget);
    // one slab of 61 x 61 grid points makes at most three edge points each
    EXPECT_LE(generator.overBudgetVertices, budget + 3u * 61u * 61u);
    EXPECT_TRUE(generator.vertices.empty());

    generator.vertexBudget = 0; // as many as the free memory holds
    ASSERT_EQ(generator.buildMeshArrays(), BuildStatus::Built);
    EXPECT_GT(generator.vertices.size(), budget) << "the planet should be denser than a smooth one";
    EXPECT_EQ(generator.overBudgetVertices, 0u);
    EXPECT_GE(generator.grantedVertices, generator.vertices.size());
}

// Under an address-space limit the budget is what the limit leaves, not
// what the machine has.
TEST(VertexBudget, AnAddressSpaceLimitBoundsTheBudget) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    std::ifstream status("/proc/self/status");
    size_t inUse = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) {
            inUse = std::stoull(line.substr(7)) * 1024;
        }
    }
    ASSERT_GT(inUse, 0u);
    const size_t room = size_t{64} << 20;
    if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < inUse + room) {
        GTEST_SKIP() << "already limited below the test's limit";
    }
    rlimit limited = saved;
    limited.rlim_cur = inUse + room;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    const size_t affordable = meshBudget::affordableVertexCount();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_GT(affordable, 0u);
    EXPECT_LE(affordable, room / meshBudget::bytesPerBuiltVertex());
    EXPECT_GT(meshBudget::affordableVertexCount(), affordable);
}
