// Levels of detail: fewer triangles per level, every level within its error
// bound of the full mesh, closed like the full mesh, and a vertex order that
// keeps every level's triangles.
#include <array>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include "exchange/ExportMesh.h"
#include "exchange/MeshCleaning.h"
#include "exchange/MeshExport.h"
#include "exchange/MeshLod.h"
#include "marching/MarchingCubes.h"
#include "sphere/Planet.h"
#include "support/SurfaceCheck.h"
#include "support/SurfaceDistance.h"

namespace {

// Largest distance from a vertex of one triangle list to the surface of the
// other, both ways (a Hausdorff distance sampled at the vertices).
float vertexHausdorff(const ExportMesh& mesh, std::span<const uint32_t> a, std::span<const uint32_t> b,
                      float bound) {
    float worst = 0.0f;
    const surfacedistance::SurfaceDistance toA(mesh.positions, a, 2.0f * bound);
    const surfacedistance::SurfaceDistance toB(mesh.positions, b, 2.0f * bound);
    for (uint32_t i : a) {
        worst = std::max(worst, toB.distance(mesh.positions[i]));
    }
    for (uint32_t i : b) {
        worst = std::max(worst, toA.distance(mesh.positions[i]));
    }
    return worst;
}

} // namespace

TEST(MeshLod, ErrorShareDoublesWithEachLevel) {
    EXPECT_FLOAT_EQ(lodErrorShare(2), 2.0f * lodErrorShare(1));
    EXPECT_FLOAT_EQ(lodErrorShare(4), 8.0f * lodErrorShare(1));
}

TEST(MeshLod, LevelsShrinkAndStayWithinTheirBoundOfTheFullMesh) {
    MarchingCubes marching(MarchingCubes::InitialBuild::Deferred);
    marching.gridDetail = 60;
    marching.update();
    Planet sphere;
    sphere.meshDetail = 64;
    sphere.mountainHeight = 2.0f;
    sphere.generate();
    for (sphere.dropletsPerUpdate = 500; sphere.dropletsDone < 5000;) {
        sphere.erodeStep();
    }
    for (const Planet* planet :
         {static_cast<const Planet*>(&marching), static_cast<const Planet*>(&sphere)}) {
        const ExportMesh mesh = prepareExport(*planet, ExportOptions{false, 4});
        ASSERT_EQ(mesh.coarserLevels.size(), 3u);
        size_t previous = mesh.indices.size();
        for (size_t level = 0; level < mesh.coarserLevels.size(); ++level) {
            const LodLevel& lod = mesh.coarserLevels[level];
            SCOPED_TRACE("level " + std::to_string(level + 1));
            EXPECT_LT(lod.indices.size(), previous);
            previous = lod.indices.size();
            EXPECT_FLOAT_EQ(lod.errorBound, lodErrorShare(static_cast<int32_t>(level) + 1) * mesh.radius);
            EXPECT_LE(vertexHausdorff(mesh, mesh.indices, lod.indices, lod.errorBound), lod.errorBound);
            const surfacecheck::SurfaceCheck check = surfacecheck::checkSurface(lod.indices);
            EXPECT_EQ(check.badEdges, 0u);
            EXPECT_EQ(check.eulerCharacteristic, 2);
        }
    }
}

// Caves leave pockets and sliver triangles that edge collapse takes far out
// of bound at any error limit (a pocket can vanish); the levels keep those
// triangles as they are instead of giving up.
TEST(MeshLod, APlanetWithCavesGetsEveryLevelWithinItsBound) {
    MarchingCubes marching(MarchingCubes::InitialBuild::Deferred);
    marching.gridDetail = 120;
    marching.enableCaves = true;
    marching.update();
    const ExportMesh mesh = prepareExport(marching, ExportOptions{false, 3});
    EXPECT_EQ(surfacecheck::checkSurface(mesh.indices).badEdges, 0u);
    ASSERT_EQ(mesh.coarserLevels.size(), 2u);
    size_t previous = mesh.indices.size();
    for (const LodLevel& lod : mesh.coarserLevels) {
        EXPECT_LT(lod.indices.size(), previous * 3 / 4);
        previous = lod.indices.size();
        EXPECT_LE(vertexHausdorff(mesh, mesh.indices, lod.indices, lod.errorBound), lod.errorBound);
        EXPECT_EQ(surfacecheck::checkSurface(lod.indices).badEdges, 0u);
    }
}

// The line an export adds when its list of levels ended early.
TEST(MeshLod, FewerLevelsThanAskedAreSaid) {
    const struct {
        ExportOptions options;
        size_t written;
        std::string text;
    } cases[] = {
        {{false, 4}, 4, ""},
        {{false, 1}, 1, ""},
        {{false, 4},
         2,
         "wrote 2 of 4 levels of detail (the full mesh included): level 2 cannot shrink "
         "within its error bound"},
        {{false, 12}, 8, ""}, // asked as the export clamps it
        {{false, 12},
         7,
         "wrote 7 of 8 levels of detail (the full mesh included): level 7 cannot shrink "
         "within its error bound"},
        {{true, 4}, 1, ""}, // a raw mesh has no levels
    };
    for (const auto& c : cases) {
        EXPECT_EQ(missingLevelsText(c.options, c.written), c.text)
            << c.options.levels << " asked, " << c.written << " written";
    }
}

TEST(MeshLod, VertexOrderKeepsEveryTriangleAndImprovesCacheUse) {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.gridDetail = 40;
    planet.update();
    const CleanedMesh cleaned = cleanMesh(planet.vertices, planet.indices, {});
    const ExportMesh mesh = prepareExport(planet, ExportOptions{false, 1});

    // The same triangles, compared by their corner positions with the lowest corner first.
    const auto triangleSet = [](std::span<const glm::vec3> positions, std::span<const uint32_t> indices) {
        std::vector<std::array<float, 9>> triangles;
        for (size_t t = 0; t < indices.size(); t += 3) {
            int lead = 0;
            for (int c = 1; c < 3; ++c) {
                const glm::vec3 &p = positions[indices[t + c]], &q = positions[indices[t + lead]];
                lead = std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z) ? c : lead;
            }
            std::array<float, 9> corners;
            for (int c = 0; c < 3; ++c) {
                const glm::vec3& p = positions[indices[t + (lead + c) % 3]];
                corners[3 * c] = p.x, corners[3 * c + 1] = p.y, corners[3 * c + 2] = p.z;
            }
            triangles.push_back(corners);
        }
        std::sort(triangles.begin(), triangles.end());
        return triangles;
    };
    EXPECT_TRUE(triangleSet(mesh.positions, mesh.indices) == triangleSet(cleaned.positions, cleaned.indices));

    // Average transformed vertices per triangle for a 16-entry cache: lower is better.
    const float before = meshopt_analyzeVertexCache(cleaned.indices.data(), cleaned.indices.size(),
                                                    cleaned.positions.size(), 16, 0, 0)
                             .acmr;
    const float after =
        meshopt_analyzeVertexCache(mesh.indices.data(), mesh.indices.size(), mesh.positions.size(), 16, 0, 0)
            .acmr;
    EXPECT_LT(after, 0.9f * before) << before << " -> " << after;
    // Vertices come in the order the triangles first use them.
    uint32_t next = 0;
    for (uint32_t i : mesh.indices) {
        ASSERT_LE(i, next);
        next = std::max(next, i + 1);
    }
}
