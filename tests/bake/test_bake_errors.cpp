// Bad usage and bad input end with exit code 2 and a message that names the
// problem, before anything is written; failures of the world (a path that
// cannot be written) end with exit code 1 and leave no file behind.
#include "BakeTestSupport.h"

#include <sys/stat.h>

using namespace baketest;

namespace {

// Rows fill this struct by position, so a member added or moved here shifts the meaning of each
// row in badInput.
struct BadCase {
    const char* what;
    // A leading "OUT/" stands for the case's output folder. Other arguments reach the tool
    // unchanged, the empty ones included.
    std::vector<std::string> args; // "PRESET" stands for the path of the case's preset file
    std::string preset;            // text of the preset file, when the case has one
    // Searched for as a substring, so a row quotes only the part of the message that identifies
    // its problem.
    std::string message;           // expected in standard error
};

// Expected texts with a doubled backslash look for the visible characters \x1b in the message, not
// for the escape byte itself. The row with a NUL passes its length, 14 + 1 + 17 = 32 bytes,
// because a string built from the literal alone would end at the NUL and leave a valid preset. A
// new row needs no output options of its own, since the test adds them.
const std::vector<BadCase> badInput = {
    {"unknown parameter", {"--set", "noSuchThing=1"}, "", "unknown parameter \"noSuchThing\""},
    {"malformed integer", {"--set", "gridDetail=12x"}, "", "gridDetail expects a whole number"},
    {"integer below the clamp",
     {"--set", "gridDetail=20"},
     "",
     "gridDetail = 20 is outside its allowed range 50 to 16384"},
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
    {"truncated preset", {"--preset", "PRESET"}, "{\"version\": 1, \"gridDetail\": 5", "not valid JSON"},
    {"not JSON", {"--preset", "PRESET"}, "gridDetail = 50\n", "not valid JSON"},
    {"empty file", {"--preset", "PRESET"}, "", "not valid JSON"},
    {"not an object", {"--preset", "PRESET"}, "[1, 2, 3]", "must be a JSON object"},
    {"no version", {"--preset", "PRESET"}, "{\"gridDetail\": 60}", "missing \"version\""},
    {"newer version", {"--preset", "PRESET"}, "{\"version\": 3}", "unsupported preset version 3"},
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
    {"numbers that do not fit",
     {"--set", "gridDetail=99999999999"},
     "",
     "gridDetail = 99999999999 does not fit a 32-bit integer"},
    {"float too small",
     {"--set", "noiseScale=1e-50"},
     "",
     "noiseScale = 1e-50 is too small for a 32-bit float"},
    {"ridge power that would be infinite",
     {"--set", smallGrid, "--set", "mountainHeight=1", "--set", "power=-20"},
     "",
     "power = -20 is outside its allowed range 0 to 10"},
    {"offset beyond the noise lattice", {"--set", "noiseOffset=1e39,0,0"}, "", "does not fit a 32-bit float"},
    {"empty output path", {"-o", ""}, "", "--output needs a file name; the path given is empty"},
    {"empty preset path", {"--save-preset", ""}, "", "--save-preset needs a file name"},
    {"empty picture path", {"--png", ""}, "", "--png needs a file name"},
    {"empty preset to read", {"--preset", ""}, "", "--preset needs a file name"},
    {"escape sequences in an unknown name", {"--set", "\x1b[2J=1"}, "", "unknown parameter \"\\x1b[2J\""},
    {"control bytes in a stray argument", {"x/\x1b[2J\nq\xff.ply"}, "", "x/\\x1b[2J\\x0aq\\xff.ply"},
    {"control bytes in an output name", {"-o", "OUT/\x1b[2J\nq.stl"}, "", "\\x1b[2J\\x0aq.stl\""},
    {"a very long output name", {"-o", "OUT/" + std::string(5024, 'a') + ".stl"}, "", " bytes)\""},
    {"a very long stray argument", {std::string(5024, 'a')}, "", "... (5065 bytes)"},
    {"hexadecimal seed", {"--seed", "0x10"}, "", "--seed expects a decimal whole number 0 to 4294967295"},
    {"seed beyond 32 bits", {"--seed", "4294967296"}, "", "--seed expects a decimal whole number"},
    {"deep nesting",
     {"--preset", "PRESET"},
     std::string(100000, '[') + std::string(100000, ']'),
     "must be a JSON object, got an array"},
    {"deep nesting in a value",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"noiseOffset\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
     "nested deeper than 16 levels"},
    {"huge key",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"" + std::string(900000, 'k') + "\": 1}",
     "... (900000 bytes)"},
    {"escape sequences in a key",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"\\u001b]0;x\\u0007\": 1}",
     "\\x1b]0;x\\x07"},
    {"a NUL byte after the JSON",
     {"--preset", "PRESET"},
     std::string("{\"version\": 1}\0{\"gridDetail\": 7}", 32),
     "not valid JSON: a NUL byte at offset 14"},
    {"arrays within an array",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"noiseOffset\": [[1], [2], []]}",
     "got [[...], [...], []]"},
    {"duplicate keys",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"gridDetail\": 50, \"gridDetail\": 600}",
     "duplicate key \"gridDetail\""},
    {"too large for a preset", {"--preset", "PRESET"}, std::string(1100000, ' '), "too large for a preset"},
    {"sphere's grid for the marching cubes",
     {"--set", "meshDetail=100"},
     "",
     "meshDetail is a sphere parameter; the marching-cubes generator has none (its grid is gridDetail)"},
    {"colour above 255", {"--set", "grassCol=19,300,0"}, "", "0 to 255 per component"},
    {"sphere preset with a marching-cubes key",
     {"--preset", "PRESET"},
     "{\"version\": 1, \"generator\": \"sphere\", \"caveMaskCount\": 3}",
     "caveMaskCount is a marching-cubes parameter"},
};

// Turns a row's placeholders into real paths, which are known only once the scratch folder exists.
// With "OUT/planet.stl" the result is planet.stl inside out; "gridDetail=20" is copied as it is.
std::vector<std::string> resolve(const std::vector<std::string>& args, const fs::path& preset,
                                 const fs::path& out) {
    std::vector<std::string> resolved;
    for (const std::string& a : args) {
        // The whole argument must match, so a longer one that merely contains the word is left
        // alone.
        if (a == "PRESET") {
            resolved.push_back(preset.string());
        } else if (a.rfind("OUT/", 0) == 0) {
            // The four characters dropped include the slash. If it stayed, the right-hand side
            // would be an absolute path and would replace out instead of extending it.
            resolved.push_back((out / a.substr(4)).string());
        } else {
            resolved.push_back(a);
        }
    }
    return resolved;
}

} // namespace

