// A planet built brick by brick and merged against the same planet built at
// once (the fast build, itself held to the reference build): the same
// vertices and indices, byte for byte, over grids, parameters and brick sizes.
#include <cstring>
#include <functional>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "bricks/BrickFile.h"
#include "bricks/BrickMerge.h"
#include "bricks/BrickPlan.h"
#include "bricks/BrickTask.h"
#include "marching/CubeBox.h"
#include "marching/MarchingCubes.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::ScratchFolder;

template <typename T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// One grid, one brick size and a change of parameters. The edit runs after gridDetail is set and
// before the settings are captured, so the single build and the bricks both see it.
struct SplitCase {
    const char* name;
    int32_t gridDetail;
    int32_t brickCells;
    std::function<void(MarchingCubes&)> edit;
};

// Plans, bakes every brick, merges; returns the plan.
BrickPlan bakeInBricks(const std::string& dir, const PlanetSettings& settings, int32_t brickCells,
                       MarchingCubes& merged) {
    // The order matters: the plan comes first, since the builder's parameters and the list of
    // bricks are both taken from it, and the merge comes last, once each planned brick has its
    // file. Failures are only recorded here, so later steps still run after one.
    BrickPlan plan;
    std::string error;
    EXPECT_TRUE(makeBrickPlan(settings, brickCells, plan, error)) << error;
    MarchingCubes builder(MarchingCubes::InitialBuild::Deferred);
    // The parameters come from the plan, not directly from the settings, so a value the plan fails
    // to carry shows up as a difference from the single build.
    EXPECT_TRUE(applyPlanParameters(plan, builder, error)) << error;
    std::filesystem::create_directories(bricksFolder(dir));
    // Only planned bricks are baked. Those the plan proves empty never get a file, and the merge
    // has to manage without them.
    for (const BrickPlan::Entry& entry : plan.bricks) {
        BrickRecord record;
        EXPECT_TRUE(bakeBrick(dir, plan, builder, entry.brick, record, error)) << error;
    }
    EXPECT_TRUE(applyPlanParameters(plan, merged, error)) << error;
    EXPECT_TRUE(mergeBricks(dir, plan, merged, error)) << error;
    return plan;
}

} // namespace

TEST(BrickMerge, equalsTheSingleBuildByteForByte) {
    const auto none = [](MarchingCubes&) {};
    const SplitCase cases[] = {
        {"defaults, bricks dividing the grid", 60, 20, none},
        {"bricks that do not divide the grid", 60, 17, none},
        {"an odd grid", 53, 16, none},
        {"one brick", 50, 64, none},
        {"narrow bricks", 50, 7, none},
        {"caves", 64, 24, [](MarchingCubes& p) { p.enableCaves = true; }},
        {"mountains", 64, 21,
         [](MarchingCubes& p) {
             p.mountainHeight = 40.0f;
             p.mountainFrequency = 3.0f;
             p.mountainRoughness = 2.0f;
         }},
        {"rough terrain with points that weld across bricks", 71, 9,
         [](MarchingCubes& p) {
             p.noiseScale = 0.2f;
             p.noiseRoughnessBase = 9.0f;
         }},
    };
    // Equal bytes demand the same vertex numbering and triangle order, not just the same surface.
    // The brick sizes vary how the grid is cut: 20 goes into 60 three times, 17 leaves 9 over, and
    // 64 is larger than its grid of 50, which gives one brick.
    for (const SplitCase& c : cases) {
        MarchingCubes single(MarchingCubes::InitialBuild::Deferred);
        single.gridDetail = c.gridDetail;
        c.edit(single);
        ASSERT_EQ(single.buildMeshArrays(), BuildStatus::Built) << c.name;
        // Two empty meshes would compare equal, so the reference has to hold a surface before the
        // comparison means anything.
        ASSERT_FALSE(single.indices.empty()) << c.name;

        ScratchFolder folder;
        MarchingCubes merged(MarchingCubes::InitialBuild::Deferred);
        bakeInBricks(folder.path.string(), captureSettings(single), c.brickCells, merged);
        // The sizes are checked apart from the bytes because sameBytes only answers false; these
        // lines print the two counts.
        EXPECT_EQ(merged.vertices.size(), single.vertices.size()) << c.name;
        EXPECT_EQ(merged.indices.size(), single.indices.size()) << c.name;
        EXPECT_TRUE(sameBytes(merged.indices, single.indices)) << c.name << ": indices differ";
        EXPECT_TRUE(sameBytes(merged.vertices, single.vertices)) << c.name << ": vertices differ";
    }
}

