// Bad usage and bad input end with exit code 2 and a message that names the
// problem, before anything is written; failures of the world (a path that
// cannot be written) end with exit code 1 and leave no file behind.
#include "BakeTestSupport.h"

using namespace baketest;

namespace {

struct BadCase {
    const char* what;
    std::vector<std::string> args; // "PRESET" stands for the path of the case's preset file
    std::string preset;            // text of the preset file, when the case has one
    std::string message;           // expected in standard error
};

const std::vector<BadCase> badInput = {
    {"unknown parameter", {"--set", "noSuchThing=1"}, "", "unknown parameter \"noSuchThing\""},
    {"malformed integer", {"--set", "gridDetail=12x"}, "", "gridDetail expects a whole number"},
    {"integer below the clamp",
     {"--set", "gridDetail=20"},
     "",
     "gridDetail = 20 is outside its allowed range 50 to 600"},
    {"float above the clamp",
     {"--set", "noiseScale=0.5"},
     "",
     "noiseScale = 0.5 is outside its allowed range 0.01 to 0.2"},
    {"one-sided clamp", {"--set", "caveMaskMultiplier=21"}, "", "at most 20"},
    {"not finite", {"--set", "noiseScale=nan"}, "", "noiseScale expects a finite number"},
    {"two components", {"--set", "grassCol=0.1,0.5"}, "", "grassCol expects three finite numbers"},
    {"negative colour", {"--set", "shoreCol=-0.1,0,0"}, "", "0 to 255 per component"},
    {"no equals sign", {"--set", "gridDetail"}, "", "expected NAME=VALUE"},
    {"bad boolean", {"--set", "enableCaves=yes"}, "", "enableCaves expects 0, 1, true or false"},
    {"sphere lacks a marching-cubes member",
     {"--generator", "sphere", "--set", "gridDetail=100"},
     "",
     "gridDetail is a marching-cubes parameter"},
    {"sphere panel clamp",
     {"--generator", "sphere", "--set", "power=11"},
     "",
     "power = 11 is outside its allowed range 0 to 10"},
    {"unknown generator", {"--generator", "cubes"}, "", "--generator"},
    {"erosion on marching cubes", {"--erode", "2"}, "", "--erode needs the sphere generator"},
    {"erosion count malformed", {"--generator", "sphere", "--erode", "some"}, "", "--erode expects a number"},
    {"unknown mesh extension", {"-o", "OUT/planet.stl"}, "", "must end in .obj, .ply or .glb"},
    {"picture without .png", {"--png", "OUT/planet.jpg"}, "", "must end in .png"},
    {"malformed size", {"--png", "OUT/planet.png", "--size", "100by20"}, "", "--size expects WIDTHxHEIGHT"},
    {"stray argument", {"planet.glb"}, "", "planet.glb"},
    {"missing preset", {"--preset", "OUT/none.json"}, "", "cannot open the preset file"},
    {"truncated preset", {"--preset", "PRESET"}, "{\"version\": 1, \"gridDetail\": 5", "not valid JSON"},
    {"not JSON", {"--preset", "PRESET"}, "gridDetail = 50\n", "not valid JSON"},
    {"empty file", {"--preset", "PRESET"}, "", "not valid JSON"},
    {"not an object", {"--preset", "PRESET"}, "[1, 2, 3]", "must be a JSON object"},
    {"no version", {"--preset", "PRESET"}, "{\"gridDetail\": 60}", "missing \"version\""},
    {"newer version", {"--preset", "PRESET"}, "{\"version\": 2}", "unsupported preset version 2"},
    {"unknown key",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"gridDetial\": 60}",
     "unknown key \"gridDetial\""},
    {"wrong type",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"gridDetail\": \"big\"}",
     "gridDetail expects a whole number"},
    {"fraction for an integer",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"noiseLayers\": 2.5}",
     "noiseLayers expects a whole number"},
    {"short array",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"noiseOffset\": [1, 2]}",
     "noiseOffset expects an array of three"},
    {"number for a boolean",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"enableCaves\": 1}",
     "enableCaves expects true or false"},
    {"out of range in a preset",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"gridDetail\": 10}",
     "gridDetail = 10 is outside"},
    {"unknown generator in a preset",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"generator\": \"voxels\"}",
     "\"generator\" must be"},
    {"preset for the other generator",
     {"--generator", "marching-cubes", "--preset", "PRESET"},
     "{\"version\": 1, \"generator\": \"sphere\"}",
     "the preset is for the sphere generator"},
    {"sphere preset with a marching-cubes key",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"generator\": \"sphere\", \"caveMaskCount\": 3}",
     "caveMaskCount is a marching-cubes parameter"},
};

std::vector<std::string> resolve(const std::vector<std::string>& args, const fs::path& preset,
                                 const fs::path& out) {
    std::vector<std::string> resolved;
    for (const std::string& a : args) {
        if (a == "PRESET") {
            resolved.push_back(preset.string());
        } else if (a.rfind("OUT/", 0) == 0) {
            resolved.push_back((out / a.substr(4)).string());
        } else {
            resolved.push_back(a);
        }
    }
    return resolved;
}

} // namespace

