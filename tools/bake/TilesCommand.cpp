// Cut, colour, then hand the bricks to the tileset builder one at a time
// (each brick's memory is released once its leaf is written), then the
// levels above. Reports per level: tiles, triangles, bytes and seconds.
#include "TilesCommand.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

#include "bricks/BrickFile.h"
#include "bricks/BrickPlan.h"
#include "exchange/SurfaceColour.h"
#include "marching/MarchingCubes.h"
#include "tiles/BrickCut.h"
#include "tiles/TilesetBuilder.h"

namespace fs = std::filesystem;

// Call it before a long bake, so that an unusable folder is found early. It creates missing parent
// folders too, and an existing folder passes whatever it holds.
bool checkTilesFolder(const std::string& folder, std::string& error) {
    std::error_code failure;
    fs::create_directories(folder, failure);
    // create_directories returns false for a folder that already exists, so its return value is
    // ignored: the error code and the is_directory test decide.
    if (failure || !fs::is_directory(folder)) {
        error = folder + ": cannot create the tileset folder" +
                (failure ? " (" + failure.message() + ")" : std::string(" (a file of that name exists)"));
        return false;
    }
    return true;
}

namespace {

// Adds the bricks to a new tileset, one at a time (coloured as the export
// colours vertices), builds its levels and reports them. nextBrick fills the
// next brick and returns true, or returns false at the end (with error set
// when it failed).
template <typename NextBrick>
bool buildTileset(const Planet& planet, const TileLattice& lattice, const TilesRequest& request,
                  std::ostream& err, TilesWritten& written, std::string& error, NextBrick&& nextBrick) {
    // The clock covers everything nextBrick does. Reading brick files is therefore in the reported
    // seconds, while writePlanetTiles cuts its mesh before this point and that time is not.
    const auto start = std::chrono::steady_clock::now();
    TilesetBuilder builder;
    if (!builder.begin(request.folder, lattice, TilesetOptions{request.plain}, error)) {
        return false;
    }
    LeafBrick brick;
    while (nextBrick(brick)) {
        // Colours must be set before addLeaf, which takes the vertices as they are at that moment.
        for (Vertex& v : brick.vertices) {
            v.colour = surfaceColour(planet, v.position, v.normal);
        }
        // The totals are added to what the caller passed in, so written should start at zero.
        // Three indices make a triangle: 36 indices count as 12.
        written.leafVertices += brick.vertices.size();
        written.leafTriangles += brick.indices.size() / 3;
        if (!builder.addLeaf(brick, error)) {
            return false;
        }
        // Emptying the brick here frees its arrays before the next one is fetched, so two bricks'
        // meshes are not held at once.
        brick = LeafBrick();
    }
    // A false from nextBrick means either the end or a failure, and only error tells them apart.
    // It must therefore be empty on entry: leftover text would skip finish and fail a good run.
    if (!error.empty() || !builder.finish(error)) {
        return false;
    }
    if (request.report) {
        struct LevelSum {
            size_t tiles = 0, triangles = 0;
            uint64_t bytes = 0;
            double error = 0.0;
        };
        // The map is ordered, so the lines come out by rising level number.
        std::map<int32_t, LevelSum> levels;
        uint64_t total = 0;
        for (const auto& [packed, record] : builder.tiles()) {
            LevelSum& sum = levels[record.key.level];
            ++sum.tiles;
            sum.triangles += record.triangles;
            sum.bytes += record.contentBytes;
            // Sizes are summed over a level, but the error kept is the largest of its tiles.
            sum.error = std::max(sum.error, record.geometricError);
            total += record.contentBytes;
        }
        for (const auto& [level, sum] : levels) {
            // MB here is a million bytes: 2,500,000 bytes print as 2.50.
            char line[160];
            std::snprintf(line, sizeof(line),
                          "tiles: level %d: %zu tiles, %zu triangles, %.2f MB, geometric error up to %.6f\n",
                          level, sum.tiles, sum.triangles, static_cast<double>(sum.bytes) / 1e6, sum.error);
            err << line;
        }
        char line[160];
        std::snprintf(line, sizeof(line), "tiles: %zu tiles in %zu levels, %.2f MB (%s), %.3f s\n",
                      builder.tiles().size(), levels.size(), static_cast<double>(total) / 1e6,
                      request.plain ? "plain" : "compressed",
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        err << line << std::flush;
    }
    return true;
}

} // namespace

bool writePlanetTiles(const Planet& planet, const TilesRequest& request, std::ostream& err,
                      TilesWritten& written, std::string& error) {
    // This test must precede the cast below, which is unchecked at run time.
    if (planet.kind() != GeneratorKind::MarchingCubes) {
        error = "--tiles needs the marching-cubes generator";
        return false;
    }
    const auto& marchingCubes = static_cast<const MarchingCubes&>(planet);
    TileLattice lattice;
    lattice.gridDetail = marchingCubes.gridDetail;
    lattice.brickCells = request.brickCells;
    std::vector<LeafBrick> bricks = cutIntoBricks(planet.vertices, planet.indices, lattice);
    size_t next = 0;
    return buildTileset(planet, lattice, request, err, written, error, [&](LeafBrick& brick) {
        if (next == bricks.size()) {
            return false;
        }
        // Each brick is moved out and handed over once; next lives outside the lambda and keeps
        // the place between calls.
        brick = std::move(bricks[next++]);
        return true;
    });
}

bool writeBrickTiles(const std::string& directory, const BrickPlan& plan, const MarchingCubes& planet,
                     const TilesRequest& request, std::ostream& err, TilesWritten& written,
                     std::string& error) {
    // The brick size comes from the plan that the files were baked with; request.brickCells is not
    // used here.
    TileLattice lattice;
    lattice.gridDetail = plan.gridDetail;
    lattice.brickCells = plan.brickCells;
    size_t next = 0;
    return buildTileset(planet, lattice, request, err, written, error, [&](LeafBrick& brick) {
        if (next == plan.bricks.size()) {
            return false;
        }
        const BrickCoords coords = plan.bricks[next++].brick;
        BrickCoords read{};
        // On failure the message is already in error, which makes buildTileset stop without
        // finishing the tileset.
        if (!readBrickMesh(brickFilePath(directory, coords), brick.vertices, brick.indices, read, error)) {
            return false;
        }
        brick.bx = read.x;
        brick.by = read.y;
        brick.bz = read.z;
        return true;
    });
}
