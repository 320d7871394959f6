/*
 * Turns brick coordinates into ranges of cubes and judges bricks by squared distance from the
 * origin before they are built. The BrickBounds constructor tabulates the extremes once per
 * coordinate, so provenEmpty only adds table entries, while estimatedCost probes points across the
 * brick. The tables are indexed unchecked, so coordinates must pass contains.
 */
#include "bricks/BrickLattice.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "marching/MarchingCubes.h"

// Rounds up: 1000 cubes in bricks of 256 give 1255 / 256 = 4 bricks. A brick size below 1 gives
// none and avoids the division.
BrickLattice::BrickLattice(int32_t gridDetail, int32_t brickCells)
    : n(gridDetail), cells(brickCells),
      perAxis(brickCells > 0 ? (gridDetail + brickCells - 1) / brickCells : 0) {}

CubeBox BrickLattice::box(const BrickCoords& brick) const {
    const int32_t at[3] = {brick.x, brick.y, brick.z};
    CubeBox result{};
    for (int32_t axis = 0; axis < 3; ++axis) {
        result.from[axis] = at[axis] * cells;
        // With 1000 cubes, brick 3 runs from 768 to 1000, not 1024.
        result.to[axis] = std::min(n, at[axis] * cells + cells);
    }
    return result;
}

bool BrickLattice::contains(const BrickCoords& brick) const {
    return brick.x >= 0 && brick.y >= 0 && brick.z >= 0 && brick.x < perAxis && brick.y < perAxis &&
           brick.z < perAxis;
}

BrickBounds::BrickBounds(const MarchingCubes& generator, const BrickLattice& bricks)
    : planet(generator), lattice(bricks), sampler(generator, generator.noiseSettings) {
    for (int32_t at = 0; at < lattice.bricksPerAxis(); ++at) {
        const CubeBox box = lattice.box(BrickCoords{at, at, at});
        double low = INFINITY;
        double high = 0.0;
        // The end is included, since the last cube's far corner is a sample too. Each index is
        // tried, because in a brick that spans the centre the nearest sample lies inside, not at
        // an end.
        for (int32_t index = box.from[0]; index <= box.to[0]; ++index) {
            const double p = planet.samplePosition(index);
            low = std::min(low, p * p);
            high = std::max(high, p * p);
        }
        least.push_back(low);
        largest.push_back(high);
    }
}

bool BrickBounds::provenEmpty(const BrickCoords& brick) const {
    // summed as the build sums them: x^2 + y^2, then + z^2
    const int32_t inner = sampler.signFromRadius(least[brick.x] + least[brick.y] + least[brick.z]);
    const int32_t outer = sampler.signFromRadius(largest[brick.x] + largest[brick.y] + largest[brick.z]);
    // -1 means the radius does not settle the sign. Two different settled signs would mean that
    // the surface lies between them.
    return inner != -1 && inner == outer;
}

double BrickBounds::estimatedCost(const BrickCoords& brick) const {
    const CubeBox box = lattice.box(brick);
    constexpr int32_t probes = 6; // per axis
    int32_t undecided = 0;
    for (int32_t a = 0; a < probes; ++a) {
        for (int32_t b = 0; b < probes; ++b) {
            for (int32_t c = 0; c < probes; ++c) {
                const int32_t step[3] = {a, b, c};
                double r2 = 0.0;
                for (int32_t axis = 0; axis < 3; ++axis) {
                    const int32_t span = box.to[axis] - box.from[axis];
                    // Both ends are probed: a span of 256 gives offsets 0, 51, 102, 153, 204 and
                    // 256.
                    const double p = planet.samplePosition(box.from[axis] + span * step[axis] / (probes - 1));
                    r2 += p * p;
                }
                undecided += sampler.signFromRadius(r2) == -1 ? 1 : 0;
            }
        }
    }
    const double cubes =
        double(box.to[0] - box.from[0]) * (box.to[1] - box.from[1]) * (box.to[2] - box.from[2]);
    // a brick the radius settles still has its rows searched and cut
    // cubes emitted: a floor of a tenth
    return cubes * (0.1 + static_cast<double>(undecided) / (probes * probes * probes));
}

std::string brickName(const BrickCoords& brick) {
    return std::to_string(brick.x) + "-" + std::to_string(brick.y) + "-" + std::to_string(brick.z);
}
