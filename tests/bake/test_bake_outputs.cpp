// The tool's files: deterministic bytes, presets that reproduce a mesh,
// readers that agree with the summary, and glTF files the Khronos validator
// accepts.
#include <nlohmann/json.hpp>

#include "BakeTestSupport.h"
#include "exchange/MeshExport.h"

using namespace baketest;

namespace {

// A few non-default values of each kind, so a preset has something to carry.
const std::vector<std::string> shapedPlanet = {
    "--set", smallGrid,          "--set", "noiseScale=0.1",       "--set", "noiseOffset=1,2,3",
    "--set", "mountainHeight=3", "--set", "grassCol=0.1,0.5,0.1", "--set", "enableCaves=1",
};

// Takes its first list by value, so the shared shapedPlanet stays as it is for the other tests.
// The extra arguments go at the end, which lets a caller find the output path again as the last
// element.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Exceptions are switched off: text that is not JSON comes back as a discarded value instead of
// throwing, so a caller can check is_object and print the raw output on failure.
nlohmann::json statsOf(const RunResult& run) {
    return nlohmann::json::parse(run.out, nullptr, false);
}

} // namespace

TEST(BakeOutput, SameParametersGiveByteIdenticalFilesInEveryFormat) {
    ScratchFolder scratch;
    // Both bakes of a format get the same arguments except for the output name, so equal bytes
    // also show that the file name does not leak into the contents.
    for (const std::string extension : {".obj", ".ply", ".glb"}) {
        const fs::path first = scratch / ("first" + extension);
        const fs::path second = scratch / ("second" + extension);
        ASSERT_EQ(bake(with(shapedPlanet, {"-o", first.string()}), scratch).exitCode, 0);
        ASSERT_EQ(bake(with(shapedPlanet, {"-o", second.string()}), scratch).exitCode, 0);
        const std::string bytes = readText(first);
        // The size floor keeps two equally empty or cut-off files from passing the comparison
        // below.
        EXPECT_GT(bytes.size(), 10000u) << extension;
        EXPECT_TRUE(bytes == readText(second)) << extension << " files differ";
    }
}

TEST(BakeOutput, SavedPresetReproducesTheSameMeshAndPreset) {
    ScratchFolder scratch;
    // The first bake takes its shape from --set and writes both the mesh and the preset. The
    // second is given no --set at all, so whatever it shares with the first must have travelled
    // through p.json.
    const RunResult saved = bake(with(shapedPlanet, {"-o", (scratch / "a.glb").string(), "--save-preset",
                                                     (scratch / "p.json").string()}),
                                 scratch);
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const RunResult loaded =
        bake({"--preset", (scratch / "p.json").string(), "-o", (scratch / "b.glb").string(), "--save-preset",
              (scratch / "q.json").string()},
             scratch);
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    EXPECT_TRUE(readText(scratch / "a.glb") == readText(scratch / "b.glb"));
    // Comparing the saved texts also catches a parameter that is lost or altered on loading but
    // leaves no trace in the mesh.
    EXPECT_EQ(readText(scratch / "p.json"), readText(scratch / "q.json"));

    const nlohmann::json preset = nlohmann::json::parse(readText(scratch / "p.json"));
    EXPECT_EQ(preset["version"], 2);
    EXPECT_EQ(preset["generator"], "marching-cubes");
    EXPECT_EQ(preset["gridDetail"], 50);
    EXPECT_EQ(preset["enableCaves"], true);
    // Compares the number as written, not its value. The float 0.1 widened to double would print
    // as 0.10000000149011612, so this holds the preset to the short form the user typed.
    EXPECT_EQ(preset["noiseScale"].dump(), "0.1");
}

TEST(BakeOutput, SetAppliesAfterThePreset) {
    ScratchFolder scratch;
    ASSERT_EQ(bake(with(shapedPlanet, {"--save-preset", (scratch / "p.json").string()}), scratch).exitCode,
              0);
    // p.json carries noiseScale 0.1 and the command line asks for 0.15. The saved q.json must show
    // 0.15 for the overridden value, while gridDetail, which is not set again, must still be the
    // preset's 50.
    ASSERT_EQ(bake({"--preset", (scratch / "p.json").string(), "--set", "noiseScale=0.15", "--save-preset",
                    (scratch / "q.json").string()},
                   scratch)
                  .exitCode,
              0);
    const nlohmann::json preset = nlohmann::json::parse(readText(scratch / "q.json"));
    EXPECT_EQ(preset["noiseScale"].dump(), "0.15");
    EXPECT_EQ(preset["gridDetail"], 50);
}

