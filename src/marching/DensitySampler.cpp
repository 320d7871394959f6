// Sign proofs for the marching-cubes density. Only the corners of cubes that
// the surface cuts need their exact density; every other sample needs only
// whether it lies above 0. The density is
//     d = cap(S - base(sum) - M) * 25.5 + (r - 116.5)
// with S the shape term, sum the layered base noise (base(u) = (u < 0 ? 3u : u)
// * noiseScale), M = max(0, ridge) * max(0, mask) the mountain term and cap
// nondecreasing. Every noise value lies in [-B, B] (B = openSimplex2SValueBound,
// NoiseBounds.h), so before any noise is evaluated S, sum, ridge and mask lie
// in known intervals; d is monotone in each of them, so the interval of d
// follows from the ends of theirs. A sample is decided as soon as the interval
// lies on one side of 0 (with a margin far above the float rounding of the
// evaluation); otherwise the shape term and then the base layers are evaluated
// one at a time, in the order the exact code sums them, each shrinking the
// unknown rest of the sum to B * (sum of the remaining |amplitudes|). Samples
// far from the surface are decided by their radius alone; near it the first
// few layers usually settle it. The partial sum is kept, so finishing a
// sample later repeats no layer and gives the exact value bit for bit (same
// operations, same order).
//
// Mountains: where max(0, mask) is +0 and the ridge cannot be +inf (power > 0
// keeps every ridge layer in [0, 1]), the term is +0 and t - (+0) is t exactly,
// -0 included; the ridge is then never evaluated. Caves replace a solid shell
// sample by the cave noise, so a sample proven solid in the shell runs the
// exact cave step. Parameters the proof does not cover (another noise kind or
// fractal mode, non-finite values, power <= 0, more than maxLayers layers)
// make every sample exact.
//
// Cost per sample: a radius; within the terrain shell one shape evaluation
// and a few base layers on average; the remaining layers only at cut corners.
#include "marching/DensitySampler.h"

#include <algorithm>
#include <cmath>

#include "marching/DensityConstants.h"
#include "marching/FiniteDensity.h"
#include "marching/MarchingCubes.h"
#include "noise/NoiseBounds.h"
#include "noise/ZeroNoiseBox.h"

using namespace density;

namespace {

constexpr double gridHalfExtent = 127.5; // largest |x|, |y|, |z| of a sample
constexpr double relativeMargin = 1e-5;  // about 170 float ulps of each term's magnitude

bool finite(float v) {
    return std::isfinite(v);
}

} // namespace

double DensitySampler::largestArgument(double frequency, double shift, const float offset[3]) const {
    const double largestOffset =
        std::max({std::fabs(double{offset[0]}), std::fabs(double{offset[1]}), std::fabs(double{offset[2]})});
    return (gridHalfExtent + shift) * std::fabs(frequency) + largestOffset;
}

bool DensitySampler::ridgeNoiseIsZero(float frequency) const {
    // the ridge's noise point at the grid's two extremes on each axis, with
    // ridgeTerm's float operations: every sample's point lies between them
    float low[3];
    float high[3];
    for (int32_t a = 0; a < 3; ++a) {
        const float fromLowest =
            (static_cast<float>(-gridHalfExtent) + ridgeShift) * frequency + mountainOffset[a];
        const float fromHighest =
            (static_cast<float>(gridHalfExtent) + ridgeShift) * frequency + mountainOffset[a];
        low[a] = std::min(fromLowest, fromHighest);
        high[a] = std::max(fromLowest, fromHighest);
    }
    return noise::noiseIsZeroOverBox(noise, low, high);
}

double DensitySampler::noiseBound(double largestArgument) const {
    // the skewed lattice coordinates reach three times the scaled input; 1 %
    // more covers the rounding of the scaling and the skew
    const double lattice = 3.03 * largestArgument * std::fabs(double{noise.frequency});
    return lattice < noise::openSimplex2SExactCellLimit ? noise::openSimplex2SValueBound
                                                        : noise::openSimplex2SAnyPointBound;
}

