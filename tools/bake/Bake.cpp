// The bake: resolve the parameter set (generator defaults, then the preset,
// then each --set, every value checked before anything runs), build through
// the generator's own buildMesh with each stage timed, erode if asked, then
// write the requested files. All input is
// checked before the first file is written, so bad input writes nothing.
#include "Bake.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "BakeOptions.h"
#include "LibraryLines.h"
#include "PictureRequest.h"
#include "TilesCommand.h"
#include "exchange/FiniteValues.h"
#include "exchange/Heightmap.h"
#include "exchange/LodFiles.h"
#include "exchange/MeshExport.h"
#include "exchange/PlanetPreset.h"
#include "exchange/SurfaceColour.h"
#include "files/AtomicFile.h"
#include "files/AtomicFileSet.h"
#include "files/PrintableText.h"
#include "marching/MarchingCubes.h"
#include "marching/MeshBudget.h"
#include "mesh/BuildStages.h"
#include "params/NoisePrecision.h"
#include "params/PlanetParameters.h"
#include "params/Seed.h"
#include "sphere/ErosionBatch.h"
#include "sphere/Planet.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Progress lines on the error stream, only when it is a terminal.
class Progress {
public:
    Progress(std::ostream& errorStream, bool enabled) : err(errorStream), on(enabled) {}

    void begin(const std::string& what) {
        if (on) {
            err << what << "..." << std::flush;
        }
    }
    void end(double seconds) {
        if (on) {
            char text[32];
            std::snprintf(text, sizeof(text), " %.3f s\n", seconds);
            err << text << std::flush;
        }
    }
    // Rewrites one line at most ten times a second.
    void batch(int64_t done, int64_t total) {
        const Clock::time_point now = Clock::now();
        if (on && now - lastBatchLine >= std::chrono::milliseconds(100)) {
            lastBatchLine = now;
            err << "\rerosion: batch " << done << " of " << total << std::flush;
        }
    }
    void batchesDone(int64_t done, int64_t total, double seconds) {
        if (on && total > 0) {
            char text[96];
            std::snprintf(text, sizeof(text), "\rerosion: %lld of %lld batches, %.3f s\n",
                          static_cast<long long>(done), static_cast<long long>(total), seconds);
            err << text << std::flush;
        }
    }

private:
    std::ostream& err;
    bool on;
    Clock::time_point lastBatchLine{};
};

struct StageSeconds {
    double fill = 0.0;    // density grid, or the terrain heights of the sphere
    double mesh = 0.0;    // polygonise and weld, or the sphere's grid and seams
    double normals = 0.0; // area-weighted vertex normals
    double erosion = 0.0; // erosion brushes and droplet batches
    double output = 0.0;  // writing the mesh, the preset and the picture
    double total = 0.0;

    double& of(BuildStage stage) {
        switch (stage) {
        case BuildStage::Fill:
            return fill;
        case BuildStage::Mesh:
            return mesh;
        case BuildStage::Normals:
            return normals;
        case BuildStage::Erosion:
            break;
        }
        return erosion;
    }
};

// What a stage of the planet's build is doing, for the progress line.
std::string describeStage(const Planet& planet, BuildStage stage) {
    const auto* marchingCubes =
        planet.kind() == GeneratorKind::MarchingCubes ? static_cast<const MarchingCubes*>(&planet) : nullptr;
    switch (stage) {
    case BuildStage::Fill:
        return marchingCubes != nullptr ? "filling the density grid (" +
                                              std::to_string(marchingCubes->gridDetail + 1) + "^3 samples)"
                                        : "displacing by the terrain height";
    case BuildStage::Mesh:
        return marchingCubes != nullptr
                   ? "polygonising " + std::to_string(marchingCubes->gridDetail) + "^3 cubes"
                   : "building the sphere grid (" + std::to_string(planet.meshDetail) + " per face edge)";
    case BuildStage::Normals:
        return "computing normals";
    case BuildStage::Erosion:
        break;
    }
    return "building erosion brushes";
}

// The one timer of the bake: the library reports each stage of its own build
// here, which adds the stage's seconds up and shows it as a progress line.
class StageClock final : public BuildStageListener {
public:
    StageClock(const Planet& timedPlanet, StageSeconds& stageSeconds, Progress& stageProgress)
        : planet(timedPlanet), seconds(stageSeconds), progress(stageProgress) {}

