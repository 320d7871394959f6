// Values that are not finite numbers never reach a file: every writer refuses
// a mesh holding one, at once and writing nothing; the level-of-detail
// measure answers promptly for such a mesh and for one far-flung vertex; and
// the CPU colouring stays finite for every admitted shore pair.
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "exchange/ExportMesh.h"
#include "exchange/Heightmap.h"
#include "exchange/MeshExport.h"
#include "exchange/SurfaceColour.h"
#include "exchange/SurfaceDeviation.h"
#include "marching/MarchingCubes.h"
#include "sphere/Planet.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

void generateSmallSphere(Planet& planet) {
    planet.meshDetail = 8;
    testing::internal::CaptureStdout();
    planet.generate();
    testing::internal::GetCapturedStdout();
}

bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

TEST(FiniteExports, EveryWriterRefusesAVertexThatIsNotAFiniteNumber) {
    struct Poison {
        const char* what;
        std::function<void(Vertex&)> apply;
        const char* named; // in the message
    };
    const std::vector<Poison> poisons = {
        {"NaN position", [](Vertex& v) { v.position = glm::vec3(NAN); }, "position (nan, nan, nan)"},
        {"infinite position", [](Vertex& v) { v.position.y = INFINITY; }, "position"},
        {"NaN normal", [](Vertex& v) { v.normal = glm::vec3(0.0f, NAN, 0.0f); }, "normal"},
    };
    struct Output {
        const char* name;
        MeshFormat format;
        ExportOptions options;
    };
    const std::vector<Output> outputs = {
        {"raw.obj", MeshFormat::Obj, {true, 1}},  {"clean.obj", MeshFormat::Obj, {false, 1}},
        {"raw.ply", MeshFormat::Ply, {true, 1}},  {"clean.ply", MeshFormat::Ply, {false, 1}},
        {"raw.glb", MeshFormat::Glb, {true, 1}},  {"clean.glb", MeshFormat::Glb, {false, 1}},
        {"lod.glb", MeshFormat::Glb, {false, 8}},
    };
    testsupport::ScratchFolder scratch;
    for (const Poison& poison : poisons) {
        SCOPED_TRACE(poison.what);
        Planet planet;
        generateSmallSphere(planet);
        poison.apply(planet.vertices[100]);
        for (const Output& output : outputs) {
            SCOPED_TRACE(output.name);
            const fs::path file = scratch.path / output.name;
            std::string error;
            std::vector<WrittenMesh> written;
            EXPECT_FALSE(exportPlanet(file.string(), output.format, planet, output.options, written, error));
            EXPECT_TRUE(written.empty());
            EXPECT_NE(error.find("vertex 100 has the " + std::string(poison.named)), std::string::npos)
                << error;
            EXPECT_NE(error.find("not a finite number"), std::string::npos) << error;
            EXPECT_FALSE(fs::exists(file));
        }
        std::vector<std::string> written;
        std::string error;
        EXPECT_FALSE(writeHeightmap((scratch.path / "h.png").string(), planet, written, error));
        EXPECT_NE(error.find("not a finite number"), std::string::npos) << error;
        EXPECT_TRUE(fs::is_empty(scratch.path));
    }

    // The writer's own check also covers colours, which only the view has.
    Planet planet;
    generateSmallSphere(planet);
    ExportMesh mesh = prepareExport(planet, ExportOptions{true, 1});
    mesh.colours[3].z = NAN;
    std::string error;
    EXPECT_FALSE(exportMesh((scratch.path / "c.ply").string(), MeshFormat::Ply, meshView(mesh), error));
    EXPECT_NE(error.find("vertex 3 has the colour"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(scratch.path));
}

// A NaN or a vertex far out made the measure bin a triangle into every cell
// of its bounding box (or loop from a NaN converted to an integer): with the
// cell no wider than the mean triangle, one triangle reaching 1e30 out of a
// fine grid spans billions of cells.
TEST(SurfaceDeviation, NonFiniteAndFarFlungVerticesAnswerPromptly) {
    struct Case {
        const char* what;
        glm::vec3 far;
        bool within; // every full vertex within 0.1 of the simplified grid
    };
    const std::vector<Case> cases = {
        {"NaN", glm::vec3(NAN, 0.0f, 0.0f), false},
        {"infinity", glm::vec3(0.0f, INFINITY, 0.0f), false},
        {"far out", glm::vec3(3e30f, -2e30f, 1e30f), false},
        {"near the grid", glm::vec3(0.5f, 0.5f, 0.05f), true},
    };
    // A 40 x 40 grid over the unit square, then the extra vertex.
    const uint32_t side = 41;
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> grid;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            positions.emplace_back(x / 40.0f, y / 40.0f, 0.0f);
            if (x + 1 < side && y + 1 < side) {
                const uint32_t a = y * side + x;
                grid.insert(grid.end(), {a, a + 1, a + side + 1, a, a + side + 1, a + side});
            }
        }
    }
    const uint32_t extra = static_cast<uint32_t>(positions.size());
    positions.emplace_back();
    std::vector<uint32_t> full = grid;
    full.insert(full.end(), {0, 1, extra});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        positions[extra] = c.far;
        EXPECT_EQ(verticesWithin(positions, full, grid, 0.1f), c.within);
        // The extra vertex on the simplified list itself: only the grid's
        // own vertices are measured, and they lie on it.
        EXPECT_EQ(verticesWithin(positions, grid, full, 0.1f), std::isfinite(c.far.x + c.far.y));
    }
}

TEST(SurfaceColour, FiniteForEveryAdmittedShorePair) {
    const float big = FLT_MAX;
    const std::vector<std::pair<float, float>> shores = {
        {-3e38f, 3e38f}, {3e38f, -3e38f}, {-big, big}, {big, -big}, {big, big}, {0.0f, big}, {1.0f, 0.0f},
    };
    MarchingCubes marching(MarchingCubes::InitialBuild::Deferred);
    Planet sphere;
    for (Planet* planet : {static_cast<Planet*>(&marching), &sphere}) {
        for (const auto& [height, blend] : shores) {
            SCOPED_TRACE(std::to_string(height) + " " + std::to_string(blend));
            planet->shoreHeight = height;
            planet->shoreBlend = blend;
            for (float radius : {0.0f, 0.5f, 1.0f, 1.2f, 50.0f, 3e38f}) {
                for (const glm::vec3& normal : {glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)}) {
                    const glm::vec3 colour = surfaceColour(*planet, glm::vec3(0.0f, radius, 0.0f), normal);
                    ASSERT_TRUE(finite(colour)) << radius;
                }
            }
        }
    }
    // A vertex at the centre of a planet of radius 0: height 0 / 0.
    marching.planetRadius = 0.0f;
    EXPECT_TRUE(finite(surfaceColour(marching, glm::vec3(0.0f), glm::vec3(0, 1, 0))));

    // The smoothstep itself, with an edge that overflowed.
    EXPECT_EQ(shaderSmoothstep(-INFINITY, 1.0f, 2.0f), 1.0f);
    EXPECT_EQ(shaderSmoothstep(-INFINITY, 1.0f, 0.5f), 1.0f);
    EXPECT_EQ(shaderSmoothstep(0.0f, 1.0f, NAN), 0.0f);
    EXPECT_EQ(shaderSmoothstep(0.0f, INFINITY, 5.0f), 0.0f);
}
