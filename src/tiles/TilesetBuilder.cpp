// Per level: group the finished tiles of the level below by parent, and for
// each parent read its (up to eight) children, join, simplify, measure, write
// its content and its own work file. A level's work is linear in its
// triangles; the JSON is written last from the records alone.
#include "tiles/TilesetBuilder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "files/AtomicFile.h"
#include "tiles/TileGlb.h"
#include "tiles/TileMesh.h"
#include "tiles/TileSimplify.h"

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

// Builds a tileset bottom up: begin prepares the folders, addLeaf stores the bricks, and finish
// builds the upper levels and writes the JSON. Every tile passes through storeTile, which writes
// its content, leaves a work file for its parent and enters a record. The records map is the
// shared state: buildLevel finds its children there, and writeTilesetJson walks it from the root.
// All leaves must be added before finish, which removes the work files at its end.
std::string keyName(const TileKey& key) {
    return std::to_string(key.x) + "_" + std::to_string(key.y) + "_" + std::to_string(key.z);
}

// A box in the tileset's frame (z up) around bounds given in glTF's (y up):
// glTF (x, y, z) is (x, -z, y) there. Half-axes along the frame's axes.
Json boxOf(const glm::vec3& low, const glm::vec3& high, float margin) {
    const glm::dvec3 centre = (glm::dvec3(low) + glm::dvec3(high)) * 0.5;
    const glm::dvec3 half = (glm::dvec3(high) - glm::dvec3(low)) * 0.5 + static_cast<double>(margin);
    // Centre first, then three half-axis vectors. Bounds (0, 1, 2) to (2, 5, 8) without margin
    // give centre (1, -5, 3) and half lengths 1, 3 and 2; the sign change affects the centre but
    // not the lengths.
    return Json::array({centre.x, -centre.z, centre.y, half.x, 0.0, 0.0, 0.0, half.z, 0.0, 0.0, 0.0, half.y});
}

} // namespace

bool TilesetBuilder::begin(const std::string& outputFolder, const TileLattice& lattice,
                           const TilesetOptions& options, std::string& error) {
    folder = outputFolder;
    grid = lattice;
    settings = options;
    records.clear();
    // The order matters: brickCells is tested before leafLevel divides by it. The level limit
    // keeps brick coordinates within the bits that TileKey::packed gives them.
    if (lattice.gridDetail < 1 || lattice.brickCells < 1 || lattice.leafLevel() > 18) {
        error = "the lattice needs at least one cube per axis and brick, and at most 2^18 bricks per axis";
        return false;
    }
    std::error_code failure;
    // Clears an earlier run's tiles, so none remain that the new JSON does not list. Errors from
    // these two removals are not reported.
    fs::remove_all(fs::path(folder) / "tiles", failure);
    fs::remove_all(fs::path(folder) / ".work", failure);
    // The default lattice has 4 bricks per axis and so leafLevel 2, which makes folders 0, 1 and
    // 2.
    for (int32_t level = 0; level <= grid.leafLevel(); ++level) {
        fs::create_directories(fs::path(folder) / "tiles" / std::to_string(level), failure);
        if (failure) {
            error = folder + ": cannot create the tile folders (" + failure.message() + ")";
            return false;
        }
    }
    fs::create_directories(fs::path(folder) / ".work", failure);
    if (failure) {
        error = folder + ": cannot create the work folder (" + failure.message() + ")";
        return false;
    }
    return true;
}

// Serves both as the place on disk below the output folder and as the uri in the JSON, so the two
// cannot drift apart.
std::string TilesetBuilder::contentPath(const TileKey& key) const {
    return "tiles/" + std::to_string(key.level) + "/" + keyName(key) + ".glb";
}

std::string TilesetBuilder::workPath(const TileKey& key) const {
    return (fs::path(folder) / ".work" / (std::to_string(key.level) + "_" + keyName(key) + ".mesh")).string();
}