// Bricks proven empty hold no triangle when built anyway, planned bricks may
// hold none (the noise keeps the surface away), and the plan covers the lattice.
TEST(BrickMerge, emptyBricksAreProvenAndBricksWithNoSurfaceMergeToNothing) {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.gridDetail = 48;
    BrickPlan plan;
    std::string error;
    ASSERT_TRUE(makeBrickPlan(captureSettings(planet), 8, plan, error)) << error;
    EXPECT_GT(plan.emptyCount, 0);
    // Each brick of the lattice is either planned or counted as empty, so the two numbers must add
    // up to the whole.
    EXPECT_EQ(static_cast<int64_t>(plan.bricks.size()) + plan.emptyCount, plan.lattice().brickCount());
    const BrickLattice lattice = plan.lattice();
    int64_t checked = 0;
    // A run is x, y, first z and last z, with the last one included: 2, 3, 0, 4 would stand for
    // the five bricks at x 2, y 3 and z 0 to 4.
    for (const auto& run : plan.emptyRuns) {
        for (int32_t z = run[2]; z <= run[3]; ++z) {
            BoxMesh mesh;
            // Builds the brick from the planet itself, so the planet must keep the parameters the
            // plan was made from.
            ASSERT_EQ(buildCubeBox(planet, lattice.box(BrickCoords{run[0], run[1], z}), mesh),
                      BuildStatus::Built);
            EXPECT_TRUE(mesh.indices.empty()) << brickName(BrickCoords{run[0], run[1], z});
            ++checked;
        }
    }
    // The runs must describe as many bricks as emptyCount claims, or the sum checked above would
    // rest on a wrong number.
    EXPECT_EQ(checked, plan.emptyCount);
    // The proof of emptiness only goes one way: a brick it cannot rule out stays in the plan, even
    // if building it yields no triangle.
    int32_t plannedButEmpty = 0;
    for (const BrickPlan::Entry& entry : plan.bricks) {
        BoxMesh mesh;
        ASSERT_EQ(buildCubeBox(planet, lattice.box(entry.brick), mesh), BuildStatus::Built);
        plannedButEmpty += mesh.indices.empty() ? 1 : 0;
    }
    EXPECT_GT(plannedButEmpty, 0) << "the table needs a planned brick with no surface";
}

TEST(BrickMerge, namesAMissingOrDamagedBrickAndRefusesOneOfOtherParameters) {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.gridDetail = 50;
    ScratchFolder folder;
    const std::string dir = folder.path.string();
    MarchingCubes merged(MarchingCubes::InitialBuild::Deferred);
    const BrickPlan plan = bakeInBricks(dir, captureSettings(planet), 16, merged);
    const BrickCoords victim = plan.bricks[plan.bricks.size() / 2].brick;
    const std::string path = brickFilePath(dir, victim);
    std::string error;

    std::string bytes = testsupport::readText(path);
    // Flips one bit in the middle and leaves the length alone, so a check of the file's size would
    // not notice; the contents have to be verified.
    bytes[bytes.size() / 2] ^= 1;
    testsupport::writeText(path, bytes);
    // A damaged file counts as work still to do, the same as if the brick had not been baked,
    // while the merge refuses and names both the brick and its path.
    EXPECT_EQ(brickState(dir, plan, victim), BrickState::ToDo);
    EXPECT_FALSE(mergeBricks(dir, plan, merged, error));
    EXPECT_NE(error.find("brick " + brickName(victim) + ": " + path + ": damaged"), std::string::npos)
        << error;

    std::filesystem::remove(path);
    EXPECT_FALSE(mergeBricks(dir, plan, merged, error));
    EXPECT_NE(error.find("brick " + brickName(victim) + " is missing"), std::string::npos) << error;

    // the same brick built for other parameters
    MarchingCubes other(MarchingCubes::InitialBuild::Deferred);
    other.gridDetail = 50;
    other.noiseScale = 0.15f;
    BrickPlan otherPlan;
    // Grid and brick size match the first plan, so the victim's coordinates mean the same place in
    // both; only noiseScale differs.
    ASSERT_TRUE(makeBrickPlan(captureSettings(other), 16, otherPlan, error));
    BrickRecord record;
    ASSERT_TRUE(bakeBrick(dir, otherPlan, other, victim, record, error)) << error;
    EXPECT_EQ(brickState(dir, plan, victim), BrickState::Foreign);
    EXPECT_FALSE(mergeBricks(dir, plan, merged, error));
    EXPECT_NE(error.find("other parameters"), std::string::npos) << error;
}