DensitySampler::DensitySampler(const MarchingCubes& planet, const NoiseGenerator& noiseSettings)
    : noise(noiseSettings), nonFiniteCount(&planet.nonFiniteCount) {
    noiseScale = planet.noiseScale;
    basePlanetNoiseFrequency = planet.basePlanetNoiseFrequency;
    mountainRoughness = planet.mountainRoughness;
    const glm::vec3 baseOffset = planet.baseLayerOffset();
    for (int32_t a = 0; a < 3; ++a) {
        noiseOffset[a] = baseOffset[a];
        shapeOffset[a] = planet.shapeOffset[a];
        maskOffset[a] = planet.maskOffset[a];
        mountainOffset[a] = planet.mountainOffset[a];
    }
    mountainHeight = planet.mountainHeight;
    baseHeight = planet.baseHeight;
    power = planet.power;
    gain = planet.gain;
    capDepth = planet.capDepth;
    enableCaves = planet.enableCaves;
    caveMaskBaseMultiplier = planet.caveMaskBaseMultiplier;
    caveMaskMultiplier = planet.caveMaskMultiplier;
    caveMultiplier = planet.caveMultiplier;
    caveMaskCount = planet.caveMaskCount;
    noiseLayers = planet.noiseLayers;
    detailLevel = planet.detailLevel;
    noiseRoughnessBase = planet.noiseRoughnessBase;
    noiseRoughnessScalar = planet.noiseRoughnessScalar;
    noisePersistence = planet.noisePersistence;
    mountainFrequency = planet.mountainFrequency;
    detailLacunarity = planet.detailLacunarity;
    detailPersistence = planet.detailPersistence;

    // note: beyond maxLayers the tables end and every sample is computed the
    // plain way (density below does not use them then).
    const bool tablesFit = noiseLayers <= maxLayers && detailLevel <= maxLayers;
    bool sequencesFinite = true;
    double amplitudeTotal = 0.0;
    double ridgeMagnitude = 0.0;
    bool amplitudesNonNegative = true;
    if (tablesFit) {
        // the same float sequences as baseNoise and mountainNoise step through
        float frequency = planet.noiseRoughnessBase;
        float amplitude = 1.0f;
        for (int32_t layer = 0; layer < noiseLayers; ++layer) {
            baseFrequency[layer] = frequency;
            baseAmplitude[layer] = amplitude;
            sequencesFinite = sequencesFinite && finite(frequency) && finite(amplitude);
            frequency = frequency * planet.noiseRoughnessScalar;
            amplitude = amplitude * planet.noisePersistence;
        }
        remaining[std::max(noiseLayers, 0)] = 0.0;
        for (int32_t layer = noiseLayers - 1; layer >= 0; --layer) {
            const double reach = largestArgument(baseFrequency[layer], 0.0, noiseOffset);
            const double bound = noiseBound(reach) * std::fabs(double{baseAmplitude[layer]});
            remaining[layer] = remaining[layer + 1] + bound;
            baseLayerWide[layer] = noiseBound(reach) > noise::openSimplex2SValueBound;
            wideLayerCount += baseLayerWide[layer] ? 1 : 0;
            narrowLayersBound += baseLayerWide[layer] ? 0.0 : bound;
        }
        amplitudeTotal = noiseLayers > 0 ? remaining[0] : 0.0;

        frequency = planet.mountainFrequency * mountainFrequencyScale;
        amplitude = 1.0f;
        double ridgeSumLow = 0.0;
        double ridgeSumHigh = 0.0;
        for (int32_t layer = 0; layer < detailLevel; ++layer) {
            ridgeFrequency[layer] = frequency;
            ridgeAmplitude[layer] = amplitude;
            sequencesFinite = sequencesFinite && finite(frequency) && finite(amplitude);
            // a ridge layer is pow(|1 - |n||, power) times a weight in [0, 1]:
            // within [0, max(1, |n| - 1)^power] when power > 0, and exactly the
            // weight where the noise is +-0 at every sample
            ridgeZero[layer] = ridgeNoiseIsZero(frequency);
            const double reach = largestArgument(frequency, ridgeShift, mountainOffset);
            const double layerHigh =
                ridgeZero[layer] ? 1.0 : std::pow(std::max(1.0, noiseBound(reach) - 1.0), double{power});
            ridgeLayerHigh[layer] = layerHigh;
            amplitudesNonNegative = amplitudesNonNegative && amplitude >= 0.0f;
            ridgeSumLow += std::min(0.0, amplitude * layerHigh);
            ridgeSumHigh += std::max(0.0, amplitude * layerHigh);
            frequency = frequency * planet.detailLacunarity;
            amplitude = amplitude * planet.detailPersistence;
        }
        const double scaledLow = std::min(ridgeSumLow * mountainHeight, ridgeSumHigh * mountainHeight);
        const double scaledHigh = std::max(ridgeSumLow * mountainHeight, ridgeSumHigh * mountainHeight);
        ridgeMagnitude = std::max(std::fabs(ridgeSumLow), std::fabs(ridgeSumHigh)) +
                         std::max(std::fabs(scaledLow), std::fabs(scaledHigh)) +
                         std::fabs(double{baseHeight});
        ridgeHigh = scaledHigh * mountainSumScale + baseHeight;
        ridgeHigh += relativeMargin * (ridgeMagnitude + 1.0);
        // note: the float sums stay below FLT_MAX, so the ridge is never +inf
        ridgeFinite = power > 0.0f && std::isfinite(ridgeMagnitude) && ridgeMagnitude < 1e36;
    }

    const bool kindCovered = noise.noiseType == OpenSimplex2S && noise.fractalType != 1 &&
                             noise.fractalType != 2 && noise.fractalType != 3 && noise.rotation3D != 1 &&
                             noise.rotation3D != 2 && finite(noise.frequency);
    bool parametersFinite = finite(noiseScale) && finite(basePlanetNoiseFrequency) &&
                            finite(mountainRoughness) && finite(mountainHeight) && finite(baseHeight) &&
                            finite(power) && finite(gain);
    for (int32_t a = 0; a < 3; ++a) {
        parametersFinite = parametersFinite && finite(noiseOffset[a]) && finite(shapeOffset[a]) &&
                           finite(maskOffset[a]) && finite(mountainOffset[a]);
    }
    provable = tablesFit && kindCovered && parametersFinite && sequencesFinite && ridgeFinite;
    if (!provable) {
        return;
    }

    // mask = n * noiseScale * 5 with |n| <= B
    maskHigh = noiseBound(largestArgument(mountainRoughness, 0.0, maskOffset)) *
               std::fabs(double{noiseScale}) * maskAmplitude;
    // a zero roughness puts every sample's mask point at maskOffset itself
    // (+-0 + offset is the offset when the offset is not zero)
    maskIsConstant =
        mountainRoughness == 0.0f && maskOffset[0] != 0.0f && maskOffset[1] != 0.0f && maskOffset[2] != 0.0f;
    if (maskIsConstant) {
        constantMask = maskTerm(0.0f, 0.0f, 0.0f);
        maskHigh = std::max(0.0, double{constantMask});
        mountainsAlwaysZero = std::max(0.0f, constantMask) == 0.0f;
    }
    // a ridge that is never above 0 makes the term +0 whatever the mask; so
    // does a height of at most 0 over a sum of non-negative layers with no
    // positive base height (the double sum is then <= 0, whatever margin)
    const bool ridgeNeverPositive = amplitudesNonNegative && mountainHeight <= 0.0f && baseHeight <= 0.0f;
    ridgeMonotone = amplitudesNonNegative && mountainHeight >= 0.0f;
    if (ridgeMonotone) {
        boundRidgeRests();
    }
    mountainsAlwaysZero = mountainsAlwaysZero || ridgeHigh <= 0.0 || ridgeNeverPositive;
    mountainHighAll = mountainsAlwaysZero ? 0.0 : std::max(0.0, ridgeHigh) * std::max(0.0, maskHigh);

    const double shapeBound = noiseBound(largestArgument(basePlanetNoiseFrequency, 0.0, shapeOffset));
    const double shapeA = double{noiseScale} * shapeAmplitude * (1.0 - shapeBound) * 0.5;
    const double shapeB = double{noiseScale} * shapeAmplitude * (1.0 + shapeBound) * 0.5;
    shapeLow = std::min(shapeA, shapeB);
    shapeHigh = std::max(shapeA, shapeB);

    const double terrainScale = std::max(std::fabs(shapeLow), std::fabs(shapeHigh)) +
                                negativeBaseFactor * amplitudeTotal * std::fabs(double{noiseScale}) +
                                mountainHighAll + 1.0;
    terrainMargin = relativeMargin * terrainScale;
    densityMargin = relativeMargin * (terrainDepthScale * uncappedDepthFactor * terrainScale + 2.0 * 128.0);
    provable = std::isfinite(terrainScale) && terrainScale < 1e30;
    if (noiseScale > 0.0f) {
        perBaseUnit = 1.0 / double{noiseScale};
        perNegativeBaseUnit = 1.0 / (negativeBaseFactor * double{noiseScale});
    }
    if (!provable) {
        return;
    }

    // the radii beyond which the widest terrain interval decides the sign;
    // 1e-3 more covers the float radius
    const TerrainRange atCentre =
        densityRange(shapeLow, shapeHigh, -remaining[0], remaining[0], mountainHighAll, 0.0);
    const double emptyBeyond = -atCentre.low + 1e-3;
    double solidBelow = -atCentre.high - 1e-3;
    if (enableCaves) {
        solidBelow = std::min(solidBelow, double{caveShellRadius} - 1e-3);
    }
    emptyBeyondSquared = emptyBeyond > 0.0 ? emptyBeyond * emptyBeyond : -1.0;
    solidBelowSquared = solidBelow > 0.0 ? solidBelow * solidBelow : -INFINITY;
}

