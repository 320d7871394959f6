// Id arithmetic of the cube-sphere's six n x n face grids, shared by the mesh
// construction and the droplet erosion.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sphereGrid {

constexpr int32_t faceCount = 6;
// Largest n whose 6n^2 vertex ids still fit a signed 32-bit id.
constexpr int32_t maxDetail = 18918;

// A grid needs at least two vertices per edge; larger ones must keep ids in int32.
constexpr bool validDetail(int32_t n) {
    return n >= 2 && n <= maxDetail;
}

constexpr size_t vertexCount(int32_t n) {
    return static_cast<size_t>(faceCount) * n * n;
}

// Index in the vertex array of the vertex at (face, row, column).
constexpr int32_t vertexId(int32_t n, int32_t face, int32_t row, int32_t column) {
    return n * (n * face + row) + column;
}

// Carries a droplet position (x along columns, y along rows, in grid units)
// that left its face across exactly one edge onto the adjacent face. A top or
// bottom crossing (y >= n or y < 0) lands on the new face's edge row, dropping
// the overshoot; a side crossing between faces 0..3 (x < 0 or x >= n) keeps
// it. x or y in [n-1, n) is the face's own edge cell and is left alone.
void crossFaceEdge(int32_t n, float& x, float& y, int32_t& face);

} // namespace sphereGrid
