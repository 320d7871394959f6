// Integer arithmetic on the lattice; the quantisation step is a power of two
// so that the integer positions times the step are exact in single precision.
#include "tiles/TileLattice.h"

#include <algorithm>
#include <cmath>

uint64_t TileKey::packed() const {
    // 5 bits of level, 19 bits per coordinate: up to 2^19 tiles per axis
    constexpr uint64_t mask = (uint64_t{1} << 19) - 1;
    return static_cast<uint64_t>(level) << 57 | (static_cast<uint64_t>(x) & mask) << 38 |
           (static_cast<uint64_t>(y) & mask) << 19 | (static_cast<uint64_t>(z) & mask);
}

int32_t TileLattice::leafLevel() const {
    int32_t level = 0;
    while ((int64_t{1} << level) < bricksPerAxis()) {
        ++level;
    }
    return level;
}

int32_t TileLattice::cubeOf(float coordinate) const {
    const double cube = std::floor((static_cast<double>(coordinate) + halfExtent) / (2.0 * halfExtent) *
                                   static_cast<double>(gridDetail));
    return static_cast<int32_t>(std::clamp(cube, 0.0, static_cast<double>(gridDetail - 1)));
}

float TileLattice::quantisationStep() const {
    // a margin of 1 % for vertices a hair outside the grid's faces
    const double needed = 1.01 * static_cast<double>(halfExtent) / 32767.0;
    return static_cast<float>(std::exp2(std::ceil(std::log2(needed))));
}
