// OpenSimplex2S: two interleaved cubic lattices offset by half a cell (a
// body-centred cubic lattice once skewed), each vertex contributing a radial
// kernel (0.75 - r^2)^4 times a hashed gradient.
//
// Cost: exactly eight vertices are examined (the two nearest, then a choice per
// axis and the second-lattice vertices left over), each at most a hash, a table
// load and a dot product; no loops, no allocation.
#include "noise/NoiseGenerator.h"

#include "noise/NoiseLattice.h"

using namespace noise;

namespace {

// One lattice vertex: adds its kernel a^4 times the gradient dot when it reaches
// the point.
inline void addVertex(float& value, float a, uint32_t s, uint32_t X, uint32_t Y, uint32_t Z, float dx,
                      float dy, float dz) {
    if (a > 0.0f) {
        value = value + pow4(a) * gradientDot(s, X, Y, Z, dx, dy, dz);
    }
}

} // namespace

float NoiseGenerator::openSimplex2SNoise(int32_t seed, float x, float y, float z) {
    // cell corner and fractional position
    const FloorCell cell = floorCell(x, y, z);
    const float xr = cell.xr;
    const float yr = cell.yr;
    const float zr = cell.zr;
    const uint32_t X = cell.X;
    const uint32_t Y = cell.Y;
    const uint32_t Z = cell.Z;
    const uint32_t s = static_cast<uint32_t>(seed);
    const uint32_t s2 = s + secondLatticeSeed;

    // per axis: mask -1 in the upper half of the cell, else 0, and its sign
    const int32_t mXi = truncationMask(-0.5f, xr);
    const int32_t mYi = truncationMask(-0.5f, yr);
    const int32_t mZi = truncationMask(-0.5f, zr);
    const uint32_t mXu = static_cast<uint32_t>(mXi);
    const uint32_t mYu = static_cast<uint32_t>(mYi);
    const uint32_t mZu = static_cast<uint32_t>(mZi);
    const float mX = static_cast<float>(mXi);
    const float mY = static_cast<float>(mYi);
    const float mZ = static_cast<float>(mZi);
    const float sX = static_cast<float>(mXi | 1);
    const float sY = static_cast<float>(mYi | 1);
    const float sZ = static_cast<float>(mZi | 1);

    // A: nearer corner of the first lattice, B: farther one, C: base vertex of
    // the second lattice, D: its neighbour on the far side
    const uint32_t XA = X + (mXu & primeX);
    const uint32_t YA = Y + (mYu & primeY);
    const uint32_t ZA = Z + (mZu & primeZ);
    const uint32_t XB = X + (~mXu & primeX);
    const uint32_t YB = Y + (~mYu & primeY);
    const uint32_t ZB = Z + (~mZu & primeZ);
    const uint32_t XC = X + primeX;
    const uint32_t YC = Y + primeY;
    const uint32_t ZC = Z + primeZ;
    const uint32_t XD = X + (mXu & (primeX * 2u));
    const uint32_t YD = Y + (mYu & (primeY * 2u));
    const uint32_t ZD = Z + (mZu & (primeZ * 2u));

    const float x0 = xr + mX;
    const float y0 = yr + mY;
    const float z0 = zr + mZ;
    const float a0 = 0.75f - x0 * x0 - y0 * y0 - z0 * z0;
    const float x1 = xr - 0.5f;
    const float y1 = yr - 0.5f;
    const float z1 = zr - 0.5f;
    const float a1 = 0.75f - x1 * x1 - y1 * y1 - z1 * z1;

    // flip terms: how a neighbouring vertex's kernel base differs from a0 or a1
    const float fX0 = 2.0f * sX * x1;
    const float fY0 = 2.0f * sY * y1;
    const float fZ0 = 2.0f * sZ * z1;
    const float fX1 = (-2.0f - 4.0f * mX) * x1 - 1.0f;
    const float fY1 = (-2.0f - 4.0f * mY) * y1 - 1.0f;
    const float fZ1 = (-2.0f - 4.0f * mZ) * z1 - 1.0f;

    // the two nearest vertices always reach the point
    float value = pow4(a0) * gradientDot(s, XA, YA, ZA, x0, y0, z0) +
                  pow4(a1) * gradientDot(s2, XC, YC, ZC, x1, y1, z1);

    bool skipX = false;
    if (fX0 + a0 > 0.0f) {
        addVertex(value, fX0 + a0, s, XB, YA, ZA, x0 - sX, y0, z0);
    } else {
        addVertex(value, fY0 + fZ0 + a0, s, XA, YB, ZB, x0, y0 - sY, z0 - sZ);
        if (fX1 + a1 > 0.0f) {
            addVertex(value, fX1 + a1, s2, XD, YC, ZC, x1 + sX, y1, z1);
            skipX = true;
        }
    }

    bool skipY = false;
    if (fY0 + a0 > 0.0f) {
        addVertex(value, fY0 + a0, s, XA, YB, ZA, x0, y0 - sY, z0);
    } else {
        addVertex(value, fX0 + fZ0 + a0, s, XB, YA, ZB, x0 - sX, y0, z0 - sZ);
        if (fY1 + a1 > 0.0f) {
            addVertex(value, fY1 + a1, s2, XC, YD, ZC, x1, y1 + sY, z1);
            skipY = true;
        }
    }

    bool skipZ = false;
    if (fZ0 + a0 > 0.0f) {
        addVertex(value, fZ0 + a0, s, XA, YA, ZB, x0, y0, z0 - sZ);
    } else {
        addVertex(value, fX0 + fY0 + a0, s, XB, YB, ZA, x0 - sX, y0 - sY, z0);
        if (fZ1 + a1 > 0.0f) {
            addVertex(value, fZ1 + a1, s2, XC, YC, ZD, x1, y1, z1 + sZ);
            skipZ = true;
        }
    }

    // second-lattice vertices across the edges no axis group has taken
    if (!skipX) {
        addVertex(value, fY1 + fZ1 + a1, s2, XC, YD, ZD, x1, y1 + sY, z1 + sZ);
    }
    if (!skipY) {
        addVertex(value, fX1 + fZ1 + a1, s2, XD, YC, ZD, x1 + sX, y1, z1 + sZ);
    }
    if (!skipZ) {
        addVertex(value, fX1 + fY1 + a1, s2, XD, YD, ZC, x1 + sX, y1 + sY, z1);
    }

    return value * openSimplex2SScale;
}