// Runs the tool once per row and checks the exit code, the message, the size and bytes of standard
// error, and the folder afterwards. The checks are EXPECT, so one failing row does not hide the
// rows after it.
TEST(BakeErrors, BadInputExitsTwoNamesTheProblemAndWritesNothing) {
    for (const BadCase& bad : badInput) {
        SCOPED_TRACE(bad.what);
        // Declared inside the loop so that a file left by one row cannot make a later row fail.
        ScratchFolder scratch;
        // Output goes to a folder apart from the preset file, so anything at all found in it was
        // written by the tool.
        const fs::path out = scratch / "out";
        fs::create_directory(out);
        const fs::path preset = scratch / "preset.json";
        // Written for each row, even those that never pass it to the tool, so that the folder
        // listing expected below is the same for the whole table.
        writeText(preset, bad.preset);

        std::vector<std::string> args = resolve(bad.args, preset, out);
        // A row that names no output gets one, otherwise the check that nothing was written would
        // pass for want of anything to write. A row with its own "-o", such as the one with a bad
        // extension, keeps it and gets no second.
        if (std::find(args.begin(), args.end(), "-o") == args.end()) {
            args.insert(args.end(), {"-o", (out / "mesh.glb").string()});
        }
        // The saved preset is a second file the tool could write too early. For the first row the
        // arguments end up as --set noSuchThing=1 -o out/mesh.glb --save-preset out/saved.json,
        // with out as a full path.
        if (std::find(args.begin(), args.end(), "--save-preset") == args.end()) {
            args.insert(args.end(), {"--save-preset", (out / "saved.json").string()});
        }
        const RunResult run = bake(args, scratch);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        // The excerpt keeps the test log readable if the tool ever prints a huge input back.
        EXPECT_NE(run.err.find(bad.message), std::string::npos) << "stderr: " << run.err.substr(0, 600);
        // The rows with a 900000-byte key and 5024-byte names fail here if the input is echoed
        // whole.
        EXPECT_LT(run.err.size(), 1000u) << "a message quotes at most a short excerpt";
        // Newline and 0x20 to 0x7e pass. A byte such as 0xff fails whether char is signed or not:
        // as a negative value it is below 0x20, as 255 it is above 0x7e.
        EXPECT_TRUE(std::all_of(run.err.begin(), run.err.end(),
                                [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7f); }))
            << "raw bytes reach the terminal: " << run.err.substr(0, 600);
        EXPECT_TRUE(run.out.empty()) << run.out;
        // Comparing the full list also catches a temporary file left beside the preset, outside
        // out.
        EXPECT_TRUE(scratch.entries() == (std::vector<std::string>{"out", "preset.json"}));
        EXPECT_TRUE(fs::is_empty(out)) << "something was written";
    }
}