float DensitySampler::shapeTerm(float x, float y, float z) const {
    return shapeFromNoise(noise.getNoise(basePlanetNoiseFrequency * x + shapeOffset[0],
                                         basePlanetNoiseFrequency * y + shapeOffset[1],
                                         basePlanetNoiseFrequency * z + shapeOffset[2]));
}

void DensitySampler::addBaseLayer(int32_t layer, float x, float y, float z, float& sum) const {
    const float frequency = baseFrequency[layer];
    const float n = noise.getNoise(x * frequency + noiseOffset[0], y * frequency + noiseOffset[1],
                                   z * frequency + noiseOffset[2]);
    sum = sum + n * baseAmplitude[layer];
}

float DensitySampler::maskTerm(float x, float y, float z) const {
    return noise.getNoise(mountainRoughness * x + maskOffset[0], mountainRoughness * y + maskOffset[1],
                          mountainRoughness * z + maskOffset[2]) *
           noiseScale * maskAmplitude;
}

float DensitySampler::ridgeTerm(float x, float y, float z) const {
    const float px = x + ridgeShift;
    const float py = y + ridgeShift;
    const float pz = z + ridgeShift;
    float sum = 0.0f;
    float weight = 1.0f;
    for (int32_t layer = 0; layer < detailLevel; ++layer) {
        const float frequency = ridgeFrequency[layer];
        const float base = ridgeZero[layer]
                               ? terrain::ridgeBaseAtZeroNoise
                               : terrain::ridgeBase(noise.getNoise(px * frequency + mountainOffset[0],
                                                                   py * frequency + mountainOffset[1],
                                                                   pz * frequency + mountainOffset[2]),
                                                    power);
        sum = sum + terrain::ridgeStep(base, gain, weight) * ridgeAmplitude[layer];
    }
    return terrain::mountainFromRidgeSum(sum, mountainHeight, baseHeight);
}

