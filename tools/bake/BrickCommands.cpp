// The brick commands, each a CLI11 subcommand:
//   plan DIR     resolve the parameters as a bake does and write DIR/manifest.json
//   brick DIR    build this task's share of the planned bricks (--task i/N or auto)
//   status DIR   bricks done, failed, and the work left
//   merge DIR    join the bricks into the single bake's mesh file
// Data lives in the folder only, so tasks on any machines that share it (or
// copy it back) take part; see src/bricks/README.md for its layout.
#include "BrickCommands.h"
#include "TilesCommand.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <CLI/CLI.hpp>

#include "BakeOptions.h"
#include "LibraryLines.h"
#include "bricks/BrickFile.h"
#include "bricks/BrickHash.h"
#include "bricks/BrickMerge.h"
#include "bricks/BrickPlan.h"
#include "bricks/BrickTask.h"
#include "exchange/MeshExport.h"
#include "exchange/PlanetPreset.h"
#include "files/AtomicFile.h"
#include "marching/MarchingCubes.h"
#include "params/ParameterSets.h"
#include "params/Seed.h"

namespace {

// Writes the message with the tool's prefix and hands the code straight back, so a command can
// report and leave in one statement: return fail(err, code, text).
int fail(std::ostream& err, int code, const std::string& message) {
    err << "veltrane-bake: " << message << '\n';
    return code;
}

// Formats with a set number of decimals, so 2.5 with three gives "2.500". The length limit passed
// to snprintf keeps a huge value inside the buffer: its text is cut at 63 characters, still
// terminated.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// True only if the whole text is one integer that fits: "12" passes, while "", "+12", " 12" and
// "12x" do not. A minus sign is accepted, so callers check the range themselves. The value is
// untouched when no number can be read, but "12x" leaves 12 in it and still returns false; use it
// only after true.
bool parseWhole(std::string_view text, int64_t& value) {
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && status == std::errc() && end == text.data() + text.size();
}

// Which task this is: "i/N", or "auto" (the batch engine's variables), or
// "auto/N" (an engine that gives the index only, such as a Kubernetes
// Indexed Job). False with a message.
bool resolveTask(const std::string& text, int64_t& index, int64_t& count, std::string& error) {
    const size_t slash = text.find('/');
    const std::string first = text.substr(0, slash);
    const std::string second = slash == std::string::npos ? "" : text.substr(slash + 1);
    // -1 stands for a count not known yet. Text after a slash must be a number even for auto, so
    // "auto/" is refused here, before the environment is looked at.
    count = -1;
    if (slash != std::string::npos && !parseWhole(second, count)) {
        error = "--task expects i/N, auto or auto/N, got \"" + text + "\"";
        return false;
    }
    if (first != "auto") {
        // A plain index needs its N beside it: "3" alone is refused, "3/8" gives index 3 of 8.
        if (slash == std::string::npos || !parseWhole(first, index)) {
            error = "--task expects i/N, auto or auto/N, got \"" + text + "\"";
            return false;
        }
    } else {
        // A variable that is unset and one that holds no whole number count alike as absent.
        auto variable = [](const char* name, int64_t& value) {
            const char* set = std::getenv(name);
            return set != nullptr && parseWhole(set, value);
        };
        int64_t engineCount = -1;
        int64_t minimum = 0;
        // The engines are tried in a fixed order and the first one with a usable index wins; the
        // others are then not consulted, not even for a count.
        if (variable("SLURM_ARRAY_TASK_ID", index)) {
            variable("SLURM_ARRAY_TASK_COUNT", engineCount);
            // an array 1-8 numbers its tasks from 1
            if (variable("SLURM_ARRAY_TASK_MIN", minimum)) {
                // Shares are numbered from 0, so the array's lowest number is taken off: task 3 of
                // an array 1-8 becomes index 2 of 8. Without this, task 8 would fail the range
                // check below and share 0 would never be built.
                index -= minimum;
            }
        } else if (variable("AWS_BATCH_JOB_ARRAY_INDEX", index)) {
            // This index is used as it stands. The last engine variable, tried next, comes with no
            // count, so it works only with auto/N.
            variable("AWS_BATCH_JOB_ARRAY_SIZE", engineCount);
        } else if (!variable("JOB_COMPLETION_INDEX", index)) {
            error = "--task auto found no task index: none of SLURM_ARRAY_TASK_ID, AWS_BATCH_JOB_ARRAY_INDEX "
                    "or JOB_COMPLETION_INDEX is set";
            return false;
        }
        // A count given as auto/N takes precedence; the engine's own number only fills the gap.
        if (count < 0) {
            count = engineCount;
        }
        if (count < 0) {
            error = "--task auto knows this task's index (" + std::to_string(index) +
                    ") but not the number of tasks: give it as --task auto/N";
            return false;
        }
    }
    // The one range check for typed and engine values alike. The index stops one short of the
    // count: 8/8 is refused, and the message names 0 to 7.
    if (count < 1 || index < 0 || index >= count) {
        error = "task index " + std::to_string(index) + " is out of range for " + std::to_string(count) +
                " tasks (0 to " + std::to_string(count - 1) + ")";
        return false;
    }
    return true;
}

struct PlanOptions {
    std::string directory;
    std::string presetPath;
    std::vector<std::string> settings;
    // -1 means no --seed. The type is 64 bits wide so that the full unsigned 32-bit range of seeds
    // fits beside that marker.
    int64_t seed = -1;
    int32_t brickCells = defaultBrickCells;
};

// Settles the parameters in the order defaults, preset, seed, --set, then cuts the volume into
// bricks and writes the manifest the other commands start from. The folder is touched only once
// the parameters, the plan and any manifest already there have passed.
int plan(const PlanOptions& options, bool quiet, std::ostream& out, std::ostream& err) {
    (void)quiet;
    PlanetSettings settings = defaultSettings(GeneratorKind::MarchingCubes);
    std::string error;
    if (!options.presetPath.empty()) {
        Preset preset;
        const PresetFileStatus status = loadPresetFile(options.presetPath, preset, error);
        if (status != PresetFileStatus::Loaded) {
            // A file that cannot be read is a runtime failure (exit 1); one that was read but not
            // accepted is bad input (exit 2).
            return fail(err, status == PresetFileStatus::Unreadable ? bakeFailed : bakeBadUsage, error);
        }
        // A preset that names no generator is accepted, since the settings started out as marching
        // cubes.
        if (preset.hasGenerator && preset.generator != GeneratorKind::MarchingCubes) {
            return fail(err, bakeBadUsage,
                        options.presetPath + ": bricks are for the marching-cubes generator");
        }
        if (!applyPreset(preset, settings, error)) {
            return fail(err, bakeBadUsage, options.presetPath + ": " + error);
        }
    }
    if (options.seed >= 0) {
        // The cast loses nothing: the command line admits 0 to 4294967295 only, and the marker -1
        // is excluded by the test above.
        applySeed(static_cast<uint32_t>(options.seed), settings);
    }
    // Applied last and in command-line order, so an assignment can still change what the preset or
    // the seed has set. The first bad one ends the command.
    for (const std::string& assignment : options.settings) {
        if (!applyAssignment(assignment, settings, error)) {
            return fail(err, bakeBadUsage, "--set " + error);
        }
    }
    BrickPlan plan;
    {
        LibraryOutputCapture library(libraryLinesTo(err));
        if (!makeBrickPlan(settings, options.brickCells, plan, error)) {
            return fail(err, bakeBadUsage, error);
        }
    }
    const std::string& dir = options.directory;
    BrickPlan existing;
    std::string ignored;
    // Bricks already in the folder belong to the manifest beside them, so it may only be replaced
    // by a plan with the same parameters and brick size. Planning the same thing twice is
    // therefore allowed, while a manifest that cannot be read stops the command instead of being
    // overwritten.
    if (std::filesystem::exists(manifestPath(dir))) {
        if (!readManifest(dir, existing, error)) {
            return fail(err, bakeBadUsage, error);
        }
        if (existing.parametersHash != plan.parametersHash || existing.brickCells != plan.brickCells) {
            return fail(err, bakeBadUsage,
                        dir + " holds the plan of other parameters or bricks (parameters " +
                            hashText(existing.parametersHash) + ", bricks of " +
                            std::to_string(existing.brickCells) + "); plan into an empty folder");
        }
    }
    // With an error code passed in, the call reports failure through it instead of throwing, and a
    // folder that exists already is no error.
    std::error_code made;
    std::filesystem::create_directories(bricksFolder(dir), made);
    const std::string text = manifestText(plan);
    // If the folder could not be made, the write is not attempted and has left no text in error;
    // the message below therefore picks its source by the same flag.
    if (made || !writeFileAtomically(manifestPath(dir), text.data(), text.size(), error)) {
        return fail(err, bakeFailed,
                    made ? dir + ": cannot create the folder (" + made.message() + ")" : error);
    }
    const int32_t m = plan.lattice().bricksPerAxis();
    out << "planned gridDetail " << plan.gridDetail << " in bricks of " << plan.brickCells << "^3 cubes ("
        << m << "^3 = " << plan.lattice().brickCount() << "): " << plan.bricks.size() << " to build, "
        << plan.emptyCount << " proven empty | parameters " << hashText(plan.parametersHash) << '\n';
    return bakeDone;
}

// Builds one task's share, brick by brick, on a single planet object. Bricks found done are
// skipped and a failed one does not stop the rest, so running the same task again takes up only
// what is missing.
int bakeBricks(const std::string& dir, const std::string& task, bool quiet, std::ostream& out,
               std::ostream& err) {
    BrickPlan plan;
    std::string error;
    if (!readManifest(dir, plan, error)) {
        return fail(err, bakeBadUsage, error);
    }
    int64_t index = 0;
    int64_t count = 0;
    if (!resolveTask(task, index, count, error)) {
        return fail(err, bakeBadUsage, error);
    }
    const std::vector<BrickCoords> share =
        taskShare(plan, static_cast<int32_t>(index), static_cast<int32_t>(count));
    // The whole share is looked over before the first brick is built, so a folder with another
    // plan's bricks in this share is refused before work is spent. The final false asks for the
    // quick look that status uses too, not a read of every byte.
    for (const BrickCoords& brick : share) {
        if (brickState(dir, plan, brick, nullptr, false) == BrickState::Foreign) {
            return fail(err, bakeBadUsage,
                        bricksFolder(dir) + " holds brick " + brickName(brick) +
                            " of other parameters than its plan (" + hashText(plan.parametersHash) +
                            "): plan and bake into an empty folder");
        }
    }
    // The initial build is deferred because the planet's parameters are set only by the next call;
    // a mesh built at this point would not be the plan's.
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    if (!applyPlanParameters(plan, planet, error)) {
        return fail(err, bakeBadUsage, error);
    }
    const std::string prefix = "task " + std::to_string(index) + "/" + std::to_string(count) + ": ";
    int32_t built = 0;
    int32_t skipped = 0;
    int32_t failed = 0;
    double seconds = 0.0;
    for (size_t b = 0; b < share.size(); ++b) {
        const BrickCoords& brick = share[b];
        const std::string place = prefix + "brick " + brickName(brick) + " (" + std::to_string(b + 1) +
                                  " of " + std::to_string(share.size()) + ")";
        // Looked up again right before building, this time with the default check in place of the
        // quick one. A brick finished since the loop above, by another task for instance, is
        // noticed here.
        if (brickState(dir, plan, brick) == BrickState::Done) {
            ++skipped;
            if (!quiet) {
                err << place << ": done already\n" << std::flush;
            }
            continue;
        }
        BrickRecord record;
        // Declared outside the block so that the library capture has ended by the time the lines
        // below write to err themselves.
        bool baked;
        {
            LibraryOutputCapture library(libraryLinesTo(err));
            baked = bakeBrick(dir, plan, planet, brick, record, error);
        }
        if (!baked) {
            ++failed;
            // Printed even with --quiet, which silences progress lines only.
            err << "veltrane-bake: " << prefix << error << '\n' << std::flush;
            continue;
        }
        ++built;
        // Only bricks built in this run add to the time; skipped ones do not.
        seconds += record.seconds;
        if (!quiet) {
            err << place << ": " << record.vertices << " vertices, " << record.triangles << " triangles, "
                << fixed(record.seconds, 3) << " s, peak RSS " << fixed(record.peakRssMb, 1) << " MB\n"
                << std::flush;
        }
    }
    out << prefix << built << " bricks built, " << skipped << " done already, " << failed << " failed, "
        << fixed(seconds, 3) << " s | peak RSS " << fixed(peakResidentMegabytes(), 1) << " MB\n";
    // One failed brick is enough for exit code 1, which lets a batch engine see the task as
    // failed. A share with no bricks, or with all of them done already, ends as success.
    return failed == 0 ? bakeDone : bakeFailed;
}

// Reads the folder and changes nothing. The exit code is success whenever the manifest can be
// read, even with failed or foreign bricks, so a script must go by the text to know if merging can
// start.
int status(const std::string& dir, std::ostream& out, std::ostream& err) {
    BrickPlan plan;
    std::string error;
    if (!readManifest(dir, plan, error)) {
        return fail(err, bakeBadUsage, error);
    }
    size_t done = 0;
    double doneCost = 0.0;
    double leftCost = 0.0;
    double doneSeconds = 0.0;
    std::vector<std::string> failed;
    std::vector<std::string> foreign;
    for (const BrickPlan::Entry& entry : plan.bricks) {
        BrickRecord record;
        // note: the hashes the files end with only; merge reads every byte
        const BrickState state = brickState(dir, plan, entry.brick, &record, false);
        // Done is settled first, so a failure note still lying beside a finished brick does not
        // list it as failed.
        if (state == BrickState::Done) {
            ++done;
            doneCost += entry.cost;
            doneSeconds += record.seconds;
            continue;
        }
        // Every brick that is not done counts as work left, whether foreign, failed or not begun.
        // The last kind appears in neither list.
        leftCost += entry.cost;
        if (state == BrickState::Foreign) {
            foreign.push_back(brickName(entry.brick));
        } else if (std::filesystem::exists(brickFailurePath(dir, entry.brick))) {
            failed.push_back(brickName(entry.brick));
        }
    }
    out << "bricks done: " << done << " of " << plan.bricks.size() << " (" << plan.emptyCount
        << " more proven empty, never built)\n";
    // Names at most 20 bricks but gives the full number: 23 names print 20 and end in ", ...)",
    // while an empty list prints just the 0.
    auto list = [&](const char* what, const std::vector<std::string>& names) {
        out << what << ": " << names.size();
        for (size_t n = 0; n < names.size() && n < 20; ++n) {
            out << (n == 0 ? " (" : ", ") << names[n];
        }
        out << (names.empty() ? "" : names.size() > 20 ? ", ...)" : ")") << '\n';
    };
    list("failed", failed);
    if (!foreign.empty()) {
        list("of other parameters", foreign);
    }
    // Tested before the case of no brick done, so a plan with nothing to build reports no time
    // left instead of an unknown one.
    if (done == plan.bricks.size()) {
        out << "time left: none; merge with veltrane-bake merge " << dir << " -o FILE\n";
    } else if (done == 0 || doneCost <= 0.0) {
        // Also keeps the division below from a zero cost.
        out << "time left: unknown until a brick is done\n";
    } else {
        // the seconds per unit of estimated work so far, over the work left
        out << "time left: about " << fixed(doneSeconds / doneCost * leftCost, 0)
            << " s of one task's work (divide by the tasks running)\n";
    }
    return bakeDone;
}

// Joins the bricks in one planet object and exports it as a normal mesh. What can be checked
// cheaply, namely the file ending, the manifest and the output path, comes before the long merge.
int merge(const std::string& dir, const std::string& outputPath, bool raw, bool quiet, std::ostream& out,
          std::ostream& err) {
    MeshFormat format = MeshFormat::Glb;
    if (!meshFormatFromPath(outputPath, format)) {
        return fail(err, bakeBadUsage,
                    "cannot tell the mesh format of \"" + outputPath +
                        "\": the output must end in .obj, .ply or .glb");
    }
    BrickPlan plan;
    std::string error;
    if (!readManifest(dir, plan, error)) {
        return fail(err, bakeBadUsage, error);
    }
    if (!checkOutputPath(outputPath, error)) {
        return fail(err, bakeFailed, error);
    }
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    if (!applyPlanParameters(plan, planet, error)) {
        return fail(err, bakeBadUsage, error);
    }
    // Handed to the merge, which calls it with the slabs finished so far and their total; with
    // --quiet it prints nothing.
    const auto progress = [&](int32_t slabs, int32_t total) {
        if (!quiet) {
            err << "merge: slab " << slabs << " of " << total << " of bricks\n" << std::flush;
        }
    };
    if (!mergeBricks(dir, plan, planet, error, progress)) {
        return fail(err, bakeFailed, error);
    }
    // The mesh now comes from the bricks, so the planet must not stay marked for generating it
    // anew.
    planet.regenerate = false;
    // Checked before the export, so no file is written, and given its own exit code to tell it
    // from a failed merge.
    if (planet.indices.empty()) {
        return fail(err, bakeEmptyMesh,
                    "the mesh is empty (no surface crosses the grid); nothing was written");
    }
    std::vector<WrittenMesh> written;
    // The 1 asks for a single level of detail, the full mesh; this command offers no option for
    // more.
    if (!exportPlanet(outputPath, format, planet, ExportOptions{raw, 1}, written, error)) {
        return fail(err, bakeFailed, error);
    }
    // These are the counts of the joined mesh, at three indices per triangle. The counts per file
    // follow separately, since an export without --raw may clean the mesh first.
    out << "merged " << plan.bricks.size() << " bricks: vertices " << planet.vertices.size() << " triangles "
        << planet.indices.size() / 3;
    for (const WrittenMesh& file : written) {
        out << " | wrote " << file.path << ": vertices " << file.vertices << " triangles " << file.triangles;
    }
    out << " | peak RSS " << fixed(peakResidentMegabytes(), 1) << " MB\n";
    return bakeDone;
}

// Goes from the bricks to tiles without calling the merge. The target folder is checked before the
// planet is set up.
int tiles(const std::string& dir, const std::string& folder, bool plain, bool quiet, std::ostream& out,
          std::ostream& err) {
    BrickPlan plan;
    std::string error;
    if (!readManifest(dir, plan, error)) {
        return fail(err, bakeBadUsage, error);
    }
    if (!checkTilesFolder(folder, error)) {
        return fail(err, bakeFailed, error);
    }
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    if (!applyPlanParameters(plan, planet, error)) {
        return fail(err, bakeBadUsage, error);
    }
    TilesWritten written;
    // The brick size is taken from the manifest, not from an option, so the tiles follow the
    // bricks as they were planned. The last field is progress wanted, hence the negated quiet.
    const TilesRequest request{folder, plain, plan.brickCells, !quiet};
    if (!writeBrickTiles(dir, plan, planet, request, err, written, error)) {
        return fail(err, bakeFailed, error);
    }
    out << "tiled " << plan.bricks.size() << " bricks: leaf vertices " << written.leafVertices
        << " triangles " << written.leafTriangles << " | wrote " << folder << "/tileset.json | peak RSS "
        << fixed(peakResidentMegabytes(), 1) << " MB\n";
    return bakeDone;
}

} // namespace

