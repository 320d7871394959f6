// Export cleaning: hand-made meshes with the faults written beside them, then
// both generators, with and without erosion or caves, come out closed.
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "exchange/MeshCleaning.h"
#include "exchange/SphereSeamTwins.h"
#include "marching/MarchingCubes.h"
#include "sphere/Planet.h"
#include "support/SurfaceCheck.h"

using surfacecheck::checkSurface;

namespace {

std::vector<Vertex> verticesAt(const std::vector<glm::vec3>& positions) {
    std::vector<Vertex> vertices(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        vertices[i] = Vertex{};
        vertices[i].position = positions[i];
        vertices[i].normal = glm::normalize(positions[i]);
    }
    return vertices;
}

// A tetrahedron around the origin, wound outward.
const std::vector<glm::vec3> tetrahedron = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
const std::vector<uint32_t> tetrahedronFaces = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};

} // namespace

TEST(MeshCleaning, DropsRepeatedIndexAndCancellingPairsAndUnusedVertices) {
    std::vector<glm::vec3> positions = tetrahedron;
    positions.push_back({5, 5, 5}); // vertex 4: only the dropped triangles use it
    const std::vector<Vertex> vertices = verticesAt(positions);
    std::vector<uint32_t> faces = tetrahedronFaces;
    faces.insert(faces.end(), {
                                  2, 2, 4, // repeated index
                                  0, 4, 1, // cancelling pair ...
                                  4, 0, 1, // ... same vertices, opposite winding (rotated)
                              });
    ASSERT_GT(checkSurface(faces).badEdges, 0u);

    const CleanedMesh mesh = cleanMesh(vertices, faces, {});
    EXPECT_EQ(mesh.indices, tetrahedronFaces);
    EXPECT_EQ(mesh.positions, tetrahedron);
    EXPECT_EQ(mesh.sourceVertex, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(checkSurface(mesh.indices).badEdges, 0u);
    EXPECT_EQ(checkSurface(mesh.indices).eulerCharacteristic, 2);
}

TEST(MeshCleaning, SameWindingDuplicatesAreKeptForTheCheckToSee) {
    const std::vector<Vertex> vertices = verticesAt(tetrahedron);
    std::vector<uint32_t> faces = tetrahedronFaces;
    faces.insert(faces.end(), {1, 2, 0}); // a second copy of triangle 0, same winding
    const CleanedMesh mesh = cleanMesh(vertices, faces, {});
    EXPECT_EQ(mesh.indices.size(), faces.size());
    EXPECT_GT(checkSurface(mesh.indices).badEdges, 0u);
}

TEST(MeshCleaning, TwinsMergeToTheirMeanWithANormalOverTheMergedFan) {
    // Vertex 4 is a displaced copy of vertex 3 (as erosion leaves a sphere's
    // border copies), used by one face; a seam triangle joins the copies.
    std::vector<glm::vec3> positions = tetrahedron;
    positions.push_back({-1.0f, -1.0f, 1.2f});
    const std::vector<Vertex> vertices = verticesAt(positions);
    const std::vector<uint32_t> faces = {0, 1, 2, 0, 4, 1, 0, 2, 3, 1, 3, 2, 3, 0, 4};
    const std::vector<uint32_t> twins = {0, 1, 2, 3, 3};

    const CleanedMesh mesh = cleanMesh(vertices, faces, twins);
    EXPECT_EQ(mesh.indices, tetrahedronFaces);
    ASSERT_EQ(mesh.positions.size(), 4u);
    EXPECT_EQ(mesh.positions[3], glm::vec3(-1.0f, -1.0f, 1.1f));
    // The merged vertex's normal is the area-weighted normal of its three faces.
    glm::vec3 expected(0.0f);
    for (size_t t = 0; t < tetrahedronFaces.size(); t += 3) {
        const uint32_t* f = &mesh.indices[t];
        if (f[0] == 3 || f[1] == 3 || f[2] == 3) {
            const glm::vec3 &p0 = mesh.positions[f[0]], &p1 = mesh.positions[f[1]],
                            &p2 = mesh.positions[f[2]];
            expected += glm::cross(p2 - p1, p0 - p1);
        }
    }
    EXPECT_LT(glm::length(mesh.normals[3] - glm::normalize(expected)), 1e-6f);
    EXPECT_EQ(mesh.normals[0], vertices[0].normal); // an unmerged vertex keeps the generator's normal
}

TEST(MeshCleaning, CubeSphereOfTwoPerEdgeBecomesACube) {
    Planet planet;
    planet.meshDetail = 2;
    planet.generate();
    ASSERT_EQ(planet.vertices.size(), 24u);
    const std::vector<uint32_t> twins = sphereSeamTwins(planet);
    const CleanedMesh mesh = cleanMesh(planet.vertices, planet.indices, twins);
    EXPECT_EQ(mesh.positions.size(), 8u); // each corner once, not three times
    EXPECT_EQ(mesh.indices.size(), 36u);  // two triangles per face, every seam triangle gone
    EXPECT_EQ(checkSurface(mesh.indices).badEdges, 0u);
    EXPECT_EQ(checkSurface(mesh.indices).eulerCharacteristic, 2);
}

TEST(MeshCleaning, BothGeneratorsExportClosedSurfaces) {
    struct Case {
        const char* name;
        int erosionBatches; // sphere only
        bool caves;         // marching cubes only
        bool sphere;
    };
    const Case cases[] = {
        {"sphere", 0, false, true},
        {"eroded sphere", 20, false, true},
        {"marching cubes", 0, false, false},
        {"marching cubes with caves", 0, true, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Planet> planet;
        if (c.sphere) {
            planet = std::make_unique<Planet>();
            planet->meshDetail = 24;
            planet->mountainHeight = 2.0f;
            planet->dropletsPerUpdate = 500;
            planet->generate();
            for (int b = 0; b < c.erosionBatches; ++b) {
                planet->erodeStep();
            }
        } else {
            auto marching = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
            marching->gridDetail = 60; // this grid has samples exactly on the surface
            marching->enableCaves = c.caves;
            marching->update();
            planet = std::move(marching);
        }
        const std::vector<uint32_t> twins = c.sphere ? sphereSeamTwins(*planet) : std::vector<uint32_t>{};
        const CleanedMesh mesh = cleanMesh(planet->vertices, planet->indices, twins);
        const surfacecheck::SurfaceCheck check = checkSurface(mesh.indices);
        EXPECT_GT(mesh.indices.size(), 1000u) << c.name;
        EXPECT_EQ(check.badEdges, 0u) << c.name;
        if (!c.caves) {
            EXPECT_EQ(check.eulerCharacteristic, 2) << c.name;
        }
        // The faults are in the generator's own mesh (the one the window draws), not made by the export.
        if (!c.caves) {
            EXPECT_GT(checkSurface(planet->indices).badEdges, 0u) << c.name;
        }
    }
}