float DensitySampler::terrainFrom(float shape, float sum, float x, float y, float z) const {
    float mask = 0.0f;
    float ridge = 0.0f;
    if (!mountainsAlwaysZero) {
        mask = maskIsConstant ? constantMask : maskTerm(x, y, z);
        if (std::max(0.0f, mask) != 0.0f) {
            ridge = ridgeTerm(x, y, z);
        }
    }
    return terrainFromParts(shape, sum, mask, ridge);
}

float DensitySampler::terrainFromParts(float shape, float sum, float mask, float ridge) const {
    if (sum < 0.0f) {
        sum = sum * negativeBaseFactor;
    }
    float terrain = shape - sum * noiseScale;
    // note: a +0 mask makes the term +0 (the ridge is finite), and t - (+0) is t
    if (!mountainsAlwaysZero && std::max(0.0f, mask) != 0.0f) {
        terrain = terrain - mountainTerm(ridge, mask);
    }
    if (terrain > terrainCap) {
        terrain = capDepth ? terrainCap : terrain * uncappedDepthFactor;
    }
    return terrain;
}

bool DensitySampler::caveValue(float x, float y, float z, float& value) const {
    return terrain::caveStep(
        noise,
        terrain::CaveSettings{caveMaskBaseMultiplier, caveMaskMultiplier, caveMultiplier, caveMaskCount}, x,
        y, z, value);
}