// The counterpart of the table above, keeping the range checks from growing too strict.
// caveMaskMultiplier=-50 passes here while 21 is refused there, as its clamp has only an upper
// end; a colour component of 200 passes while 300 is refused.
TEST(BakeErrors, ValuesThePanelsDoNotClampAreAcceptedWhenFinite) {
    ScratchFolder scratch;
    // The outer type is spelled out because nested braces alone give the loop no type to deduce.
    // The temporary list lives until the loop ends.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--set", smallGrid, "--set", "gain=1000", "--set", "steepBlend=-3", "--set", "oceanBlend=-1"},
             {"--set", smallGrid, "--set", "capDepth=0", "--set", "caveMaskBaseMultiplier=4", "--set",
              "maskOffset=-20000,0,1e6", "--set", "caveMaskMultiplier=-50"},
             {"--generator", "sphere", "--set", smallSphere, "--set", "shoreHeight=7", "--set",
              "grassCol=0,200,0"},
         }) {
        const RunResult run = bake(args, scratch);
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
}

// Failures of the world: files that cannot be read or written. Each is found
// before any generation starts (the mesh of gridDetail 600 would not even fit
// in the address space these runs get), exits 1 and leaves every file as it was.
TEST(BakeErrors, UnreadableInputAndUnwritableOutputExitOneBeforeAnyWork) {
    ScratchFolder scratch;
    fs::create_directory(scratch / "taken.glb");
    // Gives the folder some content, so that removing or replacing taken.glb would be noticed by
    // the check after the loop.
    fs::create_directory(scratch / "taken.glb" / "inside");
    fs::create_directory(scratch / "folder.json");
    // ASSERT, because without the FIFO its row would meet a missing file and test something else.
    // Opening a FIFO normally blocks until the other end is opened, so a tool that did so before
    // looking at the file type would hang.
    ASSERT_EQ(::mkfifo((scratch / "fifo.json").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((scratch / "fifo.obj").c_str(), 0600), 0);
    // A link to a device: the message has to name both the link and where it leads, and the link
    // itself has to survive.
    fs::create_symlink("/dev/null", scratch / "null.json");
    // The target is relative to the folder of the link, so the link points at itself and following
    // it fails with the system's loop error.
    fs::create_symlink("loop.json", scratch / "loop.json");
    const std::string s = scratch.path.string() + "/";
    // Each row pairs extra arguments with a part of the expected message. /dev/zero has no end, so
    // it must be refused before it is read. /proc/self/mem counts as a regular file and opens, but
    // reading at address 0 fails, which exercises the read error rather than the open error.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-o", s + "missing/planet.glb"}, "cannot create a file in"},
        {{"-o", s + "missing\x1b[2J/planet.glb"}, "missing\\x1b[2J/planet.glb\": cannot create a file in"},
        {{"-o", s + "taken.glb"}, "taken.glb\" is a directory, not a regular file"},
        {{"-o", s + "fifo.obj"}, "fifo.obj\" is a FIFO, not a regular file"},
        {{"--save-preset", s + "missing/p.json"}, "cannot create a file in"},
        {{"--save-preset", s + "null.json"}, "(which leads to \"/dev/null\") is a character device"},
        {{"--save-preset", s + "loop.json"}, "Too many levels of symbolic links"},
        {{"--preset", s + "none.json"}, "cannot open the preset file: No such file or directory"},
        {{"--preset", s + "fifo.json"}, "fifo.json\": a FIFO, not a regular file"},
        {{"--preset", s + "folder.json"}, "folder.json\": a directory, not a regular file"},
        {{"--preset", "/dev/zero"}, "/dev/zero\": a character device, not a regular file"},
        {{"--preset", s + "loop.json"}, "Too many levels of symbolic links"},
        {{"--preset", "/proc/self/mem"}, "cannot read the preset file: Input/output error"},
    };
    // Taken after the setup and compared after each run, since all the rows share this one folder.
    const std::vector<std::string> before = scratch.entries();
    // The address-space limit proves the refusal comes before the mesh's
    // memory is taken. AddressSanitizer's shadow reservation alone exceeds
    // it, so a sanitized build checks the messages and exit codes without it.
#if defined(__SANITIZE_ADDRESS__)
    const bool limitMemory = false;
#else
    const bool limitMemory = true;
#endif
    for (const auto& [args, message] : cases) {
        std::vector<std::string> all = {"--quiet", "--set", "gridDetail=600"};
        all.insert(all.end(), args.begin(), args.end());
        if (limitMemory) {
            // Put in front, so the command becomes prlimit --as=250000000 -- TOOL --quiet --set
            // gridDetail=600 and then the row. The "--" ends prlimit's own options; without it the
            // tool's flags could be read as prlimit's.
            all.insert(all.begin(), {"--as=250000000", "--", VELTRANE_BAKE_PATH});
        }
        // The program must follow the same flag as the prefix above: without the limit, the list
        // holds only the tool's own arguments.
        const RunResult run = runProgram(limitMemory ? "/usr/bin/prlimit" : VELTRANE_BAKE_PATH, all, scratch);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_TRUE(scratch.entries() == before) << "a file was left or replaced";
    }
    EXPECT_TRUE(fs::is_directory(scratch / "taken.glb" / "inside"));
    // Looks at the link rather than its target, so it fails if a saved preset has taken the link's
    // place as a plain file.
    EXPECT_TRUE(fs::is_symlink(scratch / "null.json"));
}

