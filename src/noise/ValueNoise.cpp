// Value noise: a hashed pseudo-random value at each corner of the integer cell,
// blended trilinearly with the cubic Hermite curve. Lies in [-1, 1).
//
// Cost: eight hashes and seven lerps; no table loads.
#include "noise/NoiseGenerator.h"

#include "noise/NoiseLattice.h"

using namespace noise;

float NoiseGenerator::valueNoise(int32_t seed, float x, float y, float z) {
    const FloorCell cell = floorCell(x, y, z);
    const float u = hermite(cell.xr);
    const float v = hermite(cell.yr);
    const float w = hermite(cell.zr);

    const uint32_t s = static_cast<uint32_t>(seed);
    const uint32_t X0 = cell.X;
    const uint32_t Y0 = cell.Y;
    const uint32_t Z0 = cell.Z;
    const uint32_t X1 = X0 + primeX;
    const uint32_t Y1 = Y0 + primeY;
    const uint32_t Z1 = Z0 + primeZ;

    // along x, then y, then z
    const float e00 = lerp(latticeValue(s, X0, Y0, Z0), latticeValue(s, X1, Y0, Z0), u);
    const float e10 = lerp(latticeValue(s, X0, Y1, Z0), latticeValue(s, X1, Y1, Z0), u);
    const float e01 = lerp(latticeValue(s, X0, Y0, Z1), latticeValue(s, X1, Y0, Z1), u);
    const float e11 = lerp(latticeValue(s, X0, Y1, Z1), latticeValue(s, X1, Y1, Z1), u);
    const float f0 = lerp(e00, e10, v);
    const float f1 = lerp(e01, e11, v);
    const float value = lerp(f0, f1, w);
    // note: a blend of values below 1 can still round up to 1 when a weight is
    // exactly 1, so the documented range is enforced here.
    return value > belowOne ? belowOne : value;
}
