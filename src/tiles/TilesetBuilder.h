// Builds an OGC 3D Tiles 1.1 tileset in a folder, one level at a time:
// leaves first (each the exact mesh of one brick), then each level above from
// the one below, then tileset.json. A parent is built from its children's
// meshes alone, read back from their work files, so memory is bounded by
// eight tiles, never the planet; the records of the tiles (a few numbers
// each) are all that stays in memory.
//
// The tileset: tileset.json and OUT/tiles/LEVEL/X_Y_Z.glb; every tile has a
// box bounding volume around the planet's centre (the tileset's frame is the
// glTF content's turned z-up, as 3D Tiles reads glTF), REPLACE refinement and
// a geometric error: 0 for a leaf, a parent's own measured deviation plus the
// largest of its children's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "tiles/LeafBrick.h"
#include "tiles/TileLattice.h"

struct TileMesh;

struct TileRecord {
    TileKey key;
    glm::vec3 low{0.0f}, high{0.0f}; // bounds of the content and the children's, glTF frame (mesh space)
    double geometricError = 0.0;
    float ownDeviation = 0.0f; // of the simplified surface from its children's (0 for a leaf)
    uint32_t vertices = 0;
    uint32_t triangles = 0;
    uint64_t contentBytes = 0;
    float nearestRadius = 0.0f; // smallest vertex distance from the centre
    float farthestRadius = 0.0f;
};

struct TilesetOptions {
    bool plain = false; // float attributes, no compression
};

class TilesetBuilder {
public:
    // Creates OUT/tiles and OUT/.work; false with a message when it cannot.
    bool begin(const std::string& outputFolder, const TileLattice& lattice, const TilesetOptions& options,
               std::string& error);
    // One leaf, in any order; a brick with no triangle is skipped.
    bool addLeaf(const LeafBrick& brick, std::string& error);
    // Every tile of a level from the tiles of the level below (which must be
    // complete); each child's work file is removed once its parent is built.
    bool buildLevel(int32_t level, std::string& error);
    // Levels leafLevel - 1 .. 0, then tileset.json; removes the work folder.
    bool finish(std::string& error);

    const std::map<uint64_t, TileRecord>& tiles() const { return records; }
    std::string contentPath(const TileKey& key) const; // relative to the output folder

private:
    std::string workPath(const TileKey& key) const;
    bool storeTile(const TileKey& key, const TileMesh& mesh, float ownDeviation, double childError,
                   std::string& error);
    bool writeTilesetJson(std::string& error) const;

    std::string folder;
    TileLattice grid;
    TilesetOptions settings;
    std::map<uint64_t, TileRecord> records; // by TileKey::packed, so by level, then position
};