// Parameters inside every range can still leave no ground crossing the grid
// (here the base shape sinks the whole planet): the tool says so and writes nothing.
TEST(BakeErrors, AnEmptyMeshExitsThreeAndWritesNothing) {
    // Starts empty and stays so: both the mesh and the preset are requested below, and neither may
    // appear.
    ScratchFolder scratch;
    const RunResult run =
        bake({"--set", smallGrid, "--set", "noiseRoughnessBase=0", "--set", "noiseLayers=10", "--set",
              "noisePersistence=1", "--set", "noiseScale=0.2", "--set", "capDepth=0", "--set",
              "noiseOffset=60,0,0", "-o", (scratch / "planet.obj").string(), "--save-preset",
              (scratch / "p.json").string()},
             scratch);
    // A code of its own, distinct from 2 for bad input and 1 for failures of the world.
    EXPECT_EQ(run.exitCode, 3) << run.err;
    // The search is case-sensitive, so this capitalised text and the prefixed line checked next
    // are two separate messages, and both must be present.
    EXPECT_NE(run.err.find("The mesh is empty"), std::string::npos) << run.err;
    EXPECT_NE(
        run.err.find("veltrane-bake: the mesh is empty (no surface crosses the grid); nothing was written"),
        std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_TRUE(scratch.entries().empty());
}

TEST(BakeErrors, HelpAndParameterListExitZero) {
    ScratchFolder scratch;
    // Requested output belongs on standard output, so the checks read out and not err.
    const RunResult help = bake({"--help"}, scratch);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--stats-json"), std::string::npos);
    const RunResult list = bake({"--list-parameters"}, scratch);
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("gridDetail"), std::string::npos);
    // The same range that the table above expects in the message for gridDetail=20.
    EXPECT_NE(list.out.find("50 to 16384"), std::string::npos);
}