float DensitySampler::densityFrom(float terrain, float r, float x, float y, float z, bool& caveRan) const {
    float d = densityBeforeCaves(terrain, r);
    caveRan = false;
    if (enableCaves && d < 0.0f && r >= caveShellRadius) {
        caveRan = true;
        caveValue(x, y, z, d);
    }
    return makeDensityFinite(d, *nonFiniteCount);
}

float DensitySampler::density(float x, float y, float z) const {
    const float r = std::sqrt(x * x + y * y + z * z);
    float terrain;
    if (provable) {
        float sum = 0.0f;
        for (int32_t layer = 0; layer < noiseLayers; ++layer) {
            addBaseLayer(layer, x, y, z, sum);
        }
        terrain = terrainFrom(shapeTerm(x, y, z), sum, x, y, z);
    } else {
        terrain = plainTerrain(x, y, z);
    }
    bool caveRan;
    return densityFrom(terrain, r, x, y, z, caveRan);
}

float DensitySampler::plainTerrain(float x, float y, float z) const {
    // baseNoise as Planet writes it
    float sum = 0.0f;
    float frequency = noiseRoughnessBase;
    float amplitude = 1.0f;
    for (int32_t layer = 0; layer < noiseLayers; ++layer) {
        const float n = noise.getNoise(x * frequency + noiseOffset[0], y * frequency + noiseOffset[1],
                                       z * frequency + noiseOffset[2]);
        sum = sum + n * amplitude;
        frequency = frequency * noiseRoughnessScalar;
        amplitude = amplitude * noisePersistence;
    }
    if (sum < 0.0f) {
        sum = sum * negativeBaseFactor;
    }
    float terrain = shapeTerm(x, y, z) - sum * noiseScale;

    // mountainNoise as Planet writes it
    const float px = x + ridgeShift;
    const float py = y + ridgeShift;
    const float pz = z + ridgeShift;
    frequency = mountainFrequency * mountainFrequencyScale;
    float ridgeSum = 0.0f;
    amplitude = 1.0f;
    float weight = 1.0f;
    for (int32_t layer = 0; layer < detailLevel; ++layer) {
        const float n = noise.getNoise(px * frequency + mountainOffset[0], py * frequency + mountainOffset[1],
                                       pz * frequency + mountainOffset[2]);
        ridgeSum = ridgeSum + terrain::ridgeLayer(n, power, gain, weight) * amplitude;
        frequency = frequency * detailLacunarity;
        amplitude = amplitude * detailPersistence;
    }
    const float scaledSum = ridgeSum * mountainHeight;
    const float ridge = static_cast<float>(static_cast<double>(scaledSum) * mountainSumScale +
                                           static_cast<double>(baseHeight));
    terrain = terrain - std::max(0.0f, ridge) * std::max(0.0f, maskTerm(x, y, z));
    if (terrain > terrainCap) {
        terrain = capDepth ? terrainCap : terrain * uncappedDepthFactor;
    }
    return terrain;
}

