// The tool's exports as assets: closed and consistently wound for both
// generators with and without erosion, accepted by the glTF validator
// without a single remark, the same colours in OBJ and PLY, and levels of
// detail as files of their own that a real importer (assimp) reads as one
// mesh each.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "BakeTestSupport.h"
#include "support/MeshFileContents.h"
#include "support/SurfaceCheck.h"

using namespace baketest;
using namespace testsupport;

namespace {

// Bakes a few sample planets and inspects the exported files as another program would find them. A
// Planet pairs a name with tool arguments; the tests add output options to these through with(),
// run the tool, and read the files back with the mesh readers, the glTF validator or assimp. The
// readers give index lists, which checkSurface examines for edges that break a closed surface. The
// small assimp parsers at the middle of the file serve the level of detail test. Each test bakes
// into its own ScratchFolder, so none relies on another's files.
struct Planet {
    const char* name;
    std::vector<std::string> args;
    bool caves; // a planet with caves is closed but need not be a sphere topologically
};

// The tests below pick entries by position: 0 for the levels of detail, 2 for the raw sphere, 0
// and 3 for the colours. A new planet therefore belongs at the end.
const std::vector<Planet> planets = {
    // This grid puts samples exactly on the surface, where the weld leaves repeated indices.
    {"marching cubes", {"--set", "gridDetail=60"}, false},
    {"marching cubes with caves", {"--set", "gridDetail=60", "--set", "enableCaves=1"}, true},
    {"sphere", {"--generator", "sphere", "--set", smallSphere, "--set", "mountainHeight=2"}, false},
    {"eroded sphere",
     {"--generator", "sphere", "--set", smallSphere, "--set", "mountainHeight=2", "--erode", "3"},
     false},
};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

} // namespace

TEST(BakeCleanExports, EveryExportIsAClosedConsistentlyWoundSurface) {
    ASSERT_TRUE(validatorInstalled()) << "run scripts/test-setup.sh to install the glTF validator";
    ScratchFolder scratch;
    for (const Planet& planet : planets) {
        SCOPED_TRACE(planet.name);
        const fs::path ply = scratch / "planet.ply";
        const fs::path glb = scratch / "planet.glb";
        ASSERT_EQ(bake(with(planet.args, {"-o", ply.string()}), scratch).exitCode, 0);
        ASSERT_EQ(bake(with(planet.args, {"-o", glb.string()}), scratch).exitCode, 0);

        ASSERT_TRUE(readPly(ply).ok);
        const MeshContents mesh = readPlyContents(ply);
        const surfacecheck::SurfaceCheck check = surfacecheck::checkSurface(mesh.indices);
        EXPECT_EQ(check.badEdges, 0u);
        // The Euler characteristic is vertices minus edges plus faces, 2 for any surface shaped
        // like a sphere (a cube has 8 - 12 + 6 = 2). A tunnel lowers it by 2, so a planet with
        // caves can be closed and still give another number.
        if (!planet.caves) {
            EXPECT_EQ(check.eulerCharacteristic, 2);
        }
        // The .glb carries the same triangles, and the validator has nothing to say.
        EXPECT_EQ(glbIndices(readGlb(glb), 3), mesh.indices);
        const ValidatorResult validation = validateGlb(glb, scratch);
        EXPECT_EQ(validation.exitCode, 0) << validation.summary;
        // Matched as plain text, so the validator script has to print these four counts in this
        // order and without spaces.
        EXPECT_NE(validation.summary.find("\"errors\":0,\"warnings\":0,\"infos\":0,\"hints\":0"),
                  std::string::npos)
            << validation.summary;
    }
}

