// Lattice helpers shared by the noise kinds: coordinate conversion, the
// multiplicative hash, and the interpolation curves.
//
// Kept inline here so each kind's evaluation compiles into one straight-line
// body. Hash words are uint32_t so that every product and sum wraps modulo 2^32
// with defined behaviour; the float constants are given by their exact bit
// patterns.
#pragma once

#include "noise/NoiseGenerator.h"

#include <bit>
#include <cstdint>

namespace noise {

constexpr float fromBits(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

constexpr float openSimplex2SScale = fromBits(0x4110BC86u); // 9.046026
constexpr float openSimplex2Scale = fromBits(0x4202C6F2u);  // 32.694283
constexpr float perlinScale = fromBits(0x3F770517u);        // 0.9649214
constexpr float valueCubicScale = fromBits(0x3FC00000u);    // 1.5
constexpr float cellJitterScale = fromBits(0x3ECAD353u);    // 0.39614353
constexpr float largestFloat = fromBits(0x7F7FFFFFu);       // 3.4028235e38
constexpr float hashToUnitScale = fromBits(0x30000000u);    // 2^-31
constexpr float belowOne = fromBits(0x3F7FFFFFu);           // largest float below 1

// note: floats just below 2^31 are spaced 128 apart, so these bounds keep
// truncation and the one-below step of latticeFloor inside int32.
constexpr float latticeMax = 2147483520.0f;
constexpr float latticeMin = -2147483520.0f;

// Clamps a coordinate to the range the lattice can index; NaN passes through.
// Identity for every coordinate whose cell fits in int32.
inline float clampCoordinate(float v) {
    if (v < latticeMin) {
        return latticeMin;
    }
    if (v > latticeMax) {
        return latticeMax;
    }
    return v;
}

// Truncation toward zero, defined for every float: saturates beyond the
// lattice range and maps NaN to 0.
inline int32_t truncateToLattice(float v) {
    if (!(v == v)) {
        return 0;
    }
    return static_cast<int32_t>(clampCoordinate(v));
}

// Truncation toward zero, minus 1 for negative values (so -2 maps to -3 and
// leaves a fractional part of 1; neighbouring cells agree on their shared face).
inline int32_t latticeFloor(float v) {
    const int32_t i = truncateToLattice(v);
    return v < 0.0f ? i - 1 : i;
}

// The lattice cell below a point, shared by the kinds built on the integer
// lattice: the clamped point's lattice floor, the offset inside the cell and
// the primed corner coordinates.
struct FloorCell {
    int32_t xi, yi, zi; // lattice floor
    float xr, yr, zr;   // offset inside the cell, in [0, 1]
    uint32_t X, Y, Z;   // primed corner: xi * primeX and so on, wrapped
};

inline FloorCell floorCell(float x, float y, float z) {
    x = clampCoordinate(x);
    y = clampCoordinate(y);
    z = clampCoordinate(z);
    FloorCell cell;
    cell.xi = latticeFloor(x);
    cell.yi = latticeFloor(y);
    cell.zi = latticeFloor(z);
    cell.xr = x - static_cast<float>(cell.xi);
    cell.yr = y - static_cast<float>(cell.yi);
    cell.zr = z - static_cast<float>(cell.zi);
    cell.X = static_cast<uint32_t>(cell.xi) * primeX;
    cell.Y = static_cast<uint32_t>(cell.yi) * primeY;
    cell.Z = static_cast<uint32_t>(cell.zi) * primeZ;
    return cell;
}

// Nearest lattice line, halves away from zero.
inline int32_t latticeRound(float v) {
    return truncateToLattice(v >= 0.0f ? v + 0.5f : v - 0.5f);
}

// Truncation of (offset - v) for differences in (-2, 0], that is -1 or 0. Written
// as a comparison so a NaN never reaches a float-to-int conversion.
inline int32_t truncationMask(float offset, float v) {
    return offset - v <= -1.0f ? -1 : 0;
}

inline uint32_t hashWord(uint32_t s, uint32_t X, uint32_t Y, uint32_t Z) {
    return (s ^ X ^ Y ^ Z) * hashMultiplier;
}

// Signed hash word scaled into [-1, 1). note: the int-to-float rounding would
// carry the top 64 words to exactly 1.0, so the result is held below 1.
inline float hashToUnit(uint32_t h) {
    const float v = static_cast<float>(static_cast<int32_t>(h)) * hashToUnitScale;
    return v > belowOne ? belowOne : v;
}

// Dot product of the offset with the hashed cube-edge gradient of a lattice point.
inline float gradientDot(uint32_t s, uint32_t X, uint32_t Y, uint32_t Z, float dx, float dy, float dz) {
    uint32_t h = hashWord(s, X, Y, Z);
    h ^= h >> 15;
    const float* g = gradients3D + (h & (63u << 2));
    return dx * g[0] + dy * g[1] + dz * g[2];
}

// Pseudo-random value of a lattice point in [-1, 1).
inline float latticeValue(uint32_t s, uint32_t X, uint32_t Y, uint32_t Z) {
    uint32_t h = hashWord(s, X, Y, Z);
    h *= h;
    h ^= h << 19;
    return hashToUnit(h);
}

inline float pow4(float a) {
    const float a2 = a * a;
    return a2 * a2;
}

inline float lerp(float a, float b, float t) {
    return a + t * (b - a);
}
inline float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}
inline float hermite(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// Cubic through b and c at t = 0 and 1, shaped by the outer points a and d.
inline float cubicBlend(float a, float b, float c, float d, float t) {
    const float p = (d - c) - (a - b);
    return p * t * t * t + ((a - b) - p) * t * t + (c - a) * t + b;
}

inline bool anyNaN(float x, float y, float z) {
    return x != x || y != y || z != z;
}

} // namespace noise
