// The lattice a tileset is cut on: the marching-cubes grid of gridDetail
// cubes per axis over -halfExtent..+halfExtent in mesh units, in bricks of
// brickCells^3 cubes, and the octree over the bricks. Level leafLevel holds
// one tile per brick; each level above halves the tiles per axis, up to the
// one root tile at level 0 that covers the whole grid.
#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

struct TileKey {
    int32_t level = 0;
    int32_t x = 0, y = 0, z = 0; // tile coordinates at its level: 0 .. 2^level - 1

    // A number unique to the key, ordered by level first.
    uint64_t packed() const;
    TileKey parent() const { return {level - 1, x >> 1, y >> 1, z >> 1}; }
    // Which of its parent's eight children this is, 0..7.
    int32_t childSlot() const { return (x & 1) | (y & 1) << 1 | (z & 1) << 2; }
    bool operator==(const TileKey&) const = default;
};

struct TileLattice {
    int32_t gridDetail = 200; // cubes per axis
    int32_t brickCells = 64;  // cubes per brick edge
    float halfExtent = 1.15f; // the grid spans -halfExtent .. +halfExtent in mesh units

    int32_t bricksPerAxis() const { return (gridDetail + brickCells - 1) / brickCells; }
    // The smallest level at which one tile per brick fits: 2^leafLevel >= bricksPerAxis.
    int32_t leafLevel() const;
    float cubeSize() const { return 2.0f * halfExtent / static_cast<float>(gridDetail); }
    // The cube (0 .. gridDetail - 1) along one axis that a coordinate lies in.
    int32_t cubeOf(float coordinate) const;
    // The leaf tile of a brick.
    TileKey leafKey(int32_t bx, int32_t by, int32_t bz) const { return {leafLevel(), bx, by, bz}; }
    // The step of the positions' quantisation, shared by every tile so that
    // vertices two tiles share quantise alike: the smallest power of two at
    // which the grid's extent fits 16-bit signed integers.
    float quantisationStep() const;
};