// The mesh must have at least one vertex, because the bounds start from the first; both callers
// turn away meshes without triangles beforehand.
bool TilesetBuilder::storeTile(const TileKey& key, const TileMesh& mesh, float ownDeviation,
                               double childError, std::string& error) {
    const std::string content = (fs::path(folder) / contentPath(key)).string();
    const TileContentFormat format{settings.plain, grid.quantisationStep()};
    if (!writeTileContent(content, mesh, format, error)) {
        return false;
    }
    // The root has no parent to read it back, so it gets no work file.
    if (key.level > 0 && !writeTileMesh(workPath(key), mesh, error)) {
        return false;
    }
    TileRecord record;
    record.key = key;
    // Starting from a real vertex keeps the origin, the record's default bounds, out of the box.
    record.low = mesh.positions[0];
    record.high = mesh.positions[0];
    record.nearestRadius = glm::length(mesh.positions[0]);
    for (const glm::vec3& p : mesh.positions) {
        record.low = glm::min(record.low, p);
        record.high = glm::max(record.high, p);
        const float radius = glm::length(p);
        record.nearestRadius = std::min(record.nearestRadius, radius);
        record.farthestRadius = std::max(record.farthestRadius, radius);
    }
    record.ownDeviation = ownDeviation;
    // Errors add up along the levels: an own deviation of 0.02 over a worst child of 0.01 gives
    // 0.03.
    record.geometricError = static_cast<double>(ownDeviation) + childError;
    record.vertices = static_cast<uint32_t>(mesh.positions.size());
    record.triangles = static_cast<uint32_t>(mesh.indices.size() / 3);
    std::error_code sizeError;
    record.contentBytes = fs::file_size(content, sizeError);
    // An unreadable size is recorded as 0 and does not fail the tile.
    if (sizeError) {
        record.contentBytes = 0;
    }
    records[key.packed()] = record;
    return true;
}

bool TilesetBuilder::addLeaf(const LeafBrick& brick, std::string& error) {
    const int32_t bricks = grid.bricksPerAxis();
    if (brick.bx < 0 || brick.by < 0 || brick.bz < 0 || brick.bx >= bricks || brick.by >= bricks ||
        brick.bz >= bricks) {
        error = "brick (" + std::to_string(brick.bx) + ", " + std::to_string(brick.by) + ", " +
                std::to_string(brick.bz) + ") lies outside the lattice of " + std::to_string(bricks) +
                " bricks per axis";
        return false;
    }
    // Checked before the mesh is reordered, since meshoptimizer addresses vertices through these
    // indices.
    for (uint32_t index : brick.indices) {
        if (index >= brick.vertices.size()) {
            error = "brick (" + std::to_string(brick.bx) + ", " + std::to_string(brick.by) + ", " +
                    std::to_string(brick.bz) + ") has an index out of range";
            return false;
        }
    }
    TileMesh mesh = tileMeshOf(brick);
    // Cuts an incomplete last triangle: 8 indices become 6.
    mesh.indices.resize(mesh.indices.size() / 3 * 3);
    optimiseTileOrder(mesh);
    // An empty brick leaves neither file nor record, and the upper levels treat a missing record
    // as empty space.
    if (mesh.indices.empty()) {
        return true;
    }
    return storeTile(grid.leafKey(brick.bx, brick.by, brick.bz), mesh, 0.0f, 0.0, error);
}

// Groups first and builds afterwards, because storeTile adds to the records being scanned. The
// error limit doubles per level: with the default lattice a cube is 0.0115, so level 1 allows
// 0.023 and level 0 allows 0.046.
bool TilesetBuilder::buildLevel(int32_t level, std::string& error) {
    // the children of each parent, gathered from the level below
    std::map<uint64_t, std::vector<TileKey>> childrenOf;
    std::map<uint64_t, TileKey> parents;
    for (const auto& [packed, record] : records) {
        if (record.key.level == level + 1) {
            const TileKey parent = record.key.parent();
            childrenOf[parent.packed()].push_back(record.key);
            parents[parent.packed()] = parent;
        }
    }
    // a share of the parent's extent in cubes: the leaves' cube doubled per level up
    const float errorLimit = grid.cubeSize() * std::ldexp(1.0f, grid.leafLevel() - level);
    for (const auto& [packed, parent] : parents) {
        std::vector<TileMesh> children;
        double childError = 0.0;
        for (const TileKey& child : childrenOf[packed]) {
            children.emplace_back();
            // A child that cannot be read stops the build; going on would leave a hole in the
            // parent's surface.
            if (!readTileMesh(workPath(child), children.back(), error)) {
                return false;
            }
            childError = std::max(childError, records[child.packed()].geometricError);
        }
        const TileMesh joined = joinMeshes(children);
        // Frees the children's meshes before simplification allocates its own copies.
        children.clear();
        SimplifiedTile tile = simplifyLockedBorder(joined, errorLimit);
        // Storing needs a vertex, and a missing parent would also cut its children off from the
        // root in the JSON.
        if (tile.mesh.indices.empty()) {
            error = "tile " + contentPath(parent) + ": simplification left no triangle";
            return false;
        }
        if (!storeTile(parent, tile.mesh, tile.deviation, childError, error)) {
            return false;
        }
        // the parent's box holds its children's, whose vertices it may have dropped
        TileRecord& record = records[packed];
        // The children's boxes already cover their own descendants, as levels are built upwards,
        // so one step down is enough. The radii are not widened here; writeTilesetJson takes them
        // over all records.
        for (const TileKey& child : childrenOf[packed]) {
            record.low = glm::min(record.low, records[child.packed()].low);
            record.high = glm::max(record.high, records[child.packed()].high);
        }
        // Removed only after the parent is stored. A failed removal does no harm to the result,
        // since finish clears the whole folder.
        for (const TileKey& child : childrenOf[packed]) {
            std::error_code ignored;
            fs::remove(workPath(child), ignored);
        }
    }
    return true;
}

