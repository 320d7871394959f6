// Perlin gradient noise: hashed cube-edge gradients at the eight corners of the
// integer cell, dotted with the offsets and blended with the quintic fade.
//
// Cost: eight hashes, table loads and dot products, then seven lerps.
#include "noise/NoiseGenerator.h"

#include "noise/NoiseLattice.h"

using namespace noise;

float NoiseGenerator::perlinNoise(int32_t seed, float x, float y, float z) {
    const FloorCell cell = floorCell(x, y, z);
    const float xd0 = cell.xr;
    const float yd0 = cell.yr;
    const float zd0 = cell.zr;
    const float xd1 = xd0 - 1.0f;
    const float yd1 = yd0 - 1.0f;
    const float zd1 = zd0 - 1.0f;

    const float u = fade(xd0);
    const float v = fade(yd0);
    const float w = fade(zd0);

    const uint32_t s = static_cast<uint32_t>(seed);
    const uint32_t X0 = cell.X;
    const uint32_t Y0 = cell.Y;
    const uint32_t Z0 = cell.Z;
    const uint32_t X1 = X0 + primeX;
    const uint32_t Y1 = Y0 + primeY;
    const uint32_t Z1 = Z0 + primeZ;

    // along x, then y, then z
    const float e00 =
        lerp(gradientDot(s, X0, Y0, Z0, xd0, yd0, zd0), gradientDot(s, X1, Y0, Z0, xd1, yd0, zd0), u);
    const float e10 =
        lerp(gradientDot(s, X0, Y1, Z0, xd0, yd1, zd0), gradientDot(s, X1, Y1, Z0, xd1, yd1, zd0), u);
    const float e01 =
        lerp(gradientDot(s, X0, Y0, Z1, xd0, yd0, zd1), gradientDot(s, X1, Y0, Z1, xd1, yd0, zd1), u);
    const float e11 =
        lerp(gradientDot(s, X0, Y1, Z1, xd0, yd1, zd1), gradientDot(s, X1, Y1, Z1, xd1, yd1, zd1), u);
    const float f0 = lerp(e00, e10, v);
    const float f1 = lerp(e01, e11, v);
    return lerp(f0, f1, w) * perlinScale;
}
