// A part of the marching-cubes grid built on its own: a box of whole cubes,
// named by global grid indices. Its samples, vertices and triangles are the
// whole build's, computed from the same global indices with the same
// arithmetic, in the same walk order (x, then y, then z) restricted to the
// box; vertices are welded within the box (by the same "%f" keys), so a
// vertex shared with a neighbouring box appears in both.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "marching/MarchingCubes.h"

struct CubeBox {
    int32_t from[3]; // first cube along x, y, z
    int32_t to[3];   // one past the last cube
};

// What a box of cubes produces.
struct BoxMesh {
    std::vector<glm::vec3> positions; // welded vertices, in the order the walk first used them
    std::vector<uint32_t> indices;    // three per triangle, into positions, in walk order
    // Per row of cubes (x, y) of the box, x outermost: where its triangles
    // end in indices (so row r holds indices rowEnds[r - 1] .. rowEnds[r]).
    std::vector<uint32_t> rowEnds;
};

// The vertex record the build makes at a welded position (grey, no normal yet).
Vertex marchingCubesVertex(const glm::vec3& position);

// Builds the cubes of box (within 0 .. gridDetail on every axis, not empty)
// from planet's parameters into mesh, through the fast streamed build. No
// normals: a vertex on the box's faces has triangles outside it too.
BuildStatus buildCubeBox(MarchingCubes& planet, const CubeBox& box, BoxMesh& mesh,
                         const BuildControl& control = {});
