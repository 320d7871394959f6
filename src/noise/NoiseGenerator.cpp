// getNoise: frequency scaling, the lattice-space transform and the fractal
// layering (FBm, Ridged, PingPong) over noiseOfType, the kind dispatcher.
//
// Cost: one kind evaluation per octave plus a loop of octaves - 1 steps for the
// amplitude normalisation, recomputed on every call so that a changed setting
// acts at once. No allocation, no state.
#include "noise/NoiseGenerator.h"

#include "noise/NoiseLayering.h"

#include <cmath>

float NoiseGenerator::noiseOfType(int32_t seedValue, float x, float y, float z) const {
    switch (noiseType) {
    case OpenSimplex2:
        return openSimplex2Noise(seedValue, x, y, z);
    case OpenSimplex2S:
        return openSimplex2SNoise(seedValue, x, y, z);
    case Cellular:
        return cellularNoise(seedValue, x, y, z);
    case Perlin:
        return perlinNoise(seedValue, x, y, z);
    case ValueCubic:
        return valueCubicNoise(seedValue, x, y, z);
    case Value:
        return valueNoise(seedValue, x, y, z);
    default:
        return 0.0f;
    }
}

namespace {

// Octave i of a fractal mode runs with seed + i, wrapping like all lattice words.
int32_t octaveSeed(int32_t seed, int32_t octave) {
    return static_cast<int32_t>(static_cast<uint32_t>(seed) + static_cast<uint32_t>(octave));
}

} // namespace

float NoiseGenerator::getNoise(float x, float y, float z) const {
    x = x * frequency;
    y = y * frequency;
    z = z * frequency;
    // note: the transform would turn an infinite coordinate into inf - inf; the
    // clamp is the identity for every point whose cell fits in int32.
    x = noise::clampCoordinate(x);
    y = noise::clampCoordinate(y);
    z = noise::clampCoordinate(z);
    noise::transformPoint(rotation3D, noiseType, x, y, z);

    const FractalType mode = static_cast<FractalType>(fractalType);
    if (mode != FractalType::FBm && mode != FractalType::Ridged && mode != FractalType::PingPong) {
        return noiseOfType(seed, x, y, z);
    }

    float amp = noise::fractalBounding(fractalOctaves, fractalGain);
    if (fractalOctaves <= 0) {
        return 0.0f;
    }
    const float w = fractalWeighting;
    float sum = 0.0f;
    for (int32_t i = 0; i < fractalOctaves; ++i) {
        const float n = noiseOfType(octaveSeed(seed, i), x, y, z);
        float q = 1.0f;
        switch (mode) {
        case FractalType::FBm:
            sum = sum + n * amp;
            q = 1.0f + w * ((n + 1.0f) * 0.5f - 1.0f);
            break;
        case FractalType::Ridged: {
            const float a = std::fabs(n);
            sum = sum + (1.0f - 2.0f * a) * amp;
            q = 1.0f + w * ((1.0f - a) - 1.0f);
            break;
        }
        default: {
            const float t = noise::pingPongFold((n + 1.0f) * pingPongScale);
            sum = sum + (t - 0.5f) * 2.0f * amp;
            q = 1.0f + w * (t - 1.0f);
            break;
        }
        }
        x = x * fractalLacunarity;
        y = y * fractalLacunarity;
        z = z * fractalLacunarity;
        amp = amp * q * fractalGain;
    }
    return sum;
}

NoiseGenerator NoiseGenerator::terrainSettings() {
    NoiseGenerator g;
    g.seed = 1337;
    g.frequency = 0.01f;
    g.noiseType = OpenSimplex2S;
    g.rotation3D = static_cast<int32_t>(Rotation3D::None);
    g.fractalType = 4; // outside 1..3: no fractal layering
    g.fractalOctaves = 3;
    g.fractalLacunarity = 2.0f;
    g.fractalGain = 0.5f;
    g.fractalWeighting = 0.0f;
    g.pingPongScale = 2.0f;
    g.cellDistance = static_cast<int32_t>(CellDistance::EuclideanSquared);
    g.cellReturn = static_cast<int32_t>(CellReturn::NearestDistance);
    g.cellJitter = 1.0f;
    return g;
}
