// The tool's exports as assets: closed and consistently wound for both
// generators with and without erosion, accepted by the glTF validator
// without a single remark, the same colours in OBJ and PLY, and levels of
// detail as MSFT_lod nodes.
#include <nlohmann/json.hpp>

#include "BakeTestSupport.h"
#include "support/MeshFileContents.h"
#include "support/SurfaceCheck.h"

using namespace baketest;
using namespace testsupport;

namespace {

struct Planet {
    const char* name;
    std::vector<std::string> args;
    bool caves; // a planet with caves is closed but need not be a sphere topologically
};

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
        if (!planet.caves) {
            EXPECT_EQ(check.eulerCharacteristic, 2);
        }
        // The .glb carries the same triangles, and the validator has nothing to say.
        EXPECT_EQ(glbIndices(readGlb(glb), 3), mesh.indices);
        const ValidatorResult validation = validateGlb(glb, scratch);
        EXPECT_EQ(validation.exitCode, 0) << validation.summary;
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
    EXPECT_EQ(mesh.positions.size(), 6u * 20u * 20u); // every face keeps its own border vertices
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
        ASSERT_EQ(obj.positions.size(), ply.positions.size());
        ASSERT_EQ(obj.colours.size(), obj.positions.size()) << "every OBJ vertex has a colour";
        EXPECT_EQ(obj.positions, ply.positions);
        EXPECT_EQ(obj.indices, ply.indices);
        size_t differing = 0;
        bool coloured = false;
        for (size_t v = 0; v < obj.positions.size(); ++v) {
            for (int c = 0; c < 3; ++c) {
                const float channel = obj.colours[v][c];
                differing += std::lround(channel * 255.0f) != ply.colourBytes[v][c] ? 1 : 0;
                coloured = coloured || (channel > 0.0f && channel < 1.0f);
            }
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_TRUE(coloured);
    }
}

TEST(BakeCleanExports, LodWritesMsftLodLevelsWithFewerTrianglesEach) {
    ASSERT_TRUE(validatorInstalled()) << "run scripts/test-setup.sh to install the glTF validator";
    ScratchFolder scratch;
    const fs::path glb = scratch / "lod.glb";
    ASSERT_EQ(bake(with(planets[0].args, {"--lod", "4", "-o", glb.string()}), scratch).exitCode, 0);
    ASSERT_EQ(
        bake(with(planets[0].args, {"--lod", "4", "-o", (scratch / "again.glb").string()}), scratch).exitCode,
        0);
    EXPECT_TRUE(readText(glb) == readText(scratch / "again.glb")) << "levels of detail are reproducible";

    const GlbContents contents = readGlb(glb);
    const nlohmann::json& document = contents.document;
    ASSERT_EQ(document["meshes"].size(), 4u);
    EXPECT_EQ(document["extensionsUsed"], nlohmann::json::array({"MSFT_lod"}));
    EXPECT_EQ(document["scenes"][0]["nodes"], nlohmann::json::array({0}));
    EXPECT_EQ(document["nodes"][0]["extensions"]["MSFT_lod"]["ids"], nlohmann::json::array({1, 2, 3}));
    EXPECT_EQ(document["materials"][0]["pbrMetallicRoughness"]["metallicFactor"], 0.0);
    size_t previous = SIZE_MAX;
    for (size_t level = 0; level < 4; ++level) {
        const size_t indices = glbIndices(contents, 3 + level).size();
        EXPECT_LT(indices, previous) << "level " << level;
        previous = indices;
        EXPECT_EQ(document["meshes"][level]["primitives"][0]["material"], 0);
    }
    const ValidatorResult validation = validateGlb(glb, scratch);
    EXPECT_NE(validation.summary.find("\"errors\":0,\"warnings\":0,"), std::string::npos)
        << validation.summary;
}

TEST(BakeCleanExports, LodNeedsAGlbAndARange) {
    ScratchFolder scratch;
    const std::vector<std::vector<std::string>> refused = {
        {"--lod", "3", "-o", (scratch / "p.ply").string()},
        {"--lod", "3", "--raw", "-o", (scratch / "p.glb").string()},
        {"--lod", "0", "-o", (scratch / "p.glb").string()},
        {"--lod", "9", "-o", (scratch / "p.glb").string()},
    };
    for (const auto& args : refused) {
        const RunResult run = bake(with({"--set", smallGrid}, args), scratch);
        EXPECT_EQ(run.exitCode, 2) << args[1] << " " << args[2];
        EXPECT_FALSE(run.err.empty());
    }
    EXPECT_TRUE(scratch.entries().empty());
}
