// The brick commands run as a user runs them: plan, bricks in several tasks,
// merge, against the single bake's files byte for byte; and their refusals.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BakeTestSupport.h"
#include "support/MeshFileContents.h"
#include "support/SurfaceCheck.h"

using namespace baketest;

namespace {

// Drives the bake tool through whole brick workflows and judges it by exit codes, messages and
// files. planAndBake prepares a folder with a plan and its bricks; the tests then merge it, tile
// it or spoil it. The order of commands matters: the plan comes before its bricks, and the bricks
// before a merge or a tileset. Each test owns its ScratchFolder, so no files pass between tests.
// In these checks exit code 2 goes with other parameters, foreign bricks and bad task numbers, and
// 1 with a merge that lacks a brick.
const std::vector<std::string> caves = {"--set", "gridDetail=90", "--set", "enableCaves=1"};

// Takes args by value, so the caller's list stays as it was and calls can nest, as in with(with(a,
// caves), rawFlag).
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Plans DIR with the parameters and bakes its bricks in `tasks` tasks.
void planAndBake(const ScratchFolder& scratch, const std::string& dir,
                 const std::vector<std::string>& parameters, int tasks) {
    // ASSERT_EQ returns from the enclosing function, so this helper has to be void; a failure here
    // ends the helper, not the calling test.
    const RunResult plan = bake(with({"plan", dir, "--brick-cells", "32"}, parameters), scratch);
    ASSERT_EQ(plan.exitCode, 0) << plan.err;
    // Tasks count from 0: with 3 tasks the calls pass 0/3, 1/3 and 2/3.
    for (int task = 0; task < tasks; ++task) {
        const RunResult brick =
            bake({"brick", dir, "--task", std::to_string(task) + "/" + std::to_string(tasks)}, scratch);
        ASSERT_EQ(brick.exitCode, 0) << brick.err;
    }
}

} // namespace

TEST(BakeBricks, mergedFilesAreTheSingleBakesByteForByte) {
    ScratchFolder scratch;
    const std::string dir = (scratch / "planet").string();
    planAndBake(scratch, dir, caves, 3);
    for (const auto& [name, raw] :
         {std::pair<std::string, bool>{"planet.glb", false}, {"planet.obj", false}, {"planet.ply", true}}) {
        std::vector<std::string> rawFlag =
            raw ? std::vector<std::string>{"--raw"} : std::vector<std::string>{};
        const RunResult merged =
            bake(with({"merge", dir, "-o", (scratch / ("merged-" + name)).string()}, rawFlag), scratch);
        ASSERT_EQ(merged.exitCode, 0) << merged.err;
        const RunResult single = bake(
            with(with({"--quiet", "-o", (scratch / ("single-" + name)).string()}, caves), rawFlag), scratch);
        ASSERT_EQ(single.exitCode, 0) << single.err;
        // Compared inside EXPECT_TRUE so that a mismatch prints the name and not two whole mesh
        // files.
        EXPECT_TRUE(readText(scratch / ("merged-" + name)) == readText(scratch / ("single-" + name))) << name;
    }
    // the cleaned export is a closed manifold
    const RunResult cleaned = bake({"merge", dir, "-o", (scratch / "cleaned.ply").string()}, scratch);
    ASSERT_EQ(cleaned.exitCode, 0) << cleaned.err;
    EXPECT_EQ(
        surfacecheck::checkSurface(testsupport::readPlyContents(scratch / "cleaned.ply").indices).badEdges,
        0u);
}

