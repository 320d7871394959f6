// The terrain terms both generators share, each written once: the constants
// of the base shape and the ridged mountains, one ridge layer's step, the
// ridge sum's scaling, and the marching-cubes cave step. Every includer is
// built with -ffp-contract=off, so each product and sum keeps its written
// order and the fast paths, the straightforward ones and the sphere give the
// same bits. Header only: the steps inline into their loops.
#pragma once

#include <cmath>
#include <cstdint>

namespace terrain {

constexpr float negativeBaseFactor = 3.0f;      // a sunken base shape sinks three times as deep
constexpr float mountainFrequencyScale = 70.0f; // the mountains' base frequency factor
constexpr double mountainSumScale = 0.1;        // the ridge sum's scale, applied in double precision
constexpr float maskFrequencyScale = 50.0f;     // the sphere's mountain mask frequency factor
constexpr double maskCeiling = 0.05;            // the sphere's mask clamp, compared in double precision
constexpr float mountainShift = 15.51f;         // decorrelates the sphere's mountains from its base shape
constexpr float meshHalfExtent = 1.15f; // the marching-cubes grid 0..gridDetail maps onto -1.15..+1.15

// One ridge layer: |1 - |n|| raised to power (the C library's powf, never a
// vector approximation), times the weight the layer before left; the weight
// for the next layer is that times gain, clamped to [0, 1]. Returns the
// layer's ridge before its amplitude. Split in two so that a layer whose
// noise is known to be +-0 can skip the power: pow(1, power) is exactly 1.
inline float ridgeBase(float n, float power) {
    return std::pow(std::fabs(1.0f - std::fabs(n)), power);
}
inline float ridgeStep(float base, float gain, float& weight) {
    const float ridge = base * weight;
    float next = ridge * gain;
    next = next > 0.0f ? next : 0.0f;
    next = next < 1.0f ? next : 1.0f;
    weight = next;
    return ridge;
}
inline float ridgeLayer(float n, float power, float gain, float& weight) {
    return ridgeStep(ridgeBase(n, power), gain, weight);
}
// ridgeBase of a noise value of +-0, for every power (C's pow(1, y) is 1).
constexpr float ridgeBaseAtZeroNoise = 1.0f;

// The mountain term from its ridge sum: only sum * mountainHeight is single
// precision; the scale and the base height are applied in double and
// rounded once at the end.
inline float mountainFromRidgeSum(float sum, float mountainHeight, float baseHeight) {
    const float scaledSum = sum * mountainHeight;
    return static_cast<float>(static_cast<double>(scaledSum) * mountainSumScale +
                              static_cast<double>(baseHeight));
}

// The cave settings of a marching-cubes planet.
struct CaveSettings {
    float maskBaseMultiplier; // frequency factor of the first cave mask
    float maskMultiplier;     // frequency factor of the repeated masks
    float multiplier;         // frequency factor of the cave noise
    int32_t maskCount;        // repeated masks
};

constexpr float firstCaveMaskShift = 3000.0f;
constexpr float caveShiftStep = 1000.0f; // repeated masks n sit 1000 * n apart
constexpr float caveNoiseShift = 1000.0f;

// The cave step at a sample of the solid outer shell: the first mask, then
// repeated masks while the last one is not below 0; where the last mask
// evaluated is above 0, value becomes the cave noise and the result is true.
template <typename Noise>
bool caveStep(const Noise& noise, const CaveSettings& caves, float x, float y, float z, float& value) {
    float m = noise.getNoise((x + firstCaveMaskShift) * caves.maskBaseMultiplier,
                             (y + firstCaveMaskShift) * caves.maskBaseMultiplier,
                             (z + firstCaveMaskShift) * caves.maskBaseMultiplier);
    for (int32_t n = 0; n < caves.maskCount; ++n) {
        if (m < 0.0f) {
            break;
        }
        const float shift = caveShiftStep * static_cast<float>(n);
        m = noise.getNoise((x + shift) * caves.maskMultiplier, (y + shift) * caves.maskMultiplier,
                           (z + shift) * caves.maskMultiplier);
    }
    if (m > 0.0f) {
        value =
            noise.getNoise((x + caveNoiseShift) * caves.multiplier, (y + caveNoiseShift) * caves.multiplier,
                           (z + caveNoiseShift) * caves.multiplier);
        return true;
    }
    return false;
}

} // namespace terrain