    void stageBegins(BuildStage stage) override {
        progress.begin(describeStage(planet, stage));
        start = Clock::now();
    }
    void stageEnds(BuildStage stage) override {
        const double elapsed = secondsSince(start);
        seconds.of(stage) += elapsed;
        progress.end(elapsed);
    }

private:
    const Planet& planet;
    StageSeconds& seconds;
    Progress& progress;
    Clock::time_point start{};
};

int fail(std::ostream& err, int code, const std::string& message) {
    err << "veltrane-bake: " << message << '\n';
    return code;
}

std::string megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.0f MB", bytes / 1e6);
    return text;
}

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6; // ru_maxrss is in KiB on Linux
}

// Largest address space the process has held (VmPeak), which is what a
// memory limit such as prlimit --as counts.
double peakVirtualMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmPeak:", 0) == 0) {
            return std::strtod(line.c_str() + 7, nullptr) * 1024.0 / 1e6; // the value is in kB
        }
    }
    return 0.0;
}

std::unique_ptr<Planet> makeGenerator(GeneratorKind kind) {
    if (kind == GeneratorKind::MarchingCubes) {
        return std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    }
    return std::make_unique<Planet>();
}

// Builds the mesh through the generator's own buildMesh (the path update
// takes), timing each stage it reports. The marching-cubes build streams its
// grid, so only the mesh itself can run out of memory.
bool buildPlanet(Planet& planet, StageSeconds& seconds, Progress& progress, std::ostream& err,
                 std::string& error) {
    if (planet.kind() == GeneratorKind::MarchingCubes) {
        auto& marchingCubes = static_cast<MarchingCubes&>(planet);
        const int32_t n = marchingCubes.gridDetail;
        if (!marchingCubes.reserveMeshMemory()) {
            error = "out of memory: the mesh for gridDetail " + std::to_string(n) + " needs about " +
                    megabytes(static_cast<double>(MarchingCubes::expectedMeshBytes(n))) +
                    "; bake it in bricks instead (veltrane-bake plan DIR, brick DIR --task i/N, merge DIR)";
            return false;
        }
    }
    LibraryOutputCapture library(libraryLinesTo(err));
    StageClock clock(planet, seconds, progress);
    planet.stageListener = &clock;
    const bool built = planet.buildMesh();
    planet.stageListener = nullptr;
    const auto* marchingCubes =
        planet.kind() == GeneratorKind::MarchingCubes ? static_cast<const MarchingCubes*>(&planet) : nullptr;
    if (!built && marchingCubes != nullptr && marchingCubes->overBudgetVertices != 0) {
        error = "the mesh outgrew its memory budget: " + std::to_string(marchingCubes->overBudgetVertices) +
                " vertices made at gridDetail " + std::to_string(marchingCubes->gridDetail) + ", over the " +
                std::to_string(marchingCubes->grantedVertices) + " granted (about " +
                megabytes(static_cast<double>(marchingCubes->grantedVertices) *
                          static_cast<double>(meshBudget::bytesPerBuiltVertex())) +
                "; --max-vertices sets the budget); nothing was written";
    } else if (!built) {
        error = "out of memory (the parameters ask for a larger mesh than fits)";
    } else if (planet.kind() == GeneratorKind::MarchingCubes) {
        static_cast<const MarchingCubes&>(planet).reportBuildProblems();
    }
    return built;
}

// Runs erosion batches until the count or the droplet budget is reached, or
// the erosion halts on a height that is not a number; returns the batches run.
// The batches are erodeStep's without its upload, and the normals (which only
// the last batch's positions decide) are recomputed once at the end.
int64_t erode(Planet& planet, int64_t batches, StageSeconds& seconds, Progress& progress, std::ostream& err) {
    LibraryOutputCapture library(libraryLinesTo(err));
    const Clock::time_point start = Clock::now();
    int64_t done = 0;
    bool eroded = false;
    erosion::BatchOptions options;
    options.refreshNormals = false;
    while (done < batches && planet.dropletsDone < planet.dropletBudget && !planet.erosionHalted) {
        eroded = erosion::runBatch(planet, options) || eroded;
        ++done;
        progress.batch(done, batches);
    }
    if (eroded) {
        erosion::refreshNormals(planet);
    }
    const double elapsed = secondsSince(start);
    progress.batchesDone(done, batches, elapsed);

    seconds.erosion += elapsed;
    return done;
}

