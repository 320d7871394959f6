// GPU vertex order and levels of detail, through meshoptimizer.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "exchange/ExportMesh.h"

// Error bound of simplified level i (1 = the first below full detail), as a
// share of the planet's radius: it doubles with each level.
float lodErrorShare(int32_t level);

// Simplified levels 1 .. levels-1 of the triangle list, each simplified from
// the full mesh towards 1/2^i of its triangles, stopping earlier where the
// next collapse would move the surface by more than lodErrorShare(i) *
// radius; where a collapse would take a vertex further than that or leave an
// edge not closed, the level keeps the full mesh's triangles. A level that
// would not have fewer triangles than the one before ends the list, so it
// may be shorter than asked.
std::vector<LodLevel> simplifyLevels(std::span<const glm::vec3> positions, std::span<const uint32_t> indices,
                                     int32_t levels, float radius);

// Orders each level's triangles for the post-transform vertex cache, then the
// vertices by first use, coarsest level first: the coarsest level reads a
// compact prefix of the vertex arrays and each finer one adds to it. Remaps
// positions, normals and colours.
void optimiseVertexOrder(ExportMesh& mesh);

// The ordering of optimiseVertexOrder on the triangle lists alone, for
// vertexCount vertices: reorders indices and the levels' lists in place and
// returns the vertex remap (old index -> new, ~0u for a vertex no triangle
// uses), with kept the number of vertices that remain.
std::vector<uint32_t> orderVertices(std::vector<uint32_t>& indices, std::vector<LodLevel>& coarserLevels,
                                    size_t vertexCount, size_t& kept);
