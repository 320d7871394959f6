// OpenSimplex2: a body-centred cubic lattice taken as two passes, one over the
// integer lattice and one over its half-offset twin (with the seed inverted).
// Each pass adds the nearest vertex and its neighbour along the axis of largest
// offset, each with a radial kernel (0.6 - r^2)^4 times a hashed gradient.
//
// Cost: four vertices, each at most a hash, a table load and a dot product.
#include "noise/NoiseGenerator.h"

#include "noise/NoiseLattice.h"

#include <limits>

using namespace noise;

float NoiseGenerator::openSimplex2Noise(int32_t seed, float x, float y, float z) {
    // note: a NaN kernel base fails every "reaches the point" test and would
    // read as 0, so NaN is passed on explicitly.
    if (anyNaN(x, y, z)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    x = clampCoordinate(x);
    y = clampCoordinate(y);
    z = clampCoordinate(z);

    // nearest vertex, offsets from it, and the side of it the point lies on
    const int32_t rx = latticeRound(x);
    const int32_t ry = latticeRound(y);
    const int32_t rz = latticeRound(z);
    float x0 = x - static_cast<float>(rx);
    float y0 = y - static_cast<float>(ry);
    float z0 = z - static_cast<float>(rz);
    int32_t sXi = truncationMask(-1.0f, x0) | 1;
    int32_t sYi = truncationMask(-1.0f, y0) | 1;
    int32_t sZi = truncationMask(-1.0f, z0) | 1;
    float sX = static_cast<float>(sXi);
    float sY = static_cast<float>(sYi);
    float sZ = static_cast<float>(sZi);
    float ax = -sX * x0;
    float ay = -sY * y0;
    float az = -sZ * z0;
    uint32_t X = static_cast<uint32_t>(rx) * primeX;
    uint32_t Y = static_cast<uint32_t>(ry) * primeY;
    uint32_t Z = static_cast<uint32_t>(rz) * primeZ;
    uint32_t s = static_cast<uint32_t>(seed);

    float a = 0.6f - x0 * x0 - (z0 * z0 + y0 * y0);
    float value = 0.0f;
    for (int pass = 0;; ++pass) {
        if (a > 0.0f) {
            value = value + pow4(a) * gradientDot(s, X, Y, Z, x0, y0, z0);
        }

        // neighbour across the face of the largest offset
        float b = a + 1.0f;
        float x1 = x0;
        float y1 = y0;
        float z1 = z0;
        uint32_t X1 = X;
        uint32_t Y1 = Y;
        uint32_t Z1 = Z;
        if (ax >= ay && ax >= az) {
            x1 = x0 + sX;
            b = b - 2.0f * sX * x1;
            X1 = X - static_cast<uint32_t>(sXi) * primeX;
        } else if (ay > ax && ay >= az) {
            y1 = y0 + sY;
            b = b - 2.0f * sY * y1;
            Y1 = Y - static_cast<uint32_t>(sYi) * primeY;
        } else {
            z1 = z0 + sZ;
            b = b - 2.0f * sZ * z1;
            Z1 = Z - static_cast<uint32_t>(sZi) * primeZ;
        }
        if (b > 0.0f) {
            value = value + pow4(b) * gradientDot(s, X1, Y1, Z1, x1, y1, z1);
        }
        if (pass == 1) {
            break;
        }

        // move to the half-offset twin lattice
        ax = 0.5f - ax;
        ay = 0.5f - ay;
        az = 0.5f - az;
        x0 = sX * ax;
        y0 = sY * ay;
        z0 = sZ * az;
        a = a + ((0.75f - ax) - (az + ay));
        X = X + (sXi < 0 ? primeX : 0u);
        Y = Y + (sYi < 0 ? primeY : 0u);
        Z = Z + (sZi < 0 ? primeZ : 0u);
        sXi = -sXi;
        sYi = -sYi;
        sZi = -sZi;
        sX = -sX;
        sY = -sY;
        sZ = -sZ;
        s = ~s;
    }

    return value * openSimplex2Scale;
}