int64_t batchesForWholeBudget(const Planet& planet) {
    const int64_t perBatch = planet.dropletsPerUpdate > 0 ? planet.dropletsPerUpdate : 1;
    return (int64_t{planet.dropletBudget} - planet.dropletsDone + perBatch - 1) / perBatch;
}

// The summary names what was built (the generator's arrays) apart from what
// was written (each mesh file's own counts, after cleaning and per level).
void printSummary(std::ostream& out, const BakeOptions& options, const Planet& planet,
                  const std::vector<WrittenMesh>& written, const StageSeconds& seconds,
                  int64_t erosionBatches) {
    const size_t triangles = planet.indices.size() / 3;
    if (options.statsJson) {
        const auto rounded = [](double value) { return std::round(value * 1e6) / 1e6; };
        nlohmann::ordered_json stats;
        stats["generator"] = generatorName(options.generator);
        stats["built"] = {{"vertices", planet.vertices.size()}, {"triangles", triangles}};
        nlohmann::ordered_json files = nlohmann::ordered_json::array();
        for (const WrittenMesh& file : written) {
            files.push_back(
                {{"file", file.path}, {"vertices", file.vertices}, {"triangles", file.triangles}});
        }
        stats["written"] = files;
        stats["erosion_batches"] = erosionBatches;
        stats["droplets"] = planet.dropletsDone;
        stats["seconds"] = {{"fill", rounded(seconds.fill)},       {"mesh", rounded(seconds.mesh)},
                            {"normals", rounded(seconds.normals)}, {"erosion", rounded(seconds.erosion)},
                            {"output", rounded(seconds.output)},   {"total", rounded(seconds.total)}};
        stats["peak_rss_mb"] = std::round(peakResidentMegabytes() * 10.0) / 10.0;
        stats["peak_vm_mb"] = std::round(peakVirtualMegabytes() * 10.0) / 10.0;
        out << stats.dump() << '\n' << std::flush;
        return;
    }
    std::string line = "built: vertices " + std::to_string(planet.vertices.size()) + " triangles " +
                       std::to_string(triangles) + " | ";
    for (const WrittenMesh& file : written) {
        line += "wrote " + printableExcerpt(file.path) + ": vertices " + std::to_string(file.vertices) +
                " triangles " + std::to_string(file.triangles) + " | ";
    }
    char stages[320];
    std::snprintf(stages, sizeof(stages),
                  "fill %.3f s, mesh %.3f s, normals %.3f s, erosion %.3f s "
                  "(%lld batches), output %.3f s, total %.3f s | peak RSS %.1f MB\n",
                  seconds.fill, seconds.mesh, seconds.normals, seconds.erosion,
                  static_cast<long long>(erosionBatches), seconds.output, seconds.total,
                  peakResidentMegabytes());
    out << line << stages << std::flush;
}

// Generator defaults, then the preset, then the seed's offsets, then each
// --set. Returns an exit code on bad input.
int resolveParameters(const BakeOptions& options, const Preset& preset, PlanetSettings& settings,
                      std::ostream& err) {
    std::string error;
    if (!options.presetPath.empty() && !applyPreset(preset, settings, error)) {
        return fail(err, bakeBadUsage, quotedPath(options.presetPath) + ": " + error);
    }
    if (options.seed.has_value()) {
        applySeed(*options.seed, settings);
    }
    for (const std::string& assignment : options.settings) {
        if (!applyAssignment(assignment, settings, error)) {
            return fail(err, bakeBadUsage, "--set " + error);
        }
    }
    return bakeDone;
}

// Every file the options ask for, in the order they are written: the mesh,
// the heightmap's images and sidecar, the preset, the picture.
std::vector<std::pair<std::string, std::string>> outputFiles(const BakeOptions& options) {
    std::vector<std::pair<std::string, std::string>> files; // option, path
    if (!options.outputPath.empty()) {
        files.emplace_back("-o", options.outputPath);
        for (int32_t level = 1; level < options.lodLevels; ++level) {
            files.emplace_back("--lod", lodFilePath(options.outputPath, level));
        }
    }
    if (!options.heightmapPath.empty()) {
        const bool marchingCubes = options.generator == GeneratorKind::MarchingCubes;
        for (const std::string& file : heightmapFiles(options.heightmapPath, marchingCubes)) {
            files.emplace_back("--heightmap", file);
        }
    }
    if (!options.savePresetPath.empty()) {
        files.emplace_back("--save-preset", options.savePresetPath);
    }
    if (!options.pngPath.empty()) {
        files.emplace_back("--png", options.pngPath);
    }
    return files;
}

