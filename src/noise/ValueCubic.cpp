// Cubic value noise: hashed lattice values on the 4 x 4 x 4 block of lattice
// lines around the cell, blended with four-point cubics along x, then y, then z.
// The cubics overshoot, so the result can leave [-1, 1] slightly.
//
// Cost: 64 hashes and 21 cubic blends; no table loads.
#include "noise/NoiseGenerator.h"

#include "noise/NoiseLattice.h"

using namespace noise;

namespace {

// Blends the four lattice values of one x row.
inline float blendRow(uint32_t s, const uint32_t (&X)[4], uint32_t Y, uint32_t Z, float t) {
    return cubicBlend(latticeValue(s, X[0], Y, Z), latticeValue(s, X[1], Y, Z), latticeValue(s, X[2], Y, Z),
                      latticeValue(s, X[3], Y, Z), t);
}

// Blends the four rows of one z plane along y.
inline float blendPlane(uint32_t s, const uint32_t (&X)[4], const uint32_t (&Y)[4], uint32_t Z, float t,
                        float u) {
    return cubicBlend(blendRow(s, X, Y[0], Z, t), blendRow(s, X, Y[1], Z, t), blendRow(s, X, Y[2], Z, t),
                      blendRow(s, X, Y[3], Z, t), u);
}

// Primed coordinates of the lattice lines i - 1, i, i + 1 and i + 2.
inline void latticeLines(int32_t i, uint32_t prime, uint32_t (&lines)[4]) {
    lines[1] = static_cast<uint32_t>(i) * prime;
    lines[0] = lines[1] - prime;
    lines[2] = lines[1] + prime;
    lines[3] = lines[1] + prime * 2u;
}

} // namespace

float NoiseGenerator::valueCubicNoise(int32_t seed, float x, float y, float z) {
    const FloorCell cell = floorCell(x, y, z);
    const float t = cell.xr;
    const float u = cell.yr;
    const float w = cell.zr;

    uint32_t X[4];
    uint32_t Y[4];
    uint32_t Z[4];
    latticeLines(cell.xi, primeX, X);
    latticeLines(cell.yi, primeY, Y);
    latticeLines(cell.zi, primeZ, Z);

    const uint32_t s = static_cast<uint32_t>(seed);
    const float value = cubicBlend(blendPlane(s, X, Y, Z[0], t, u), blendPlane(s, X, Y, Z[1], t, u),
                                   blendPlane(s, X, Y, Z[2], t, u), blendPlane(s, X, Y, Z[3], t, u), w);
    return value * valueCubicScale;
}
