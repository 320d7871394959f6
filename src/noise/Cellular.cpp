// Cellular (Worley) noise: one feature point per integer cell, displaced from
// the cell's corner by a hashed unit offset times the jitter; the result is
// built from the two smallest distances (or the nearest cell's hash).
//
// Cost: 27 cells (the 3 x 3 x 3 block around the nearest lattice point), each a
// hash, a table load and a distance; a fast inverse-square-root step when
// Euclidean distances are asked for.
#include "noise/NoiseGenerator.h"

#include "noise/NoiseLattice.h"

#include <bit>
#include <cmath>
#include <limits>

using namespace noise;

namespace {

struct NearestTwo {
    float d0 = largestFloat; // smallest distance measure
    float d1 = largestFloat; // second smallest
    uint32_t closestHash = 0;
};

// Scans the 27 cells around (rx, ry, rz). Equal distances keep the cell met
// first (x outermost, z innermost).
template <typename Distance>
NearestTwo searchCells(uint32_t s, float x, float y, float z, float jitter, Distance distance) {
    const int32_t rx = latticeRound(x);
    const int32_t ry = latticeRound(y);
    const int32_t rz = latticeRound(z);
    NearestTwo n;
    for (int32_t cx = rx - 1; cx <= rx + 1; ++cx) {
        const uint32_t X = static_cast<uint32_t>(cx) * primeX;
        const float px = static_cast<float>(cx) - x;
        for (int32_t cy = ry - 1; cy <= ry + 1; ++cy) {
            const uint32_t Y = static_cast<uint32_t>(cy) * primeY;
            const float py = static_cast<float>(cy) - y;
            for (int32_t cz = rz - 1; cz <= rz + 1; ++cz) {
                const uint32_t h = hashWord(s, X, Y, static_cast<uint32_t>(cz) * primeZ);
                const float* o = cellOffsets3D + (h & (255u << 2));
                const float vx = px + jitter * o[0];
                const float vy = py + jitter * o[1];
                const float vz = (static_cast<float>(cz) - z) + jitter * o[2];
                const float d = distance(vx, vy, vz);
                const float nearer = d < n.d1 ? d : n.d1;
                n.d1 = nearer > n.d0 ? nearer : n.d0;
                if (d < n.d0) {
                    n.d0 = d;
                    n.closestHash = h;
                }
            }
        }
    }
    return n;
}

// One Newton step on the classic inverse-square-root estimate, times d.
inline float fastSqrt(float d) {
    const float r = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<uint32_t>(d) >> 1));
    return d * r * (1.5f - 0.5f * d * r * r);
}

} // namespace

float NoiseGenerator::cellularNoise(int32_t seedValue, float x, float y, float z) const {
    // note: NaN distances never win a comparison and would leave the initial
    // maxima in place, so NaN is passed on explicitly.
    if (anyNaN(x, y, z)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    x = clampCoordinate(x);
    y = clampCoordinate(y);
    z = clampCoordinate(z);
    const uint32_t s = static_cast<uint32_t>(seedValue);
    const float jitter = cellJitter * cellJitterScale;

    NearestTwo n;
    switch (static_cast<CellDistance>(cellDistance)) {
    case CellDistance::Manhattan:
        n = searchCells(s, x, y, z, jitter, [](float vx, float vy, float vz) {
            return std::fabs(vx) + std::fabs(vy) + std::fabs(vz);
        });
        break;
    case CellDistance::Hybrid:
        n = searchCells(s, x, y, z, jitter, [](float vx, float vy, float vz) {
            return (std::fabs(vx) + std::fabs(vy) + std::fabs(vz)) + (vx * vx + vy * vy + vz * vz);
        });
        break;
    default: // Euclidean, EuclideanSquared and unknown values measure squared length
        n = searchCells(s, x, y, z, jitter,
                        [](float vx, float vy, float vz) { return vx * vx + vy * vy + vz * vz; });
        break;
    }

    if (static_cast<CellDistance>(cellDistance) == CellDistance::Euclidean) {
        if (cellReturn >= 1) {
            n.d0 = fastSqrt(n.d0);
        }
        if (cellReturn >= 2) {
            n.d1 = fastSqrt(n.d1);
        }
    }

    switch (static_cast<CellReturn>(cellReturn)) {
    case CellReturn::CellValue:
        return hashToUnit(n.closestHash);
    case CellReturn::NearestDistance:
        return n.d0 - 1.0f;
    case CellReturn::SecondDistance:
        return n.d1 - 1.0f;
    case CellReturn::DistanceMean:
        return (n.d1 + n.d0) * 0.5f - 1.0f;
    case CellReturn::DistanceDifference:
        return n.d1 - n.d0 - 1.0f;
    case CellReturn::DistanceProduct:
        return n.d1 * n.d0 * 0.5f - 1.0f;
    case CellReturn::DistanceRatio:
        return n.d0 / n.d1 - 1.0f;
    default:
        return 0.0f;
    }
}