TEST(BakeBricks, refusesOtherParametersATaskOutOfRangeAndAMissingBrick) {
    ScratchFolder scratch;
    const std::string dir = (scratch / "planet").string();
    planAndBake(scratch, dir, {"--set", "gridDetail=64"}, 2);

    // Only gridDetail differs from the stored plan, 65 against 64; the brick size is the same.
    const RunResult replan = bake({"plan", dir, "--set", "gridDetail=65", "--brick-cells", "32"}, scratch);
    EXPECT_EQ(replan.exitCode, 2);
    EXPECT_NE(replan.err.find("holds the plan of other parameters"), std::string::npos) << replan.err;

    // bricks of another plan copied into this folder
    const std::string other = (scratch / "other").string();
    planAndBake(scratch, other, {"--set", "gridDetail=64", "--set", "noiseScale=0.15"}, 1);
    // The folder already holds bricks of its own, so without overwrite_existing the copy would
    // fail at the first file name present in both.
    fs::copy(fs::path(other) / "bricks", fs::path(dir) / "bricks",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const RunResult foreign = bake({"brick", dir, "--task", "0/1"}, scratch);
    EXPECT_EQ(foreign.exitCode, 2);
    EXPECT_NE(foreign.err.find("of other parameters than its plan"), std::string::npos) << foreign.err;

    const std::string fresh = (scratch / "fresh").string();
    ASSERT_EQ(bake({"plan", fresh, "--set", "gridDetail=64", "--brick-cells", "32"}, scratch).exitCode, 0);
    // With 2 tasks the valid numbers are 0 and 1: 2/2 is one past the end, -1/2 one below the
    // start, and 0/0 has no task at all.
    for (const char* task : {"2/2", "-1/2", "0/0"}) {
        const RunResult outOfRange = bake({"brick", fresh, "--task", task}, scratch);
        EXPECT_EQ(outOfRange.exitCode, 2) << task;
        EXPECT_NE(outOfRange.err.find("out of range"), std::string::npos) << task << outOfRange.err;
    }
    // One task of two leaves the folder partly baked, which both the merge and the status below
    // depend on.
    ASSERT_EQ(bake({"brick", fresh, "--task", "0/2"}, scratch).exitCode, 0);
    const RunResult missing = bake({"merge", fresh, "-o", (scratch / "m.glb").string()}, scratch);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("is missing"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(scratch / "m.glb"));
    const RunResult status = bake({"status", fresh}, scratch);
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_NE(status.out.find("time left: about"), std::string::npos) << status.out;
}

// The reduce step after the brick tasks: a tileset from the brick folder has
// the tiles of the one-machine --tiles, the same leaves' triangles, and names
// a brick that is missing.
TEST(BakeBricks, tilesFromBricksHaveTheOneMachineTilesetsTilesAndLeaves) {
    ScratchFolder scratch;
    const std::string dir = (scratch / "planet").string();
    planAndBake(scratch, dir, caves, 2);
    const RunResult fromBricks =
        bake({"tiles", dir, "-o", (scratch / "bricked").string(), "--plain"}, scratch);
    ASSERT_EQ(fromBricks.exitCode, 0) << fromBricks.err;
    // Uses 32 cells per brick as planAndBake does, and --plain on both sides, so that the two
    // tilesets are comparable.
    const RunResult single = bake(
        with({"--quiet", "--brick-cells", "32", "--plain", "--tiles", (scratch / "single").string()}, caves),
        scratch);
    ASSERT_EQ(single.exitCode, 0) << single.err;
    // the same leaf counts in both summaries
    const std::string leaves = fromBricks.out.substr(fromBricks.out.find("leaf vertices ") + 14);
    // Keeps what follows "leaf vertices " (14 characters) up to the next " |". It is searched for
    // as text, so the other summary must format its numbers the same way.
    const std::string counts = leaves.substr(0, leaves.find(" |"));
    EXPECT_NE(single.out.find("vertices " + counts), std::string::npos) << fromBricks.out << "\n"
                                                                        << single.out;
    // the same tiles, level by level
    for (const char* level : {"tiles/0", "tiles/1", "tiles/2"}) {
        std::vector<std::string> bricked, whole;
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "bricked" / level)) {
            bricked.push_back(entry.path().filename().string());
        }
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "single" / level)) {
            whole.push_back(entry.path().filename().string());
        }
        // directory_iterator promises no order, so the names are sorted first. Only names are
        // compared here, not what the tiles contain.
        std::sort(bricked.begin(), bricked.end());
        std::sort(whole.begin(), whole.end());
        EXPECT_EQ(bricked, whole) << level;
    }

    // Comes last because it spoils the folder. Any one brick will do, and the break leaves the
    // loop before the iterator has to advance over the changed folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/bricks")) {
        if (entry.path().extension() == ".brick") {
            std::filesystem::remove(entry.path());
            break;
        }
    }
    const RunResult missing = bake({"tiles", dir, "-o", (scratch / "again").string()}, scratch);
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.err.find(".brick"), std::string::npos) << missing.err;
}
