// The terrain height function: a layered base shape whose negative part is
// deepened threefold, ridged mountains in which each layer is weighted by the
// one before it, and a clamped noise mask that scales the mountains.
//
// Cost: noiseLayers + 1 + detailLevel getNoise calls per vertex (the
// detailLevel ridge calls are skipped where the mask provably zeroes them);
// nothing is allocated. Planet's own heights go through the batched path
// (TerrainHeightBatch.cpp); derived generators, whose height functions may be
// their own, take the plain loop here. Every product and sum keeps its
// written order (the planet library is built without fused multiply-adds), so
// heights are reproducible bit for bit.
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "noise/NoiseBounds.h"
#include "noise/NoiseGenerator.h"
#include "sphere/Planet.h"
#include "sphere/TerrainHeight.h"

using namespace terrain;

float Planet::baseNoise(const glm::vec3& point) {
    float sum = 0.0f;
    float frequency = noiseRoughnessBase;
    float amplitude = 1.0f;
    const glm::vec3 offset = baseLayerOffset();
    for (int32_t layer = 0; layer < noiseLayers; ++layer) {
        const float n = noiseSettings.getNoise(point.x * frequency + offset.x, point.y * frequency + offset.y,
                                               point.z * frequency + offset.z);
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
        const float n = noiseSettings.getNoise(point.x * frequency + mountainOffset.x,
                                               point.y * frequency + mountainOffset.y,
                                               point.z * frequency + mountainOffset.z);
        sum = sum + ridgeLayer(n, power, gain, weight) * amplitude;
        frequency = frequency * detailLacunarity;
        amplitude = amplitude * detailPersistence;
    }
    return mountainFromRidgeSum(sum, mountainHeight, baseHeight);
}

void terrain::applyHeightTo(Planet& planet, Vertex& vertex, bool mountainsMatter) {
    const glm::vec3 shift(mountainShift);
    const glm::vec3 p = vertex.position;
    const float base = planet.baseNoise(p);
    const float maskNoise = planet.noiseSettings.getNoise(
        (planet.mountainRoughness * p.x) * maskFrequencyScale + planet.maskOffset.x,
        (planet.mountainRoughness * p.y) * maskFrequencyScale + planet.maskOffset.y,
        (planet.mountainRoughness * p.z) * maskFrequencyScale + planet.maskOffset.z);
    const float mountain = mountainsMatter ? planet.mountainNoise(p + shift) : 0.0f;

    float mountainMask = maskNoise * planet.noiseScale;
    if (mountainMask < 0.0f) {
        mountainMask = 0.0f;
    }
    if (static_cast<double>(mountainMask) > maskCeiling) {
        mountainMask = static_cast<float>(maskCeiling);
    }

    const float height =
        planet.showMountainMask ? mountainMask : std::max(mountain, 0.0f) * mountainMask + base;

    const float inverseLength = 1.0f / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    const float radius = 1.0f + height;
    vertex.position = glm::vec3((p.x * inverseLength) * radius, (p.y * inverseLength) * radius,
                                (p.z * inverseLength) * radius);
    vertex.normal = glm::vec3(0.0f);
}

// Whether max(mountain, 0) * mask is 0 * mask at every vertex, so the ridge
// (8 noise terms and 8 powf per vertex) need not be evaluated. True when
// the mask is one value, +-0 after its clamp (a zero roughness puts every
// vertex's mask point at the non-zero offset), and the ridge is provably a
// finite value of at least +0: every layer is pow(|1 - |n||, power) * weight
// with |n| <= openSimplex2SAnyPointBound for every finite point, power > 0,
// weights in [0, 1], non-negative amplitudes and scale, and a base height
// without a sign bit, with sums far below FLT_MAX. Then max(mountain, 0) is a
// finite value >= +0 and its product with +-0 is +-0 as the mask's sign says.
bool terrain::mountainsVanish(const Planet& planet) {
    const NoiseGenerator& noise = planet.noiseSettings;
    const bool plainKind = noise.noiseType == OpenSimplex2S && noise.rotation3D != 1 &&
                           noise.rotation3D != 2 && (noise.fractalType < 1 || noise.fractalType > 3) &&
                           std::isfinite(noise.frequency);
    const glm::vec3& offset = planet.maskOffset;
    if (!plainKind || planet.mountainRoughness != 0.0f || offset.x == 0.0f || offset.y == 0.0f ||
        offset.z == 0.0f || !std::isfinite(offset.x) || !std::isfinite(offset.y) ||
        !std::isfinite(offset.z)) {
        return false;
    }
    float mask = noise.getNoise(offset.x, offset.y, offset.z) * planet.noiseScale;
    mask = mask < 0.0f ? 0.0f : mask;
    if (mask != 0.0f) {
        return false;
    }
    if (!(planet.power > 0.0f) || !std::isfinite(planet.power) || std::signbit(planet.mountainHeight) ||
        !std::isfinite(planet.mountainHeight) || std::signbit(planet.detailPersistence) ||
        std::signbit(planet.baseHeight) || !std::isfinite(planet.baseHeight) ||
        !std::isfinite(planet.mountainFrequency) || !std::isfinite(planet.detailLacunarity) ||
        !std::isfinite(planet.mountainOffset.x) || !std::isfinite(planet.mountainOffset.y) ||
        !std::isfinite(planet.mountainOffset.z) || planet.detailLevel > 64) {
        return false;
    }
    const double layerHigh =
        std::pow(std::max(1.0, double{noise::openSimplex2SAnyPointBound} - 1.0), double{planet.power});
    double sumHigh = 0.0;
    float amplitude = 1.0f;
    float frequency = planet.mountainFrequency * mountainFrequencyScale;
    for (int32_t layer = 0; layer < planet.detailLevel; ++layer) {
        if (!std::isfinite(amplitude) || !std::isfinite(frequency)) {
            return false;
        }
        sumHigh += amplitude * layerHigh;
        amplitude = amplitude * planet.detailPersistence;
        frequency = frequency * planet.detailLacunarity;
    }
    const double ridgeHigh = sumHigh + sumHigh * planet.mountainHeight + planet.baseHeight;
    return std::isfinite(ridgeHigh) && ridgeHigh < 1e36;
}

void Planet::applyHeights() {
    // note: a derived generator may override the height functions with code
    // of its own; only Planet's own are known to be pure, so only they run
    // batched on the worker pool and may skip a vanishing mountain term
    if (typeid(*this) != typeid(Planet)) {
        for (Vertex& vertex : vertices) {
            applyHeightTo(*this, vertex, true);
        }
        return;
    }
    applyHeightsBatched(*this, !showMountainMask && !mountainsVanish(*this));
}