TEST(BakeOutput, TheSummaryCountsAreTheFilesAndTheBuildsEach) {
    ScratchFolder scratch;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // Checked in both directions: when false, the built and written counts must be equal; when
        // true, at least one of them must differ, so a case whose cleaning stops doing anything
        // fails too.
        bool cleaningChangesCounts; // the export merges or drops what the build made
    };
    const std::vector<Case> cases = {
        {"raw marching cubes", with(shapedPlanet, {"--raw"}), false},
        // the sphere's face-border copies merge and its seam triangles vanish
        {"cleaned sphere", {"--generator", "sphere", "--set", smallSphere}, true},
        {"cleaned eroded sphere", {"--generator", "sphere", "--set", smallSphere, "--erode", "2"}, true},
        // this grid puts samples on the surface, where the weld leaves repeated indices
        {"cleaned marching cubes", {"--set", "gridDetail=60"}, true},
    };
    for (const Case& c : cases) {
        for (const std::string extension : {".obj", ".ply"}) {
            SCOPED_TRACE(std::string(c.name) + " " + extension);
            const fs::path file = scratch / ("mesh" + extension);
            const RunResult run = bake(with(c.args, {"-o", file.string(), "--stats-json"}), scratch);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const nlohmann::json stats = statsOf(run);
            // These counts come from reading the file back, not from the tool's own report, so the
            // summary is held against what is really on disk.
            const MeshCounts counts = extension == ".obj" ? readObj(file) : readPly(file);
            ASSERT_TRUE(counts.ok) << counts.problem;
            // Without a lower bound, a bake that wrote nothing and reported zero would agree with
            // itself.
            EXPECT_GT(counts.triangles, 1000u);
            EXPECT_EQ(counts.normals, counts.vertices);
            ASSERT_EQ(stats["written"].size(), 1u) << run.out;
            EXPECT_EQ(stats["written"][0]["file"], file.string());
            EXPECT_EQ(counts.vertices, stats["written"][0]["vertices"].get<size_t>());
            EXPECT_EQ(counts.triangles, stats["written"][0]["triangles"].get<size_t>());
            // True only if vertices and triangles both match; cleaning that merges vertices but
            // keeps each triangle already makes it false.
            const bool same = stats["built"]["vertices"] == stats["written"][0]["vertices"] &&
                              stats["built"]["triangles"] == stats["written"][0]["triangles"];
            EXPECT_EQ(same, !c.cleaningChangesCounts) << run.out;

            // the text summary says the same
            const RunResult text = bake(with(c.args, {"-o", file.string()}), scratch);
            // The closing bar pins the end of the triangle count. Without it, an expected 1234
            // would also be found inside a printed 12345.
            const std::string wrote = "wrote " + file.string() + ": vertices " +
                                      std::to_string(counts.vertices) + " triangles " +
                                      std::to_string(counts.triangles) + " |";
            EXPECT_NE(text.out.find(wrote), std::string::npos) << text.out;
            const std::string built = "built: vertices " + stats["built"]["vertices"].dump() + " triangles " +
                                      stats["built"]["triangles"].dump() + " |";
            // Searching backwards from position 0 can only match at the very start, so this is a
            // starts-with test: the build line must come first.
            EXPECT_EQ(text.out.rfind(built, 0), 0u) << text.out;
        }
    }
}

