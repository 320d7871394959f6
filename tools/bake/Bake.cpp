// The bake: resolve the parameter set (generator defaults, then the preset,
// then each --set, every value checked before anything runs), generate in
// timed stages, erode if asked, then write the requested files. All input is
// checked before the first file is written, so bad input writes nothing.
#include "Bake.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "BakeOptions.h"
#include "BakeRender.h"
#include "LibraryOutput.h"
#include "exchange/MeshExport.h"
#include "exchange/PlanetPreset.h"
#include "exchange/SurfaceColour.h"
#include "planet/MarchingCubes.h"
#include "planet/Planet.h"
#include "planet/PlanetParameters.h"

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

std::unique_ptr<Planet> makeGenerator(GeneratorKind kind) {
    if (kind == GeneratorKind::MarchingCubes) {
        return std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    }
    return std::make_unique<Planet>();
}

// The marching-cubes rebuild, step by step: the grid, its fill, then the
// steps of MarchingCubes::generate (empty the arrays, polygonise every cube
// with x outermost, compute the normals) so that each stage is timed on its
// own; the bake tests hold the result to generate's, byte for byte.
bool generateMarchingCubes(MarchingCubes& planet, StageSeconds& seconds, Progress& progress,
                           std::ostream& err, std::string& error) {
    const int32_t n = planet.gridDetail;
    if (!planet.densityGrid.resize(n + 1)) {
        error = "out of memory: the density grid for gridDetail " + std::to_string(n) + " needs " +
                megabytes(static_cast<double>(DensityGrid::bytesFor(n + 1)));
        return false;
    }
    LibraryOutput library(err);

    progress.begin("filling the density grid (" + std::to_string(n + 1) + "^3 samples)");
    Clock::time_point start = Clock::now();
    planet.fillDensityGrid();
    seconds.fill = secondsSince(start);
    progress.end(seconds.fill);

    progress.begin("polygonising " + std::to_string(n) + "^3 cubes");
    start = Clock::now();
    planet.vertices.clear();
    planet.indices.clear();
    planet.vertexLookup.clear();
    for (int32_t x = 0; x < n; ++x) {
        for (int32_t y = 0; y < n; ++y) {
            for (int32_t z = 0; z < n; ++z) {
                planet.polygoniseCube(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
            }
        }
    }
    seconds.mesh = secondsSince(start);
    progress.end(seconds.mesh);

    progress.begin("computing normals");
    start = Clock::now();
    planet.computeNormals();
    seconds.normals = secondsSince(start);
    progress.end(seconds.normals);
    return true;
}

// The surface generator's generate, step by step so each stage is timed.
void generateSphere(Planet& planet, StageSeconds& seconds, Progress& progress, std::ostream& err) {
    LibraryOutput library(err);
    planet.dropletsDone = 0;
    planet.erosionHalted = false;

    progress.begin("building the sphere grid (" + std::to_string(planet.meshDetail) + " per face edge)");
    Clock::time_point start = Clock::now();
    planet.buildVertices();
    planet.buildIndices();
    seconds.mesh = secondsSince(start);
    progress.end(seconds.mesh);

    progress.begin("displacing by the terrain height");
    start = Clock::now();
    planet.applyHeights();
    seconds.fill = secondsSince(start);
    progress.end(seconds.fill);

    progress.begin("computing normals");
    start = Clock::now();
    planet.computeNormals();
    seconds.normals = secondsSince(start);
    progress.end(seconds.normals);

    progress.begin("building erosion brushes");
    start = Clock::now();
    planet.buildErosionBrushes();
    seconds.erosion = secondsSince(start);
    progress.end(seconds.erosion);
}

// Runs erosion batches until the count or the droplet budget is reached, or
// the erosion halts on a height that is not a number; returns the batches run.
int64_t erode(Planet& planet, int64_t batches, StageSeconds& seconds, Progress& progress, std::ostream& err) {
    LibraryOutput library(err);
    const Clock::time_point start = Clock::now();
    int64_t done = 0;
    while (done < batches && planet.dropletsDone < planet.dropletBudget && !planet.erosionHalted) {
        planet.erodeStep();
        ++done;
        progress.batch(done, batches);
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

void printSummary(std::ostream& out, const BakeOptions& options, const Planet& planet,
                  const StageSeconds& seconds, int64_t erosionBatches) {
    const size_t triangles = planet.indices.size() / 3;
    if (options.statsJson) {
        const auto rounded = [](double value) { return std::round(value * 1e6) / 1e6; };
        nlohmann::ordered_json stats;
        stats["generator"] = generatorName(options.generator);
        stats["vertices"] = planet.vertices.size();
        stats["triangles"] = triangles;
        stats["erosion_batches"] = erosionBatches;
        stats["droplets"] = planet.dropletsDone;
        stats["seconds"] = {{"fill", rounded(seconds.fill)},       {"mesh", rounded(seconds.mesh)},
                            {"normals", rounded(seconds.normals)}, {"erosion", rounded(seconds.erosion)},
                            {"output", rounded(seconds.output)},   {"total", rounded(seconds.total)}};
        stats["peak_rss_mb"] = std::round(peakResidentMegabytes() * 10.0) / 10.0;
        out << stats.dump() << '\n' << std::flush;
        return;
    }
    char line[320];
    std::snprintf(line, sizeof(line),
                  "vertices %zu triangles %zu | fill %.3f s, mesh %.3f s, normals %.3f s, erosion %.3f s "
                  "(%lld batches), output %.3f s, total %.3f s | peak RSS %.1f MB\n",
                  planet.vertices.size(), triangles, seconds.fill, seconds.mesh, seconds.normals,
                  seconds.erosion, static_cast<long long>(erosionBatches), seconds.output, seconds.total,
                  peakResidentMegabytes());
    out << line << std::flush;
}

// Generator defaults, then the preset, then each --set. Returns an exit code
// on bad input.
int resolveParameters(const BakeOptions& options, const Preset& preset, PlanetSettings& settings,
                      std::ostream& err) {
    std::string error;
    if (!options.presetPath.empty() && !applyPreset(preset, settings, error)) {
        return fail(err, bakeBadUsage, options.presetPath + ": " + error);
    }
    for (const std::string& assignment : options.settings) {
        if (!applyAssignment(assignment, settings, error)) {
            return fail(err, bakeBadUsage, "--set " + error);
        }
    }
    return bakeDone;
}

int writeOutputs(const BakeOptions& options, Planet& planet, const PlanetSettings& settings,
                 Progress& progress, std::ostream& err) {
    std::string error;
    if (!options.outputPath.empty()) {
        progress.begin("writing " + options.outputPath);
        const Clock::time_point start = Clock::now();
        const ExportOptions exportOptions{options.raw, options.lodLevels};
        if (!exportPlanet(options.outputPath, options.outputFormat, planet, exportOptions, error)) {
            progress.end(secondsSince(start));
            return fail(err, bakeFailed, error);
        }
        progress.end(secondsSince(start));
    }
    if (!options.savePresetPath.empty() && !writePresetFile(options.savePresetPath, settings, error)) {
        return fail(err, bakeFailed, error);
    }
    if (!options.pngPath.empty()) {
        progress.begin("rendering " + options.pngPath);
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
        if (!readPresetFile(options.presetPath, preset, error)) {
            return fail(err, bakeBadUsage, error);
        }
        if (preset.hasGenerator) {
            if (options.generatorGiven && preset.generator != options.generator) {
                return fail(err, bakeBadUsage,
                            options.presetPath + ": the preset is for the " +
                                generatorName(preset.generator) + " generator, but --generator is " +
                                generatorName(options.generator));
            }
            options.generator = preset.generator;
        }
    }
    if ((options.erodeAll || options.erodeBatches > 0) && options.generator != GeneratorKind::Sphere) {
        return fail(err, bakeBadUsage, "--erode needs the sphere generator (--generator sphere)");
    }

    std::unique_ptr<Planet> planet;
    {
        LibraryOutput library(err);
        planet = makeGenerator(options.generator);
    }
    PlanetSettings settings = captureSettings(*planet);
    if (const int code = resolveParameters(options, preset, settings, err); code != bakeDone) {
        return code;
    }
    applySettings(settings, *planet);

    if (!options.pngPath.empty() && !displayAvailable(error)) {
        return fail(err, bakeFailed, error);
    }

    Progress progress(err, !options.quiet && isatty(STDERR_FILENO) == 1);
    StageSeconds seconds;
    const Clock::time_point start = Clock::now();
    int64_t erosionBatches = 0;
    if (auto* marchingCubes = dynamic_cast<MarchingCubes*>(planet.get())) {
        if (!generateMarchingCubes(*marchingCubes, seconds, progress, err, error)) {
            return fail(err, bakeFailed, error);
        }
    } else {
        generateSphere(*planet, seconds, progress, err);
        const int64_t batches = options.erodeAll ? batchesForWholeBudget(*planet) : options.erodeBatches;
        erosionBatches = erode(*planet, batches, seconds, progress, err);
    }
    planet->regenerate = false;

    const Clock::time_point outputStart = Clock::now();
    if (const int code = writeOutputs(options, *planet, settings, progress, err); code != bakeDone) {
        return code;
    }
    seconds.output = secondsSince(outputStart);
    seconds.total = secondsSince(start);
    printSummary(out, options, *planet, seconds, erosionBatches);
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
