// Where a droplet is on the cube-sphere grid: the cell of a grid position and
// its place inside that cell, shared by every erosion path.
#pragma once

#include <cmath>
#include <cstdint>

#include <glm/vec3.hpp>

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

// A position of the given length moved along its radius to height, written
// once for every erosion path. False, leaving moved as it was, when the result
// is no finite point: a vertex eroded onto the centre has no radius left to
// move along (a height of 0 keeps it there; anything else would be 0 * inf),
// and a length or height that overflowed cannot be scaled to. Erosion then
// halts, so no vertex is ever given a non-finite position.
inline bool alongRadius(const glm::vec3& position, float length, float height, glm::vec3& moved) {
    if (length == 0.0f && height == 0.0f) {
        moved = position;
        return true;
    }
    const glm::vec3 m = position * (1.0f / length) * height;
    if (!std::isfinite(m.x) || !std::isfinite(m.y) || !std::isfinite(m.z)) {
        return false;
    }
    moved = m;
    return true;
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
