// One brick of the marching-cubes lattice as the tiler takes it: the exact
// mesh of the brick's cubes, with its own vertex array. Vertex colour is the
// display colour (sRGB 0..1) the tile's vertices get.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/Vertex.h"

struct LeafBrick {
    int32_t bx = 0, by = 0, bz = 0; // brick coordinates, 0 .. bricksPerAxis - 1
    std::vector<Vertex> vertices;   // the vertices the brick's triangles use
    std::vector<uint32_t> indices;  // triangle list into vertices
};