// Unlike the unwritable paths above, this output path is usable, so the run gets as far as asking
// for the mesh's memory.
TEST(BakeErrors, MemoryThatCannotBeHadExitsOneWithAClearLine) {
#if defined(__SANITIZE_ADDRESS__)
    // Returns from the test at once; the rest is still compiled in such a build but does not run.
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    ScratchFolder scratch;
    // 250 MB of address space holds the tool but not the mesh of gridDetail 600
    // (the grid itself is streamed, a few planes at a time). The mesh's memory
    // is asked for before any sample is computed, so this fails at once.
    const RunResult run = runProgram("/usr/bin/prlimit",
                                     {"--as=250000000", "--", VELTRANE_BAKE_PATH, "--quiet", "--set",
                                      "gridDetail=600", "-o", (scratch / "planet.glb").string()},
                                     scratch);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The text stops before the figure, so a changed estimate does not break the test.
    EXPECT_NE(run.err.find("out of memory: the mesh for gridDetail 600 needs about"), std::string::npos)
        << run.err;
    EXPECT_TRUE(scratch.entries().empty());
}

// The seed is read in decimal only, as the window's Seed field reads it: a
// leading zero does not make it octal.
TEST(BakeErrors, SeedWithALeadingZeroIsDecimal) {
    ScratchFolder scratch;
    // Read as octal, 010 would be 8 and the two saved presets would differ.
    for (const char* seed : {"010", "10"}) {
        const RunResult run = bake({"--set", smallGrid, "--seed", seed, "--save-preset",
                                    (scratch / (std::string("seed") + seed + ".json")).string()},
                                   scratch);
        // ASSERT, because the comparison after the loop needs both files.
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // Compares whole files, so a preset must not record how the seed was typed or the name it was
    // saved under.
    EXPECT_EQ(readText(scratch / "seed010.json"), readText(scratch / "seed10.json"));
}

// The dense huge-offset planet outgrows the vertex budget at a small grid:
// the build stops with a line naming the vertex count, and nothing is written.
TEST(BakeErrors, AMeshOverItsVertexBudgetStopsAndWritesNothing) {
    ScratchFolder scratch;
    const RunResult run = bake({"--set", "gridDetail=60", "--set", "noiseRoughnessBase=245.58", "--set",
                                "noiseOffset=-1e10,7807609840,1908730116", "--max-vertices", "20000", "-o",
                                (scratch / "dense.ply").string()},
                               scratch);
    // Running over the budget counts as a failed run, not as bad usage, although the limit came
    // from the command line.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Split into two searches around the vertex count, which is left unchecked; only the grid size
    // and the 20000 from --max-vertices are fixed.
    EXPECT_NE(run.err.find("the mesh outgrew its memory budget: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" vertices made at gridDetail 60, over the 20000 granted"), std::string::npos)
        << run.err;
    EXPECT_TRUE(scratch.entries().empty());
}
