// The constant tables of the marching-cubes polygoniser: where a cube's eight
// corners sit, which corners each of its twelve edges joins, and which edges
// carry the triangles for each of the 256 inside/outside corner patterns.
#pragma once

#include <cstdint>

namespace marching {

// Offset of corner n from the cube's lowest grid point; corner n is bit n of
// the cube index.
extern const int32_t cornerOffsets[8][3];

// The twelve edges as (from, to) corners. Every edge runs in the positive
// direction of its axis, so an edge shared by neighbouring cubes is
// interpolated from the same two samples in the same order in each of them.
extern const int32_t edgeCorners[12][2];

// One row per cube index (bit set for an empty corner): up to five triangles
// as edge numbers, padded with -1. Each triangle is counter-clockwise seen
// from the empty side.
extern const int32_t triangleTable[256][16];

} // namespace marching