// Decides from the first word alone, before any parsing. Leading --quiet flags are passed over, so
// "--quiet plan DIR" counts as a brick command, while no arguments, --quiet alone or another
// option in front do not. A new subcommand below must also be named here to be recognised.
bool isBrickCommand(const std::vector<std::string>& args) {
    // the command, after any --quiet of the whole tool
    size_t first = 0;
    while (first < args.size() && args[first] == "--quiet") {
        ++first;
    }
    if (first == args.size()) {
        return false;
    }
    const std::string& name = args[first];
    return name == "plan" || name == "brick" || name == "status" || name == "merge" || name == "tiles";
}

int runBrickCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Bakes a marching-cubes planet in bricks, on any number of processes or machines, and merges "
        "them into the same file a single bake writes.",
        "veltrane-bake"};
    // Exactly one subcommand must be given, which the last return of this function relies on.
    app.require_subcommand(1);
    // One variable serves the flag of the whole tool and those of the subcommands, so --quiet may
    // stand before or after the command's name.
    bool quiet = false;
    app.add_flag("--quiet", quiet, "no progress lines on standard error");

    // The parser keeps references to these variables and fills them during parse, so they must
    // live until then.
    PlanOptions planOptions;
    CLI::App* planCommand = app.add_subcommand("plan", "resolve the parameters and write DIR/manifest.json");
    planCommand->add_option("DIR", planOptions.directory, "the bake's folder (created if need be)")
        ->required();
    planCommand->add_option("--preset", planOptions.presetPath, "load parameters from a preset file (JSON)");
    planCommand->add_option("--seed", planOptions.seed, "0 to 4294967295: the offsets of this seed")
        ->check(CLI::Range(int64_t{0}, int64_t{4294967295}));
    // A list option would otherwise take the words after it as well: in "--set A=1 DIR" the folder
    // would become a second assignment. This way each --set takes one value.
    planCommand
        ->add_option("--set", planOptions.settings, "NAME=VALUE, after the preset and seed; repeatable")
        ->allow_extra_args(false);
    planCommand
        ->add_option("--brick-cells", planOptions.brickCells,
                     "cubes along each edge of a brick (default " + std::to_string(defaultBrickCells) + ")")
        ->check(CLI::Range(8, 4096));
    planCommand->add_flag("--quiet", quiet, "no progress lines");

    std::string brickDir;
    std::string task;
    CLI::App* brickCommand = app.add_subcommand("brick", "build this task's share of the planned bricks");
    brickCommand->add_option("DIR", brickDir, "the planned folder")->required();
    brickCommand
        ->add_option(
            "--task", task,
            "i/N: task i (0 to N-1) of N; auto: the engine's index and count (SLURM_ARRAY_TASK_ID and "
            "SLURM_ARRAY_TASK_COUNT, AWS_BATCH_JOB_ARRAY_INDEX and AWS_BATCH_JOB_ARRAY_SIZE); auto/N: "
            "the engine's index (also JOB_COMPLETION_INDEX) of N tasks")
        ->required();
    brickCommand->add_flag("--quiet", quiet, "no progress lines");

    std::string statusDir;
    CLI::App* statusCommand = app.add_subcommand("status", "bricks done, failed, and the time left");
    statusCommand->add_option("DIR", statusDir, "the planned folder")->required();

    std::string mergeDir;
    std::string outputPath;
    bool raw = false;
    CLI::App* mergeCommand = app.add_subcommand("merge", "join the bricks into one mesh file");
    mergeCommand->add_option("DIR", mergeDir, "the planned folder, every brick done")->required();
    mergeCommand->add_option("-o,--output", outputPath, "the mesh file: .obj, .ply or .glb")->required();
    mergeCommand->add_flag("--raw", raw, "the mesh exactly as generated, as the bake's --raw");
    mergeCommand->add_flag("--quiet", quiet, "no progress lines");

    std::string tilesDir;
    std::string tilesFolder;
    bool plainTiles = false;
    CLI::App* tilesCommand = app.add_subcommand("tiles", "a 3D Tiles tileset from the baked bricks");
    tilesCommand->add_option("DIR", tilesDir, "the planned folder, every brick done")->required();
    tilesCommand->add_option("-o,--output", tilesFolder, "the tileset's folder (created when missing)")
        ->required();
    tilesCommand->add_flag("--plain", plainTiles, "plain tiles (float attributes, no compression)");
    tilesCommand->add_flag("--quiet", quiet, "no per-level lines");

    // CLI11's parse of a vector expects the arguments last first, as it takes them off the back.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& failure) {
        // A request for help arrives as an exception too, with exit code 0. The parser's other
        // codes are all turned into the tool's bad-usage code, and the texts go through buffers to
        // the caller's streams.
        std::ostringstream helpText;
        std::ostringstream errorText;
        const int code = app.exit(failure, helpText, errorText);
        out << helpText.str();
        err << errorText.str();
        return code == 0 ? bakeDone : bakeBadUsage;
    }
    if (planCommand->parsed()) {
        return plan(planOptions, quiet, out, err);
    }
    if (brickCommand->parsed()) {
        return bakeBricks(brickDir, task, quiet, out, err);
    }
    if (statusCommand->parsed()) {
        return status(statusDir, out, err);
    }
    if (tilesCommand->parsed()) {
        return tiles(tilesDir, tilesFolder, plainTiles, quiet, out, err);
    }
    // Only merge remains here, as parsing has made sure that one subcommand was given.
    return merge(mergeDir, outputPath, raw, quiet, out, err);
}
