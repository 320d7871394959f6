// A parent tile from its children: their meshes joined (vertices they share
// on their common borders welded into one), then simplified with the joined
// mesh's outer border locked. The border is where the parent meets its
// neighbours; locked, it stays the leaves' own border at every level, so
// tiles of any two levels meet without a crack.
#pragma once

#include <cstdint>
#include <span>

#include "tiles/TileMesh.h"

// The children's meshes as one, vertices with the same position, normal and
// colour (the same vertex of the planet) merged, triangles with a repeated
// vertex dropped.
TileMesh joinMeshes(std::span<const TileMesh> children);

struct SimplifiedTile {
    TileMesh mesh;          // the vertices its triangles use, in vertex fetch order
    float deviation = 0.0f; // largest distance of a joined vertex from the simplified surface
};

// Simplifies towards a quarter of the triangles (the surface of eight
// children fills about four), collapsing no edge whose error would exceed
// errorLimit (mesh units); the deviation is measured afterwards.
SimplifiedTile simplifyLockedBorder(const TileMesh& joined, float errorLimit);

// Orders a tile's triangles for the vertex cache and its vertices by first use.
void optimiseTileOrder(TileMesh& mesh);