// Each output could be written now, and no two name the same file.
bool checkOutputs(const BakeOptions& options, std::string& error) {
    std::vector<std::pair<std::string, std::string>> identities; // identity, what
    for (const auto& [option, path] : outputFiles(options)) {
        std::string identity;
        if (!checkOutputPath(path, error, &identity)) {
            return false;
        }
        const std::string what = option + " " + quotedPath(path);
        for (const auto& [otherIdentity, other] : identities) {
            if (otherIdentity == identity) {
                error = other + " and " + what + " name the same file; nothing was written";
                return false;
            }
        }
        identities.emplace_back(identity, what);
    }
    return true;
}

int writeOutputs(const BakeOptions& options, Planet& planet, const PlanetSettings& settings,
                 std::vector<WrittenMesh>& meshFiles, Progress& progress, std::ostream& err) {
    // Every file is staged and named only when all are complete, so a
    // failure anywhere leaves every old file as it was and no new one.
    AtomicFileSet outputs;
    std::string error;
    if (!options.outputPath.empty()) {
        progress.begin("writing " + quotedPath(options.outputPath));
        const Clock::time_point start = Clock::now();
        const ExportOptions exportOptions{options.raw, options.lodLevels};
        if (!exportPlanet(options.outputPath, options.outputFormat, planet, exportOptions, meshFiles,
                          error)) {
            progress.end(secondsSince(start));
            return fail(err, bakeFailed, error);
        }
        progress.end(secondsSince(start));
        if (const std::string missing = missingLevelsText(exportOptions, meshFiles.size());
            !missing.empty()) {
            err << "veltrane-bake: note: " << missing << "\n";
        }
    }
    if (!options.tilesPath.empty()) {
        progress.begin("writing the tileset " + options.tilesPath);
        const Clock::time_point start = Clock::now();
        TilesWritten tiles;
        const TilesRequest request{options.tilesPath, options.plainTiles, options.brickCells, !options.quiet};
        // note: the tiles are read back as their parents are built, so they
        // are named as they are written; the folder was checked up front
        bool done = false;
        {
            AtomicFileSet::Pause tilesNamedAtOnce;
            done = writePlanetTiles(planet, request, err, tiles, error);
        }
        progress.end(secondsSince(start));
        if (!done) {
            return fail(err, bakeFailed, error);
        }
        meshFiles.push_back(
            WrittenMesh{options.tilesPath + "/tileset.json", tiles.leafVertices, tiles.leafTriangles});
    }
    if (!options.heightmapPath.empty()) {
        progress.begin("writing the heightmap " + quotedPath(options.heightmapPath));
        const Clock::time_point start = Clock::now();
        std::vector<std::string> written;
        const bool done = writeHeightmap(options.heightmapPath, planet, written, error);
        progress.end(secondsSince(start));
        if (!done) {
            return fail(err, bakeFailed, error);
        }
    }
    if (!options.savePresetPath.empty() && !writePresetFile(options.savePresetPath, settings, error)) {
        return fail(err, bakeFailed, error);
    }
    if (!options.pngPath.empty()) {
        progress.begin("rendering " + quotedPath(options.pngPath));
        const Clock::time_point start = Clock::now();
        RenderRequest request;
        request.path = options.pngPath;
        request.width = options.pngWidth;
        request.height = options.pngHeight;
        request.shaderDirectory = options.shaderDirectory;
        const bool written = renderPlanetPng(planet, request, err, error);
        progress.end(secondsSince(start));
        if (!written) {
            return fail(err, bakeFailed, error);
        }
    }
    if (!outputs.commit(error)) {
        return fail(err, bakeFailed, error);
    }
    return bakeDone;
}

