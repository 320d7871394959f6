// The terrain height function: a layered base shape whose negative part is
// deepened threefold, ridged mountains in which each layer is weighted by the
// one before it, and a clamped noise mask that scales the mountains.
//
// Cost: noiseLayers + 1 + detailLevel getNoise calls per vertex; nothing is
// allocated. Every product and sum keeps its written order (the planet
// library is built without fused multiply-adds), so heights are reproducible
// bit for bit.
#include <algorithm>
#include <cmath>

#include "noise/NoiseGenerator.h"
#include "planet/Planet.h"

namespace {

constexpr float negativeBaseFactor = 3.0f; // a sunken base shape sinks three times as deep
constexpr float mountainFrequencyScale = 70.0f;
constexpr double mountainSumScale = 0.1; // applied in double precision
constexpr float maskFrequencyScale = 50.0f;
constexpr double maskCeiling = 0.05;    // compared in double precision
constexpr float mountainShift = 15.51f; // decorrelates the mountains from the base shape

} // namespace

float Planet::baseNoise(const glm::vec3& point) {
    float sum = 0.0f;
    float frequency = noiseRoughnessBase;
    float amplitude = 1.0f;
    for (int32_t layer = 0; layer < noiseLayers; ++layer) {
        const float n =
            noiseGenerator.getNoise(point.x * frequency + noiseOffset.x, point.y * frequency + noiseOffset.y,
                                    point.z * frequency + noiseOffset.z);
        sum = sum + n * amplitude;
        frequency = frequency * noiseRoughnessScalar;
        amplitude = amplitude * noisePersistence;
    }
    if (sum < 0.0f) {
        sum = sum * negativeBaseFactor;
    }
    return sum * noiseScale;
}

float Planet::mountainNoise(const glm::vec3& point) {
    float frequency = mountainFrequency * mountainFrequencyScale;
    float sum = 0.0f;
    float amplitude = 1.0f;
    float weight = 1.0f;
    for (int32_t layer = 0; layer < detailLevel; ++layer) {
        const float n = noiseGenerator.getNoise(point.x * frequency + mountainOffset.x,
                                                point.y * frequency + mountainOffset.y,
                                                point.z * frequency + mountainOffset.z);
        float ridge = std::pow(std::fabs(1.0f - std::fabs(n)), power);
        ridge = ridge * weight;
        weight = ridge * gain;
        weight = weight > 0.0f ? weight : 0.0f;
        weight = weight < 1.0f ? weight : 1.0f;
        sum = sum + ridge * amplitude;
        frequency = frequency * detailLacunarity;
        amplitude = amplitude * detailPersistence;
    }
    // note: only the product sum * mountainHeight is single precision; the
    // scale and the offset are applied in double and rounded once at the end.
    const float scaledSum = sum * mountainHeight;
    return static_cast<float>(static_cast<double>(scaledSum) * mountainSumScale +
                              static_cast<double>(baseHeight));
}

void Planet::applyHeights() {
    const glm::vec3 shift(mountainShift);
    for (Vertex& vertex : vertices) {
        const glm::vec3 p = vertex.position;
        const float base = baseNoise(p);
        const float maskNoise =
            noiseGenerator.getNoise((mountainRoughness * p.x) * maskFrequencyScale + maskOffset.x,
                                    (mountainRoughness * p.y) * maskFrequencyScale + maskOffset.y,
                                    (mountainRoughness * p.z) * maskFrequencyScale + maskOffset.z);
        const float mountain = mountainNoise(p + shift);

        float mountainMask = maskNoise * noiseScale;
        if (mountainMask < 0.0f) {
            mountainMask = 0.0f;
        }
        if (static_cast<double>(mountainMask) > maskCeiling) {
            mountainMask = static_cast<float>(maskCeiling);
        }

        const float height = showMountainMask ? mountainMask : std::max(mountain, 0.0f) * mountainMask + base;

        const float inverseLength = 1.0f / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        const float radius = 1.0f + height;
        vertex.position = glm::vec3((p.x * inverseLength) * radius, (p.y * inverseLength) * radius,
                                    (p.z * inverseLength) * radius);
        vertex.normal = glm::vec3(0.0f);
    }
}