TEST(BakeOutput, StdoutIsOneSummaryWithEveryStage) {
    ScratchFolder scratch;
    const RunResult text = bake({"--set", smallGrid}, scratch);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Exactly one newline means the summary is a single line and nothing else was printed to
    // stdout around it.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 1) << text.out;
    EXPECT_EQ(text.out.rfind("built: vertices ", 0), 0u) << text.out;
    EXPECT_EQ(text.out.find("wrote"), std::string::npos) << "no mesh file was asked for: " << text.out;
    EXPECT_EQ(text.out.find("Vertex Count"), std::string::npos);

    const RunResult json = bake({"--set", smallGrid, "--stats-json"}, scratch);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1) << json.out;
    const nlohmann::json stats = statsOf(json);
    ASSERT_TRUE(stats.is_object()) << json.out;
    EXPECT_GT(stats["built"]["vertices"].get<int64_t>(), 0);
    EXPECT_GT(stats["built"]["triangles"].get<int64_t>(), 0);
    // With no -o the key is still there and holds an empty array, so a script can loop over it
    // without a special case.
    EXPECT_EQ(stats["written"], nlohmann::json::array());
    double stages = 0.0;
    // Each stage must be present even when it did not run: no erosion was asked for here, yet its
    // time has to be a number. Hence zero is allowed.
    for (const char* stage : {"fill", "mesh", "normals", "erosion"}) {
        ASSERT_TRUE(stats["seconds"][stage].is_number()) << stage;
        EXPECT_GE(stats["seconds"][stage].get<double>(), 0.0) << stage;
        stages += stats["seconds"][stage].get<double>();
    }
    // The total may exceed the sum, since work between the stages counts as well, but must not
    // fall below it. The small slack absorbs rounding in the five figures.
    EXPECT_GE(stats["seconds"]["total"].get<double>(), stages - 1e-5);
    EXPECT_GT(stats["peak_rss_mb"].get<double>(), 0.0);
}

TEST(BakeOutput, GlbPassesTheKhronosValidator) {
    // Asserts rather than skips, so a machine without the validator reports a failure and not a
    // silent pass.
    ASSERT_TRUE(validatorInstalled()) << "run scripts/test-setup.sh to install the glTF validator";
    ScratchFolder scratch;
    // The output path must stay the last argument of each list, because the loop hands args.back()
    // to the validator.
    const std::vector<std::vector<std::string>> bakes = {
        with(shapedPlanet, {"-o", (scratch / "marching.glb").string()}),
        {"--generator", "sphere", "--set", smallSphere, "--erode", "2", "-o",
         (scratch / "sphere.glb").string()},
    };
    for (const auto& args : bakes) {
        const RunResult run = bake(args, scratch);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const ValidatorResult validation = validateGlb(args.back(), scratch);
        EXPECT_EQ(validation.exitCode, 0) << validation.summary;
        EXPECT_NE(validation.summary.find("\"errors\":0,"), std::string::npos) << validation.summary;
        EXPECT_NE(validation.summary.find("\"generator\":\"Veltrane\""), std::string::npos)
            << validation.summary;
    }
}

TEST(BakeOutput, EmptyMeshGlbIsStillValid) {
    ASSERT_TRUE(validatorInstalled()) << "run scripts/test-setup.sh to install the glTF validator";
    ScratchFolder scratch;
    std::string error;
    // Calls the exporter directly with a default view, which has no mesh behind it, rather than
    // running the tool.
    ASSERT_TRUE(exportMesh((scratch / "empty.glb").string(), MeshFormat::Glb, MeshView{}, error)) << error;
    const ValidatorResult validation = validateGlb(scratch / "empty.glb", scratch);
    EXPECT_EQ(validation.exitCode, 0) << validation.summary;
}

TEST(BakeOutput, NamesTheNoiseLayersPastFloatPrecisionAndOnlyThose) {
    ScratchFolder scratch;
    // The run with ordinary noise comes first to show that the note is absent when no layer needs
    // it; the second run keeps the same grid and changes only the noise.
    const RunResult plain = bake({"--set", smallGrid}, scratch);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.err.find("precision"), std::string::npos) << plain.err;

    const RunResult spiky = bake({"--set", smallGrid, "--set", "noiseRoughnessBase=368", "--set",
                                  "noiseRoughnessScalar=4.488", "--set", "noiseLayers=8"},
                                 scratch);
    // The note is a warning: it goes to stderr and the bake still succeeds with exit code 0.
    ASSERT_EQ(spiky.exitCode, 0) << spiky.err;
    EXPECT_NE(spiky.err.find("note: Noise layer 8 of 8 passes float precision"), std::string::npos)
        << spiky.err;
}
