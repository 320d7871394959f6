// Where a droplet is on the cube-sphere grid: the cell of a grid position and
// its place inside that cell, shared by every erosion path.
#pragma once

#include <cstdint>

#include "sphere/SphereGrid.h"

namespace erosion {

// Largest random draw; also the divisor that maps a draw onto [0, 1].
constexpr int32_t randomMax = 32767;
// A droplet that arrives at this height or below has reached the sea band.
constexpr float seaLevel = 1.01f;

// Grid cell of one droplet coordinate: trunc(v), kept inside 0..n-1 so that a
// coordinate rounded onto n (a left-edge crossing) or any stray value still
// names a real vertex.
inline int32_t cellCoordinate(float v, int32_t n) {
    if (!(v >= 0.0f)) {
        return 0;
    }
    if (v >= static_cast<float>(n - 1)) {
        return n - 1;
    }
    return static_cast<int32_t>(v);
}

// Position of a droplet coordinate within its cell: v - trunc(v) on the grid.
inline float cellFraction(float v, int32_t n) {
    return v - static_cast<float>(cellCoordinate(v, n));
}

// Vertex at the lower-left corner of the droplet's cell.
inline int32_t cellNode(int32_t n, float x, float y, int32_t face) {
    return sphereGrid::vertexId(n, face, cellCoordinate(y, n), cellCoordinate(x, n));
}

// The droplet random source's step: the C standard's sample generator, each
// draw uniform in 0..randomMax.
inline int32_t nextRandom(uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return static_cast<int32_t>((state / 65536u) % 32768u);
}

} // namespace erosion
