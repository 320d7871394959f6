// Steps of getNoise around the noise kinds: the lattice-space transform of the
// scaled point, the first-octave amplitude and the ping-pong fold.
#pragma once

#include "noise/NoiseLattice.h"

#include <cmath>
#include <cstdint>

namespace noise {

constexpr float improveScale = fromBits(0x3F13CD3Au); // 0.57735026, 1/sqrt(3)
constexpr float improveShear = fromBits(0xBE58658Cu); // -0.21132487
constexpr float skewScale = fromBits(0x3F2AAAABu);    // 0.6666667

// Carries a scaled point into the lattice space of the selected kind: one of the
// two rotations that turn the (1, 1, 1) diagonal onto an axis, or else the skew
// of the OpenSimplex lattices; the other kinds take the point as it is.
inline void transformPoint(int32_t rotation3D, int32_t noiseType, float& x, float& y, float& z) {
    switch (static_cast<Rotation3D>(rotation3D)) {
    case Rotation3D::ImproveXY: {
        const float xy = x + y;
        const float s2 = xy * improveShear;
        z = z * improveScale;
        x = x + (s2 - z);
        y = (y + s2) - z;
        z = z + xy * improveScale;
        return;
    }
    case Rotation3D::ImproveXZ: {
        const float xz = x + z;
        const float s2 = xz * improveShear;
        y = y * improveScale;
        x = x + (s2 - y);
        z = z + (s2 - y);
        y = y + xz * improveScale;
        return;
    }
    default:
        break;
    }
    if (noiseType == OpenSimplex2 || noiseType == OpenSimplex2S) {
        const float r = (x + y + z) * skewScale;
        x = r - x;
        y = r - y;
        z = r - z;
    }
}

// First-octave amplitude: one over the sum of |gain|^i for the octaves, so the
// layered sum keeps the range of a single octave. 1 for octaves <= 1.
inline float fractalBounding(int32_t octaves, float gain) {
    const float g = std::fabs(gain);
    float total = 1.0f;
    float k = g;
    for (int32_t i = 1; i < octaves; ++i) {
        total = total + k;
        k = k * g;
    }
    return 1.0f / total;
}

// Folds t into a triangle wave of period 2 peaking at 1. Truncates in float so
// that no value, however large or NaN, meets a float-to-int conversion; for
// values that fit an int this is the same as truncating to one.
inline float pingPongFold(float t) {
    t = t - 2.0f * std::trunc(t * 0.5f);
    return t < 1.0f ? t : 2.0f - t;
}

} // namespace noise
