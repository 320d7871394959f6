// The rebuild driver: when it builds, what it prints, what it leaves alone,
// and how it keeps the planet when a grid or a mesh cannot be allocated.
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MarchingTestSupport.h"
#include "noise/NoiseGenerator.h"

namespace {

bool isDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The count of a rebuild's two lines, "Vertex Count: N" then "Time Taken: S"
// with three decimals; SIZE_MAX when the output is not exactly that.
size_t vertexCountPrinted(const std::string& out) {
    const std::string countPrefix = "Vertex Count: ";
    const std::string timePrefix = "Time Taken: ";
    const size_t countEnd = out.find('\n');
    if (out.rfind(countPrefix, 0) != 0 || countEnd == std::string::npos || out.empty() ||
        out.back() != '\n') {
        return SIZE_MAX;
    }
    const std::string count = out.substr(countPrefix.size(), countEnd - countPrefix.size());
    const std::string timeLine = out.substr(countEnd + 1, out.size() - countEnd - 2);
    const size_t point = timeLine.find('.');
    if (!isDigits(count) || timeLine.rfind(timePrefix, 0) != 0 || point == std::string::npos ||
        !isDigits(timeLine.substr(timePrefix.size(), point - timePrefix.size())) ||
        timeLine.size() - point - 1 != 3 || !isDigits(timeLine.substr(point + 1))) {
        return SIZE_MAX;
    }
    return std::stoul(count);
}

std::unique_ptr<MarchingCubes> smallGenerator(int32_t gridDetail) {
    auto generator = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    generator->gridDetail = gridDetail;
    return generator;
}

// A generator for the tests that cap the address space: its builds run on
// the calling thread alone. Workers start on demand and set up their
// per-thread state when they first take part, so one a build brought in
// after the cap would meet it there (glibc aborts when it cannot record a
// thread's destructors), not where these tests look: in the build's arrays.
std::unique_ptr<MarchingCubes> cappedGenerator(int32_t gridDetail) {
    auto generator = smallGenerator(gridDetail);
    generator->fillWorkers = 1;
    return generator;
}

// Address space in use by this process, from /proc/self/statm.
rlim_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

void limitAddressSpace(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

} // namespace

TEST(MarchingCubesUpdate, defaultConstructionBuildsAtGrid200) {
    std::unique_ptr<MarchingCubes> generator;
    const std::string out = captureStdout([&] { generator = std::make_unique<MarchingCubes>(); });
    EXPECT_EQ(generator->gridDetail, 200);
    EXPECT_EQ(generator->densityGrid.side, 0) << "the build streams planes; no whole grid is reserved";
    EXPECT_EQ(generator->noiseRoughnessBase, 2.0f);
    EXPECT_EQ(generator->mountainFrequency, 0.015f);
    EXPECT_EQ(generator->erosionTest, 1);
    EXPECT_EQ(generator->noiseLayers, 8);
    EXPECT_FALSE(generator->regenerate);
    EXPECT_EQ(vertexCountPrinted(out), generator->vertices.size());
    EXPECT_GT(generator->vertices.size(), 100000u);
    EXPECT_EQ(generator->noiseSettings.noiseType, OpenSimplex2S);
}

TEST(MarchingCubesUpdate, deferredConstructionWaitsForUpdate) {
    auto generator = smallGenerator(20);
    EXPECT_TRUE(generator->regenerate);
    EXPECT_TRUE(generator->vertices.empty());

    MeshChange change = MeshChange::None;
    const std::string out = captureStdout([&] { change = generator->update(); });
    EXPECT_EQ(change, MeshChange::Rebuilt);
    EXPECT_EQ(vertexCountPrinted(out), generator->vertices.size()) << out;
    EXPECT_GT(generator->vertices.size(), 0u);
    EXPECT_FALSE(generator->regenerate);
    EXPECT_EQ(generator->lastGoodGridDetail, 20);

    // nothing to do without an edit: no output, same arrays
    const std::vector<Vertex> before = generator->vertices;
    EXPECT_EQ(captureStdout([&] { generator->update(); }), "");
    EXPECT_TRUE(sameBytes(generator->vertices, before));
}

TEST(MarchingCubesUpdate, togglingCavesTwiceRestoresTheMesh) {
    auto generator = smallGenerator(40);
    captureStdout([&] { generator->update(); });
    const std::vector<Vertex> before = generator->vertices;
    const std::vector<uint32_t> beforeIndices = generator->indices;

    generator->enableCaves = true;
    generator->regenerate = true;
    captureStdout([&] { generator->update(); });
    EXPECT_NE(generator->vertices.size(), before.size());

    generator->enableCaves = false;
    generator->regenerate = true;
    captureStdout([&] { generator->update(); });
    EXPECT_TRUE(sameBytes(generator->vertices, before));
    EXPECT_TRUE(sameBytes(generator->indices, beforeIndices));
}

// The build streams the grid, so Mesh Detail 600 never asks for its 868 MB;
// when even its mesh does not fit in the memory left, the line says so and
// the last good size is rebuilt, giving the previous mesh back. Runs in a
// child whose address space is capped; the exit code names the first failed
// check.
TEST(MarchingCubesUpdate, largestGridBeyondMemoryRebuildsTheLastGoodSize) {
    if (addressSanitizer) {
        GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
    }
    EXPECT_EXIT(
        {
            auto generator = cappedGenerator(20);
            captureStdout([&] { generator->update(); });
            const std::vector<Vertex> before = generator->vertices;
            const std::vector<uint32_t> beforeIndices = generator->indices;

            limitAddressSpace(addressSpaceInUse() + (64u << 20));
            generator->gridDetail = 600;
            generator->regenerate = true;
            const std::string out = captureStdout([&] { generator->update(); });

            int code = 0;
            if (out.rfind(
                    "Not enough memory for the mesh at Mesh Detail 600; rebuilding at Mesh Detail 20.\n",
                    0) != 0) {
                code = 1;
            } else if (generator->gridDetail != 20) {
                code = 2;
            } else if (!sameBytes(generator->vertices, before) ||
                       !sameBytes(generator->indices, beforeIndices)) {
                code = 3;
            } else if (generator->regenerate) {
                code = 4;
            }
            if (code != 0) {
                std::cerr << out;
            }
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

// The mesh arrays do not fit: the line says so and the last
// good grid is rebuilt at once, giving the previous mesh back. A solid block
// carved everywhere outside the core by cave noise of a much higher frequency
// than the grid spacing puts a surface through most cubes, so the mesh needs
// far more memory than is left.
TEST(MarchingCubesUpdate, meshTooLargeRebuildsTheLastGoodGrid) {
    if (addressSanitizer) {
        GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
    }
    // a fresh process, so no memory freed by earlier tests is left to fill
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto generator = cappedGenerator(20);
            generator->noiseScale = -10.0f; // solid to the corners of the grid
            generator->enableCaves = true;
            generator->caveMaskCount = 0;
            generator->caveMaskBaseMultiplier = 200.0f;
            generator->caveMultiplier = 200.0f;
            generator->noiseLayers = 0;
            generator->detailLevel = 0;
            captureStdout([&] { generator->update(); });
            const std::vector<Vertex> before = generator->vertices;

            limitAddressSpace(addressSpaceInUse() + DensityGrid::bytesFor(121) + (32u << 20));
            generator->gridDetail = 120;
            generator->regenerate = true;
            const std::string out = captureStdout([&] { generator->update(); });

            int code = 0;
            if (out.rfind(
                    "Not enough memory for the mesh at Mesh Detail 120; rebuilding at Mesh Detail 20.\n",
                    0) != 0) {
                code = 1;
            } else if (vertexCountPrinted(out.substr(out.find('\n') + 1)) != before.size()) {
                code = 2;
            } else if (generator->gridDetail != 20) {
                code = 3;
            } else if (!sameBytes(generator->vertices, before)) {
                code = 4;
            } else if (generator->regenerate) {
                code = 5;
            }
            if (code != 0) {
                std::cerr << out;
            }
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

// The memory a mesh of gridDetail 600 needs is asked for before the fill,
// which at that size runs for minutes: with room for the grid only, the
// reservation fails at once, and a small grid's reservation still succeeds.
TEST(MarchingCubesUpdate, meshMemoryIsReservedBeforeTheFill) {
    if (addressSanitizer) {
        GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MarchingCubes generator(MarchingCubes::InitialBuild::Deferred);
            generator.gridDetail = 600;
            limitAddressSpace(addressSpaceInUse() + DensityGrid::bytesFor(601) +
                              MarchingCubes::expectedMeshBytes(600) / 2);
            int code = 0;
            if (!generator.densityGrid.resize(601)) {
                code = 1;
            } else if (generator.reserveMeshMemory()) {
                code = 2;
            } else if (generator.gridDetail = 100; !generator.reserveMeshMemory()) {
                code = 3;
            }
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}