TEST(BakeErrors, BadInputExitsTwoNamesTheProblemAndWritesNothing) {
    for (const BadCase& bad : badInput) {
        SCOPED_TRACE(bad.what);
        ScratchFolder scratch;
        const fs::path out = scratch / "out";
        fs::create_directory(out);
        const fs::path preset = scratch / "preset.json";
        writeText(preset, bad.preset);

        std::vector<std::string> args = resolve(bad.args, preset, out);
        if (std::find(args.begin(), args.end(), "-o") == args.end()) {
            args.insert(args.end(), {"-o", (out / "mesh.glb").string()});
        }
        args.insert(args.end(), {"--save-preset", (out / "saved.json").string()});
        const RunResult run = bake(args, scratch);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(bad.message), std::string::npos) << "stderr: " << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_TRUE(scratch.entries() == (std::vector<std::string>{"out", "preset.json"}));
        EXPECT_TRUE(fs::is_empty(out)) << "something was written";
    }
}

TEST(BakeErrors, ValuesThePanelsDoNotClampAreAcceptedWhenFinite) {
    ScratchFolder scratch;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--set", smallGrid, "--set", "power=1000", "--set", "steepBlend=-3", "--set",
              "meshDetail=5000"},
             {"--set", smallGrid, "--set", "capDepth=0", "--set", "caveMaskBaseMultiplier=4", "--set",
              "maskOffset=-20000,0,1e6", "--set", "caveMaskMultiplier=-50"},
             {"--generator", "sphere", "--set", smallSphere, "--set", "shoreHeight=7", "--set",
              "grassCol=0,200,0"},
         }) {
        const RunResult run = bake(args, scratch);
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
}

TEST(BakeErrors, UnwritableOutputExitsOneAndLeavesNoFile) {
    ScratchFolder scratch;
    fs::create_directory(scratch / "taken.glb");
    fs::create_directory(scratch / "taken.glb" / "inside"); // a directory that rename cannot replace
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-o", (scratch / "missing" / "planet.glb").string()}, "cannot create a file in"},
        {{"-o", (scratch / "taken.glb").string()}, "cannot write"},
        {{"--save-preset", (scratch / "missing" / "p.json").string()}, "cannot create a file in"},
    };
    for (const auto& [args, message] : cases) {
        std::vector<std::string> all = {"--set", smallGrid};
        all.insert(all.end(), args.begin(), args.end());
        const RunResult run = bake(all, scratch);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_TRUE(scratch.entries() == std::vector<std::string>{"taken.glb"})
            << "a temporary file was left";
        EXPECT_TRUE(fs::is_directory(scratch / "taken.glb" / "inside"));
    }
}

TEST(BakeErrors, HelpAndParameterListExitZero) {
    ScratchFolder scratch;
    const RunResult help = bake({"--help"}, scratch);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--stats-json"), std::string::npos);
    const RunResult list = bake({"--list-parameters"}, scratch);
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("gridDetail"), std::string::npos);
    EXPECT_NE(list.out.find("50 to 600"), std::string::npos);
}

TEST(BakeErrors, MemoryThatCannotBeHadExitsOneWithAClearLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    ScratchFolder scratch;
    // 250 MB of address space holds the tool but not the mesh of gridDetail 600
    // (the grid itself is streamed, a few planes at a time).
    const RunResult run = runProgram("/usr/bin/prlimit",
                                     {"--as=250000000", "--", VELTRANE_BAKE_PATH, "--quiet", "--set",
                                      "gridDetail=600", "-o", (scratch / "planet.glb").string()},
                                     scratch);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("out of memory (the parameters ask for a larger mesh than fits)"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(scratch.entries().empty());
}