bool TilesetBuilder::writeTilesetJson(std::string& error) const {
    // A default key is level 0 at (0, 0, 0), the root.
    const auto root = records.find(TileKey{}.packed());
    if (root == records.end()) {
        error = "the tileset is empty: no brick has a triangle";
        return false;
    }
    // One grid step of room on every side allows for positions shifted by quantisation.
    const float margin = grid.quantisationStep();
    float nearest = root->second.nearestRadius;
    float farthest = root->second.farthestRadius;
    // children listed under each parent, built depth first from the records
    const auto tileJson = [&](const auto& self, const TileRecord& record) -> Json {
        Json tile;
        tile["boundingVolume"] = {{"box", boxOf(record.low, record.high, margin)}};
        tile["geometricError"] = record.geometricError;
        tile["refine"] = "REPLACE";
        tile["content"] = {{"uri", contentPath(record.key)}};
        if (record.key.level < grid.leafLevel()) {
            Json children = Json::array();
            // Reverses TileKey::childSlot: slot 5 has the x and z bits set, so parent (1, 0, 1)
            // yields child (3, 0, 3). Slots without a record are passed over.
            for (int32_t slot = 0; slot < 8; ++slot) {
                const TileKey child{record.key.level + 1, 2 * record.key.x + (slot & 1),
                                    2 * record.key.y + (slot >> 1 & 1), 2 * record.key.z + (slot >> 2 & 1)};
                const auto found = records.find(child.packed());
                if (found != records.end()) {
                    children.push_back(self(self, found->second));
                }
            }
            if (!children.empty()) {
                tile["children"] = children;
            }
        }
        return tile;
    };
    // Simplification may have dropped the lowest or highest vertex from the root, so every tile is
    // consulted.
    for (const auto& [packed, record] : records) {
        nearest = std::min(nearest, record.nearestRadius);
        farthest = std::max(farthest, record.farthestRadius);
    }
    Json tileset;
    tileset["asset"] = {{"version", "1.1"}, {"generator", "Veltrane"}};
    // Stays above the root's own error, and above zero even when the root is a leaf with error 0.
    tileset["geometricError"] = 2.0 * root->second.geometricError + static_cast<double>(grid.cubeSize());
    tileset["root"] = tileJson(tileJson, root->second);
    tileset["extras"] = {{"planet",
                          {{"gridDetail", grid.gridDetail},
                           {"brickCells", grid.brickCells},
                           {"levels", grid.leafLevel() + 1},
                           {"nearestRadius", nearest},
                           {"farthestRadius", farthest},
                           {"quantisationStep", grid.quantisationStep()},
                           {"plain", settings.plain}}}};
    const std::string text = tileset.dump(1);
    return writeFileAtomically((fs::path(folder) / "tileset.json").string(), text.data(), text.size(), error);
}

bool TilesetBuilder::finish(std::string& error) {
    // Runs from fine to coarse because each level reads the work files of the one below. With a
    // single brick leafLevel is 0, the loop does nothing and the leaf itself is the root.
    for (int32_t level = grid.leafLevel() - 1; level >= 0; --level) {
        if (!buildLevel(level, error)) {
            return false;
        }
    }
    if (!writeTilesetJson(error)) {
        return false;
    }
    // Reached only on success; after a failure the remaining work files stay until the next begin.
    std::error_code ignored;
    fs::remove_all(fs::path(folder) / ".work", ignored);
    return true;
}