TEST(BakeCleanExports, RawKeepsTheGeneratorsMeshWithItsFaults) {
    ScratchFolder scratch;
    const fs::path ply = scratch / "raw.ply";
    const RunResult run = bake(with(planets[2].args, {"--raw", "-o", ply.string(), "--stats-json"}), scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const MeshContents mesh = readPlyContents(ply);
    // With meshDetail=20 this is 6 faces of 20 by 20 vertices, 2400 in all; welding the borders
    // would make it fewer.
    EXPECT_EQ(mesh.positions.size(), 6u * 20u * 20u); // every face keeps its own border vertices
    // checkSurface gets indices and no positions, so faces that touch in space but share no index
    // are open along their borders.
    EXPECT_GT(surfacecheck::checkSurface(mesh.indices).badEdges, 0u);
}

TEST(BakeCleanExports, ObjAndPlyCarryTheSameColourPerVertex) {
    ScratchFolder scratch;
    for (const Planet& planet : {planets[0], planets[3]}) {
        SCOPED_TRACE(planet.name);
        ASSERT_EQ(bake(with(planet.args, {"-o", (scratch / "p.obj").string()}), scratch).exitCode, 0);
        ASSERT_EQ(bake(with(planet.args, {"-o", (scratch / "p.ply").string()}), scratch).exitCode, 0);
        ASSERT_TRUE(readObj(scratch / "p.obj").ok);
        const MeshContents obj = readObjContents(scratch / "p.obj");
        const MeshContents ply = readPlyContents(scratch / "p.ply");
        // Fatal, like the next check, because the loop below indexes both meshes by the same v.
        ASSERT_EQ(obj.positions.size(), ply.positions.size());
        ASSERT_EQ(obj.colours.size(), obj.positions.size()) << "every OBJ vertex has a colour";
        // Exact equality: the decimal text of the OBJ has to read back to the very same values as
        // the PLY.
        EXPECT_EQ(obj.positions, ply.positions);
        EXPECT_EQ(obj.indices, ply.indices);
        size_t differing = 0;
        bool coloured = false;
        for (size_t v = 0; v < obj.positions.size(); ++v) {
            for (int c = 0; c < 3; ++c) {
                const float channel = obj.colours[v][c];
                // OBJ colours are fractions and PLY colours bytes, so the fraction is scaled and
                // rounded first: 0.5 becomes 127.5 and then 128. Counting the differences gives
                // one failure instead of one per channel.
                differing += std::lround(channel * 255.0f) != ply.colourBytes[v][c] ? 1 : 0;
                // Asks for at least one channel strictly between 0 and 1, so two files that are
                // both plain black or white do not pass as coloured.
                coloured = coloured || (channel > 0.0f && channel < 1.0f);
            }
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_TRUE(coloured);
    }
}

namespace {

// What `assimp info FILE` says: the number after "label:" on its own line.
size_t assimpCount(const std::string& report, const std::string& label) {
    // The leading line break keeps a label from matching inside a longer one. Adding 2 skips that
    // break and the colon: for "Faces" the number is read from at + 7, and stoul passes over the
    // spaces before it. A missing label gives SIZE_MAX, which no real count equals.
    const size_t at = report.find("\n" + label + ":");
    return at == std::string::npos ? SIZE_MAX : std::stoul(report.substr(at + label.size() + 2));
}

// The nodes of its node hierarchy that hold a mesh: the objects an importer places.
size_t assimpMeshNodes(const std::string& report) {
    // Counting starts at this heading, so a "(mesh" earlier in the report is ignored. Without the
    // heading the result is 0, and the caller's check for 1 fails.
    const size_t hierarchy = report.find("Node hierarchy:");
    size_t count = 0;
    for (size_t at = report.find("(mesh", hierarchy);
         hierarchy != std::string::npos && at != std::string::npos; at = report.find("(mesh", at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

TEST(BakeCleanExports, LodLevelsAreFilesBesideTheMeshThatImportersReadAsOneMeshEach) {
    ASSERT_TRUE(validatorInstalled()) << "run scripts/test-setup.sh to install the glTF validator";
    ASSERT_TRUE(fs::exists("/usr/bin/assimp")) << "run scripts/install-deps.sh to install assimp-utils";
    ScratchFolder scratch;
    for (const std::string extension : {".glb", ".obj", ".ply"}) {
        SCOPED_TRACE(extension);
        const fs::path main = scratch / ("lod" + extension);
        const RunResult run =
            bake(with(planets[0].args, {"--lod", "4", "-o", main.string(), "--stats-json"}), scratch);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json written = nlohmann::json::parse(run.out)["written"];
        // Fatal, because the loop reads written[0] to written[3], in the order of the levels.
        ASSERT_EQ(written.size(), 4u) << run.out;

        // Starts at the largest value so that level 0 passes; from then on each level needs
        // strictly fewer triangles than the one before.
        size_t previous = SIZE_MAX;
        for (size_t level = 0; level < 4; ++level) {
            // Level 0 keeps the name given with -o, as in lod.glb, and level 1 becomes
            // lod-lod1.glb beside it.
            const fs::path file =
                level == 0 ? main : scratch / ("lod-lod" + std::to_string(level) + extension);
            SCOPED_TRACE(file.filename().string());
            EXPECT_EQ(written[level]["file"], file.string());
            const size_t triangles = written[level]["triangles"].get<size_t>();
            const size_t vertices = written[level]["vertices"].get<size_t>();
            EXPECT_LT(triangles, previous);
            previous = triangles;

            // one mesh in one node, with the counts the summary gave, as a real importer sees it
            const RunResult info = runProgram("/usr/bin/assimp", {"info", file.string()}, scratch);
            ASSERT_EQ(info.exitCode, 0) << info.out << info.err;
            EXPECT_EQ(assimpMeshNodes(info.out), 1u) << info.out;
            EXPECT_EQ(assimpCount(info.out, "Meshes"), 1u) << info.out;
            EXPECT_EQ(assimpCount(info.out, "Faces"), triangles) << info.out;
            EXPECT_EQ(assimpCount(info.out, "Vertices"), vertices) << info.out;

            // every level is a closed surface over only the vertices it uses
            if (extension == ".ply") {
                const MeshContents mesh = readPlyContents(file);
                EXPECT_EQ(mesh.positions.size(), vertices);
                EXPECT_EQ(surfacecheck::checkSurface(mesh.indices).badEdges, 0u);
                // Marks the vertices that some triangle names; one left unmarked would be a
                // leftover of a finer level.
                std::vector<bool> used(mesh.positions.size(), false);
                for (const uint32_t index : mesh.indices) {
                    used[index] = true;
                }
                EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
            }
            if (extension == ".glb") {
                const nlohmann::json& document = readGlb(file).document;
                // A level must be readable by importers that know the core format alone, so no
                // glTF extension may be declared.
                EXPECT_FALSE(document.contains("extensionsUsed"));
                EXPECT_EQ(document["meshes"].size(), 1u);
                EXPECT_EQ(document["scenes"][0]["nodes"], nlohmann::json::array({0}));
                if (level > 0) {
                    EXPECT_EQ(document["nodes"][0]["extras"]["lodLevel"], level);
                    EXPECT_GT(document["nodes"][0]["extras"]["maxDeviation"].get<double>(), 0.0);
                }
                const ValidatorResult validation = validateGlb(file, scratch);
                EXPECT_NE(validation.summary.find("\"errors\":0,\"warnings\":0,\"infos\":0,\"hints\":0"),
                          std::string::npos)
                    << validation.summary;
            }
        }
    }
    // the levels are reproducible
    const fs::path again = scratch / "again.glb";
    ASSERT_EQ(bake(with(planets[0].args, {"--lod", "4", "-o", again.string()}), scratch).exitCode, 0);
    // The two bakes write under different names, so equal bytes also show that the file name does
    // not get into the contents.
    EXPECT_TRUE(readText(scratch / "lod-lod3.glb") == readText(scratch / "again-lod3.glb"));
}

TEST(BakeCleanExports, LodNeedsAMeshOutputAndARange) {
    ScratchFolder scratch;
    // Each list breaks one rule: no mesh output, --raw together with --lod, and the counts 0 and 9
    // outside the range.
    const std::vector<std::vector<std::string>> refused = {
        {"--lod", "3", "--save-preset", (scratch / "p.json").string()},
        {"--lod", "3", "--raw", "-o", (scratch / "p.glb").string()},
        {"--lod", "0", "-o", (scratch / "p.glb").string()},
        {"--lod", "9", "-o", (scratch / "p.glb").string()},
    };
    for (const auto& args : refused) {
        const RunResult run = bake(with({"--set", smallGrid}, args), scratch);
        EXPECT_EQ(run.exitCode, 2) << args[1] << " " << args[2];
        EXPECT_FALSE(run.err.empty());
    }
    // runProgram removes its own capture files, so an entry left here would come from a refused
    // bake.
    EXPECT_TRUE(scratch.entries().empty());
}