TEST(BrickShare, everyBrickGoesToExactlyOneTaskAndTheLoadsAreBalanced) {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.gridDetail = 300;
    BrickPlan plan;
    std::string error;
    ASSERT_TRUE(makeBrickPlan(captureSettings(planet), 32, plan, error));
    for (int32_t count : {1, 3, 8}) {
        // One counter per planned brick, at the same index as in plan.bricks. It must end at
        // exactly 1, which catches a brick left out as well as one handed out twice.
        std::vector<int32_t> seen(plan.bricks.size(), 0);
        double heaviest = 0.0;
        // Starts above any real load, so the first task replaces it.
        double lightest = 1e300;
        for (int32_t task = 0; task < count; ++task) {
            double load = 0.0;
            for (const BrickCoords& brick : taskShare(plan, task, count)) {
                for (size_t b = 0; b < plan.bricks.size(); ++b) {
                    if (plan.bricks[b].brick == brick) {
                        ++seen[b];
                        load += plan.bricks[b].cost;
                    }
                }
            }
            heaviest = std::max(heaviest, load);
            lightest = std::min(lightest, load);
        }
        for (int32_t times : seen) {
            EXPECT_EQ(times, 1) << count << " tasks";
        }
        // Giving the next brick to the lightest task bounds the gap by one brick. With loads 10
        // and 9, a brick of cost 5 makes them 10 and 14: the gap is 4, under the brick's 5. For a
        // single task the gap is 0.
        double largestBrick = 0.0;
        for (const BrickPlan::Entry& entry : plan.bricks) {
            largestBrick = std::max(largestBrick, entry.cost);
        }
        // greedy by weight: no task ends more than one brick behind another
        EXPECT_LE(heaviest - lightest, largestBrick) << count << " tasks";
    }
}

TEST(BrickFile, readBrickMeshGivesTheBricksVerticesIndicesAndCoordinates) {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.gridDetail = 50;
    ScratchFolder folder;
    MarchingCubes merged(MarchingCubes::InitialBuild::Deferred);
    const BrickPlan plan = bakeInBricks(folder.path.string(), captureSettings(planet), 16, merged);
    const BrickCoords brick = plan.bricks.front().brick;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    // Starts at coordinates no brick has, so the comparison below passes only if the reader filled
    // them in.
    BrickCoords read{-1, -1, -1};
    std::string error;
    ASSERT_TRUE(readBrickMesh(brickFilePath(folder.path.string(), brick), vertices, indices, read, error))
        << error;
    EXPECT_EQ(read, brick);
    // The same box built in memory is the reference. Positions and indices must match it exactly,
    // while the normals are only checked for unit length.
    BoxMesh direct;
    ASSERT_EQ(buildCubeBox(planet, plan.lattice().box(brick), direct), BuildStatus::Built);
    EXPECT_EQ(indices, direct.indices);
    ASSERT_EQ(vertices.size(), direct.positions.size());
    for (size_t v = 0; v < vertices.size(); ++v) {
        EXPECT_EQ(std::memcmp(&vertices[v].position, &direct.positions[v], sizeof(glm::vec3)), 0);
        EXPECT_NEAR(glm::length(vertices[v].normal), 1.0f, 1e-5f);
    }
    // With 16-cell bricks on a grid of 50, x 99 lies far outside the lattice, so no file can exist
    // for it.
    EXPECT_FALSE(readBrickMesh(brickFilePath(folder.path.string(), BrickCoords{99, 0, 0}), vertices, indices,
                               read, error));
    EXPECT_NE(error.find("no such brick file"), std::string::npos) << error;
}
