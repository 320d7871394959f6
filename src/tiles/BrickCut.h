// A whole marching-cubes mesh cut into the bricks of a lattice. Every
// triangle lies inside the cube that made it, so its centroid names that
// cube and so its brick; the bricks' triangles together are the mesh's, each
// once, and a vertex on a brick border goes to every brick that uses it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mesh/Vertex.h"
#include "tiles/LeafBrick.h"
#include "tiles/TileLattice.h"

// The bricks that hold at least one triangle, ordered by (bx, by, bz); within
// a brick triangles keep the mesh's order and vertices their first use.
std::vector<LeafBrick> cutIntoBricks(std::span<const Vertex> vertices, std::span<const uint32_t> indices,
                                     const TileLattice& lattice);
