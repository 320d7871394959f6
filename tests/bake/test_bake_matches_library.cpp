// A bake must be the mesh the library builds in-process for the same
// parameters: the tool builds through the generators' own buildMesh, and
// these tests hold its files to the app's update path, byte for byte,
// through --raw (the mesh as generated, before the export's cleaning).
#include <nlohmann/json.hpp>

#include "BakeTestSupport.h"
#include "exchange/MeshExport.h"
#include "marching/MarchingCubes.h"

using namespace baketest;

namespace {

// The planet's current mesh as the tool writes it with --raw.
std::string exportedBytes(const Planet& planet, const fs::path& file) {
    std::string error;
    std::vector<WrittenMesh> written;
    EXPECT_TRUE(exportPlanet(file.string(), MeshFormat::Ply, planet, ExportOptions{true, 1}, written, error))
        << error;
    return readText(file);
}

void expectBakeMatches(const Planet& planet, const std::vector<std::string>& args,
                       const ScratchFolder& scratch) {
    const fs::path baked = scratch / "baked.ply";
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--raw", "-o", baked.string(), "--stats-json"});
    const RunResult run = bake(all, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json stats = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_EQ(stats["built"]["vertices"].get<size_t>(), planet.vertices.size());
    EXPECT_EQ(stats["built"]["triangles"].get<size_t>(), planet.indices.size() / 3);
    EXPECT_TRUE(readText(baked) == exportedBytes(planet, scratch / "library.ply"))
        << "bake differs from library";
}

} // namespace

TEST(BakeMatchesLibrary, MarchingCubesBakeIsTheAppsRebuild) {
    ScratchFolder scratch;
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.gridDetail = 50;
    planet.enableCaves = true;
    planet.mountainHeight = 4.0f;
    planet.update();
    ASSERT_GT(planet.vertices.size(), 0u);
    expectBakeMatches(
        planet, {"--set", "gridDetail=50", "--set", "enableCaves=1", "--set", "mountainHeight=4"}, scratch);
}

TEST(BakeMatchesLibrary, SphereBakesWithAndWithoutErosion) {
    ScratchFolder scratch;
    Planet planet;
    planet.meshDetail = 20;
    planet.mountainHeight = 2.0f;
    planet.generate();
    const std::vector<std::string> args = {"--generator",   "sphere", "--set",
                                           "meshDetail=20", "--set",  "mountainHeight=2"};
    expectBakeMatches(planet, args, scratch);
    const std::vector<Vertex> before = planet.vertices;

    for (int batch = 0; batch < 3; ++batch) {
        planet.erodeStep();
    }
    ASSERT_EQ(planet.dropletsDone, 3 * planet.dropletsPerUpdate);
    std::vector<std::string> eroded = args;
    eroded.insert(eroded.end(), {"--erode", "3"});
    expectBakeMatches(planet, eroded, scratch);

    // Erosion moved the surface but kept the grid.
    ASSERT_EQ(planet.vertices.size(), before.size());
    size_t moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        moved += before[i].position != planet.vertices[i].position ? 1 : 0;
    }
    EXPECT_GT(moved, 0u);
}