bool DensitySampler::classify(float x, float y, float z, SampleRecord& record) const {
    record.layer = -1;
    record.exact = 0;
    record.caveOk = 0;
    const float r = std::sqrt(x * x + y * y + z * z);
    if (!provable) {
        finish(x, y, z, record);
        return record.value > 0.0f;
    }

    // first with the mountain term's widest interval, then with this sample's mask
    const double radius = r;
    double mountainHigh = mountainHighAll;
    TerrainRange range = densityRange(shapeLow, shapeHigh, -remaining[0], remaining[0], mountainHigh, radius);
    if (range.low <= 0.0 && range.high >= 0.0) {
        if (!mountainsAlwaysZero && !maskIsConstant) {
            const float mask = maskTerm(x, y, z);
            mountainHigh = mountainHighFromMask(mask);
        }
        record.shape = shapeTerm(x, y, z);
        record.sum = 0.0f;
        record.layer = 0;
        while (true) {
            const double rest = remaining[record.layer];
            range = densityRange(record.shape, record.shape, double{record.sum} - rest,
                                 double{record.sum} + rest, mountainHigh, radius);
            if (range.low > 0.0 || range.high < 0.0 || record.layer >= noiseLayers) {
                break;
            }
            addBaseLayer(record.layer, x, y, z, record.sum);
            ++record.layer;
        }
    }
    return settle(x, y, z, r, range, record);
}

bool DensitySampler::settle(float x, float y, float z, float r, const TerrainRange& range,
                            SampleRecord& record) const {
    if (range.low > 0.0) {
        return true;
    }
    if (range.high < 0.0) {
        // proven solid: only a cave can change that
        if (enableCaves && r >= caveShellRadius) {
            if (caveValue(x, y, z, record.value)) {
                record.exact = 1;
                return record.value > 0.0f;
            }
            record.caveOk = 1;
        }
        return false;
    }
    // every base layer summed and still undecided: the exact value settles it
    finish(x, y, z, record);
    return record.value > 0.0f;
}

void DensitySampler::finish(float x, float y, float z, SampleRecord& record) const {
    if (record.exact != 0) {
        return;
    }
    if (!provable) {
        record.value = density(x, y, z);
        record.exact = 1;
        return;
    }
    if (record.layer < 0) {
        record.shape = shapeTerm(x, y, z);
        record.sum = 0.0f;
        record.layer = 0;
    }
    for (int32_t layer = record.layer; layer < noiseLayers; ++layer) {
        addBaseLayer(layer, x, y, z, record.sum);
    }
    record.layer = static_cast<int16_t>(std::max(noiseLayers, 0));
    completeExact(x, y, z, record);
}

void DensitySampler::completeExact(float x, float y, float z, SampleRecord& record) const {
    completeExactFrom(x, y, z, terrainFrom(record.shape, record.sum, x, y, z), record);
}

void DensitySampler::completeExactFrom(float x, float y, float z, float terrain, SampleRecord& record) const {
    const float r = std::sqrt(x * x + y * y + z * z);
    float d = densityBeforeCaves(terrain, r);
    if (enableCaves && d < 0.0f && r >= caveShellRadius && record.caveOk == 0) {
        caveValue(x, y, z, d);
    }
    record.value = d;
    record.exact = 1;
}