int bake(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    BakeOptions options;
    if (const std::optional<int> finished = parseBakeOptions(args, options, out, err)) {
        return *finished;
    }

    // The preset may name the generator; the command line must agree with it.
    Preset preset;
    std::string error;
    if (!options.presetPath.empty()) {
        const PresetFileStatus status = loadPresetFile(options.presetPath, preset, error);
        if (status != PresetFileStatus::Loaded) {
            return fail(err, status == PresetFileStatus::Unreadable ? bakeFailed : bakeBadUsage, error);
        }
        if (preset.hasGenerator) {
            if (options.generatorGiven && preset.generator != options.generator) {
                return fail(err, bakeBadUsage,
                            quotedPath(options.presetPath) + ": the preset is for the " +
                                generatorName(preset.generator) + " generator, but --generator is " +
                                generatorName(options.generator));
            }
            options.generator = preset.generator;
        }
    }
    if (!options.tilesPath.empty() && options.generator != GeneratorKind::MarchingCubes) {
        return fail(err, bakeBadUsage, "--tiles needs the marching-cubes generator");
    }
    if ((options.erodeAll || options.erodeBatches > 0) && options.generator != GeneratorKind::Sphere) {
        return fail(err, bakeBadUsage, "--erode needs the sphere generator (--generator sphere)");
    }

    std::unique_ptr<Planet> planet;
    {
        LibraryOutputCapture library(libraryLinesTo(err));
        planet = makeGenerator(options.generator);
    }
    PlanetSettings settings = captureSettings(*planet);
    if (const int code = resolveParameters(options, preset, settings, err); code != bakeDone) {
        return code;
    }
    applySettings(settings, *planet);
    if (planet->kind() == GeneratorKind::MarchingCubes) {
        static_cast<MarchingCubes&>(*planet).vertexBudget = options.maxVertices;
    }

    if (!options.pngPath.empty() &&
        (!displayAvailable(error) || !shaderFilesReadable(options.shaderDirectory, error))) {
        return fail(err, bakeFailed, error);
    }
    if (!options.savePresetPath.empty() && !presetWritable(settings, error)) {
        return fail(err, bakeNotFinite, quotedPath(options.savePresetPath) + ": not saved: " + error);
    }
    // Every output is checked before any work, so a path that cannot be
    // written, or two outputs naming one file, fail now, not after the
    // whole generation.
    if (!checkOutputs(options, error)) {
        return fail(err, bakeFailed, error);
    }
    if (!options.tilesPath.empty() && !checkTilesFolder(options.tilesPath, error)) {
        return fail(err, bakeFailed, error);
    }

    // admitted values that push noise layers past float precision: said, not refused
    if (const std::string warning = noisePrecisionWarning(*planet); !warning.empty()) {
        err << "veltrane-bake: note: " << warning << "\n";
    }

    Progress progress(err, !options.quiet && isatty(STDERR_FILENO) == 1);
    StageSeconds seconds;
    const Clock::time_point start = Clock::now();
    int64_t erosionBatches = 0;
    if (!buildPlanet(*planet, seconds, progress, err, error)) {
        return fail(err, bakeFailed, error);
    }
    if (planet->kind() == GeneratorKind::Sphere) {
        const int64_t wholeBudget = batchesForWholeBudget(*planet);
        const int64_t batches = options.erodeAll ? wholeBudget : options.erodeBatches;
        if (batches > wholeBudget) {
            err << "veltrane-bake: note: --erode " << batches
                << " asks for more than the droplet budget holds; "
                << "erosion ends after " << wholeBudget << " batches\n";
        }
        erosionBatches = erode(*planet, batches, seconds, progress, err);
        if (planet->erosionHalted) {
            err << "\nveltrane-bake: note: erosion stopped after " << erosionBatches << " of " << batches
                << " batches on a height it could not move soundly; the mesh is kept as eroded so far\n";
        }
    }
    planet->regenerate = false;
    if (planet->indices.empty()) {
        return fail(err, bakeEmptyMesh,
                    "the mesh is empty (no surface crosses the grid); nothing was written");
    }

    // note: checked once here, so no writer prepares or writes anything
    // from a mesh that would be refused.
    if (const std::string vertex = firstNonFiniteVertex(*planet); !vertex.empty()) {
        return fail(err, bakeNotFinite,
                    "the generated mesh cannot be written: " + vertex +
                        ", which is not a finite number; nothing was written");
    }

    const Clock::time_point outputStart = Clock::now();
    std::vector<WrittenMesh> meshFiles;
    if (const int code = writeOutputs(options, *planet, settings, meshFiles, progress, err);
        code != bakeDone) {
        return code;
    }
    seconds.output = secondsSince(outputStart);
    seconds.total = secondsSince(start);
    printSummary(out, options, *planet, meshFiles, seconds, erosionBatches);
    return bakeDone;
}

} // namespace

int runBake(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // note: the library throws nothing itself, but a growing mesh array can
    // fail to allocate; that ends the bake with a clear line, not an abort.
    try {
        return bake(args, out, err);
    } catch (const std::bad_alloc&) {
        return fail(err, bakeFailed, "out of memory (the parameters ask for a larger mesh than fits)");
    }
}
