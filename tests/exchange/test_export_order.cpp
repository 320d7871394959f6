// The export without levels orders triangles and vertices before it writes
// positions, normals and colours (to keep its peak memory down); the result
// must be the one of the straightforward chain (clean, colour, order all
// arrays together), array for array, bit for bit: on a marching-cubes mesh
// and on eroded spheres whose merged twins carry values of their own.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/ExportMesh.h"
#include "exchange/MeshCleaning.h"
#include "exchange/MeshLod.h"
#include "exchange/SphereSeamTwins.h"
#include "exchange/SurfaceColour.h"
#include "marching/MarchingCubes.h"
#include "sphere/Planet.h"

namespace {

template <typename T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Clean, colour, order: the export as one chain over whole arrays.
ExportMesh chainedExport(const Planet& planet, bool sphere) {
    const std::vector<uint32_t> twins = sphere ? sphereSeamTwins(planet) : std::vector<uint32_t>{};
    CleanedMesh cleaned = cleanMesh(planet.vertices, planet.indices, twins);
    ExportMesh mesh;
    mesh.positions = cleaned.positions;
    mesh.normals = cleaned.normals;
    mesh.indices = cleaned.indices;
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        mesh.colours.push_back(surfaceColour(planet, mesh.positions[i], mesh.normals[i]));
    }
    optimiseVertexOrder(mesh);
    return mesh;
}

void expectSameExport(const Planet& planet, bool sphere, const char* name) {
    const ExportMesh expected = chainedExport(planet, sphere);
    const ExportMesh mesh = prepareExport(planet, ExportOptions{false, 1});
    EXPECT_TRUE(sameBytes(mesh.positions, expected.positions)) << name;
    EXPECT_TRUE(sameBytes(mesh.normals, expected.normals)) << name;
    EXPECT_TRUE(sameBytes(mesh.colours, expected.colours)) << name;
    EXPECT_TRUE(sameBytes(mesh.indices, expected.indices)) << name;
    EXPECT_TRUE(mesh.coarserLevels.empty()) << name;
}

} // namespace

TEST(ExportOrder, attributesWrittenAfterTheOrderMatchTheChainedExport) {
    MarchingCubes cubes(MarchingCubes::InitialBuild::Deferred);
    cubes.gridDetail = 36;
    cubes.update();
    expectSameExport(cubes, false, "marching cubes");

    for (int32_t batches : {0, 3}) {
        Planet sphere;
        sphere.meshDetail = 40;
        sphere.dropletsPerUpdate = 500;
        sphere.regenerate = false;
        sphere.generate();
        for (int32_t b = 0; b < batches; ++b) {
            sphere.erodeStep();
        }
        expectSameExport(sphere, true, batches == 0 ? "sphere" : "eroded sphere");
    }
}
