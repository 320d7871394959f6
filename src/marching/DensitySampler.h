// The marching-cubes density of one build, read from a snapshot of the
// parameters and the noise settings, able to prove a sample's sign from a few
// noise terms and to finish the exact value later. The exact value is
// MarchingCubes::density's, bit for bit. Method and proof: DensitySampler.cpp.
#pragma once

#include <algorithm>
#include <atomic>

#include <cmath>
#include <cstdint>

#include "marching/DensityConstants.h"
#include "marching/UndecidedSamples.h"
#include "noise/NoiseGenerator.h"

class MarchingCubes;

// What the sampler knows about one grid sample.
struct SampleRecord {
    float value;    // the exact density once `exact` is set
    float shape;    // the large-scale shape term, once layer >= 0
    float sum;      // base-shape sum over the first `layer` layers
    int16_t layer;  // base layers summed so far; -1 before the shape term
    uint8_t exact;  // value holds the density
    uint8_t caveOk; // the cave step ran and left the terrain density in place
};

class DensitySampler {
public:
    static constexpr int32_t maxLayers = 64; // layers the bound tables hold; more falls back to exact values

    // Snapshot of planet's parameters and of noise; neither is read again.
    DensitySampler(const MarchingCubes& planet, const NoiseGenerator& noise);

    // The density at (x, y, z), exactly as MarchingCubes::density computes it.
    float density(float x, float y, float z) const;
    // Whether the density at (x, y, z) is above 0, evaluating only the noise
    // terms needed to prove it; record says what was evaluated.
    bool classify(float x, float y, float z, SampleRecord& record) const;
    // What the radius alone proves, from r^2 = x^2 + y^2 + z^2: 1 above 0, 0 solid
    // (no cave possible), -1 undecided (classify must look at the sample).
    int32_t signFromRadius(double radiusSquared) const {
        // without branches: rows search this, and a branch would be mispredicted often
        const bool above = radiusSquared > emptyBeyondSquared;
        const bool solid = radiusSquared < solidBelowSquared;
        return static_cast<int32_t>(above) - static_cast<int32_t>(!above && !solid);
    }
    // A record that has evaluated nothing yet.
    static SampleRecord blankRecord() { return SampleRecord{0.0f, 0.0f, 0.0f, -1, 0, 0}; }
    // Completes record.value to the exact density (no-op when already exact).
    void finish(float x, float y, float z, SampleRecord& record) const;
    // Samples handled together: where each one is and where its record lives.
    struct SampleBatch {
        const float* x;
        const float* y;
        const float* z;
        SampleRecord* const* record;
        int32_t count;
    };
    // What classifyBatch leaves of each sample for a later exact value: the
    // base layers it summed and their sum (sum[p] is 0 when layers[p] is 0).
    struct PartialSums {
        float* sum;
        uint8_t* layers;
    };
    // classify for the samples (x[p], y[p], z[p]), p < count, each noise term
    // evaluated for all the samples that need it at once (DensityBatch.cpp):
    // above[p] is 1 when sample p lies above 0, as classify says. Keeps no
    // records (most samples never need their exact value) beyond partial,
    // when given; returns the terrain noise terms evaluated.
    int64_t classifyBatch(const float* x, const float* y, const float* z, int32_t count, uint8_t* above,
                          const PartialSums* partial = nullptr) const;
    // finish for every sample of the batch, the same way.
    void finishBatch(const SampleBatch& samples) const;
    // The exact density at (x[p], y[p], z[p]) into out[p], p < count, with
    // every term evaluated over contiguous points: finishBatch for samples
    // that have summed their first layers[p] base layers to sum[p] (as
    // classifyBatch leaves them), or nothing at all when partial is null.
    // Returns the terrain noise terms evaluated.
    int64_t exactBatch(const float* x, const float* y, const float* z, int32_t count, float* out,
                       const PartialSums* partial = nullptr) const;
    // A ridge summed up to (not including) layers[p], with the sum and the
    // weight ridgeTerm has after those layers, by batch index.
    struct RidgeProgress {
        float* sum;
        float* weight;
        uint8_t* layers;
    };
    // What the ridge taken layer by layer says of a sample (RidgeFirst.cpp).
    enum class RidgeVerdict : uint8_t { Open, Above, Solid, Exact };
    // The samples of a classification batch whose ridge goes first: the
    // batch's points, shape noise and mask by batch index; ids[0 .. count)
    // the samples; rest the float bound of the whole base sum. Fills
    // verdict[p] for each of them, and ridge[p] (the exact ridge term) for
    // those left Exact.
    struct RidgeFirstBatch {
        const float* x;
        const float* y;
        const float* z;
        const float* shapeNoise;
        const float* mask;
        const int32_t* ids;
        int32_t count;
        // the base sum so far (baseSum[p]; null: none yet, +0) and the bound
        // of the layers still to come, as the next base step tests them
        const float* baseSum;
        float rest;
        float* ridge;
        RidgeVerdict* verdict;
        // where a sample's mountain interval has become narrower than
        // handOver (the width of the base interval still open), the base
        // layers settle more than the ridge's next layer: the sample is left
        // Open with that interval in mountainLow[p], mountainHigh[p] and its
        // ridge so far in progress, to be continued if the base layers leave
        // it undecided. Each sample starts from its progress.
        double handOver;
        double* mountainLow;
        double* mountainHigh;
        const RidgeProgress* progress;
    };
    // Whether ridgeFirst's bounds hold for these parameters.
    bool ridgeFirstApplies() const;
    // Takes the ridge layer by layer, dropping each sample as soon as its
    // mountain interval decides it; returns the noise terms evaluated.
    int64_t ridgeFirst(const RidgeFirstBatch& batch) const;
    // Solid samples of the cave shell, ids[0 .. count) of the points x, y, z:
    // where the cave step opens a cave, opened[q] is 1 and value[q] the cave
    // noise; elsewhere opened[q] is 0 (value[q] is the last mask).
    struct CaveSamples {
        const float* x;
        const float* y;
        const float* z;
        const int32_t* ids;
        int32_t count;
        float* value;
        uint8_t* opened;
    };
    // terrain::caveStep for all of them, each noise term in one batch (CaveBatch.cpp).
    void caveBatch(const CaveSamples& samples) const;
    // Whether the bound covers these parameters; when not, classify evaluates
    // every sample exactly.
    bool boundsApply() const { return provable; }
    // Base-shape layers of the exact value.
    int32_t layerCount() const { return noiseLayers > 0 ? noiseLayers : 0; }

private:
    struct TerrainRange {
        double low, high;
    };

    // Largest |argument| a noise term gets at a grid sample: (127.5 + shift) *
    // |frequency| + the largest |offset|.
    double largestArgument(double frequency, double shift, const float offset[3]) const;
    // Whether the ridge layer of this frequency has noise +-0 at every sample.
    bool ridgeNoiseIsZero(float frequency) const;
    // |noise| <= this for arguments up to largestArgument (NoiseBounds.h).
    double noiseBound(double largestArgument) const;
    float shapeTerm(float x, float y, float z) const;
    // shapeTerm's arithmetic on a shape noise value
    float shapeFromNoise(float shapeNoise) const {
        return noiseScale * density::shapeAmplitude * (shapeNoise + 1.0f) * 0.5f;
    }
    // classifyBatch for samples whose mask is knownMask[p] (null: not yet
    // evaluated; with deferMask, evaluated only for the samples still
    // undecided once the base interval still open is no wider than the
    // highest mountain term).
    int64_t classifyMaskedBatch(const float* x, const float* y, const float* z, int32_t count, uint8_t* above,
                                const PartialSums* partial, const float* knownMask, bool deferMask) const;
    // The masked mountain term is at most this where the mask is mask.
    double mountainHighFromMask(float mask) const {
        return std::max(0.0, ridgeHigh) * double{std::max(0.0f, mask)};
    }
    // The width of the base term's interval while base layers layer.. are
    // still to come: base(u) = (u < 0 ? 3u : u) * noiseScale over |u| <= remaining[layer].
    double baseWidthFrom(int32_t layer) const {
        return (1.0 + density::negativeBaseFactor) * remaining[layer] * std::fabs(double{noiseScale});
    }
    // The base layers past float precision for all the batch's samples not
    // decided by the ridge (verdict null: all of them), before the others:
    // where their values and the others' bound decide the sign, the
    // thresholds are set to say so at the first step. Returns the noise
    // terms evaluated.
    int64_t wideLayersFirst(const SampleBatch& samples, const RidgeVerdict* verdict, float* sumAbove,
                            float* sumBelow) const;
    // Ridge points before their frequency, (x + ridgeShift, ...), packed.
    struct RidgePoints {
        const float* x;
        const float* y;
        const float* z;
        int32_t count;
    };
    // One ridge layer of ridgeTerm's for each point: sum[q] and weight[q]
    // stepped as ridgeTerm steps them, the noise into noiseValues (no noise
    // and no power where the layer's noise is 0). Returns the noise terms
    // evaluated (RidgeFirst.cpp).
    int64_t addRidgeLayer(int32_t layer, const RidgePoints& points, float* sum, float* weight,
                          float* noiseValues) const;
    // Fills ridgeRestAtFullWeight and ridgeRestPerWeight (RidgeFirst.cpp).
    void boundRidgeRests();
    // The mountain term terrainFromParts subtracts, from the ridge term and the mask.
    static float mountainTerm(float ridge, float mask) {
        return std::max(0.0f, ridge) * std::max(0.0f, mask);
    }
    // The terms of the thresholds on the base sum (sampling::sumThresholds).
    sampling::ThresholdTerms thresholdTerms() const;
    // What classify concludes once the interval of the density is known.
    bool settle(float x, float y, float z, float r, const TerrainRange& range, SampleRecord& record) const;
    // One noise term at the batch samples ids[0 .. count), into out: the base
    // layer's, the shape's and the mask term.
    void baseLayerNoise(int32_t layer, const SampleBatch& samples, const int32_t* ids, int32_t count,
                        float* out) const;
    // The same for points packed side by side (x[q], y[q], z[q]).
    void baseLayerNoisePacked(int32_t layer, const float* x, const float* y, const float* z, int32_t count,
                              float* out) const;
    void shapeNoisePacked(const float* x, const float* y, const float* z, int32_t count, float* out) const;
    void shapeNoise(const SampleBatch& samples, const int32_t* ids, int32_t count, float* out) const;
    void maskTerms(const SampleBatch& samples, const int32_t* ids, int32_t count, float* out) const;
    // The same for points packed side by side.
    void maskTermsPacked(const float* x, const float* y, const float* z, int32_t count, float* out) const;
    // terrainFrom, the depth and the cave step of finish, once every layer is summed.
    void completeExact(float x, float y, float z, SampleRecord& record) const;
    // The same from the terrain term.
    void completeExactFrom(float x, float y, float z, float terrain, SampleRecord& record) const;
    // completeExactFrom for the points (x[q], y[q], z[q]) and terrain terms
    // terrain[q], q < count, each into out[q]; the cave steps in one batch.
    void completeExactBatch(const float* x, const float* y, const float* z, const float* terrain,
                            int32_t count, float* out) const;
    // The density before the cave step, from the terrain term and the radius.
    static float densityBeforeCaves(float terrain, float r) {
        return terrain * density::terrainDepthScale + (r - density::sphereRadius);
    }
    // terrainFrom with the mask and the ridge already evaluated (the ridge is
    // read only where max(0, mask) is not +0).
    float terrainFromParts(float shape, float sum, float mask, float ridge) const;
    // ridgeTerm at the batch samples ids[0 .. count), into out: each layer's
    // noise for all of them at once, powf per sample; continued from
    // progress where given. Returns the noise terms evaluated.
    int64_t ridgeTerms(const SampleBatch& samples, const int32_t* ids, int32_t count, float* out,
                       const RidgeProgress* progress = nullptr) const;
    // The mask and the ridge at the batch samples ids[0 .. count), as
    // terrainFromParts reads them: the ridge only where max(0, mask) is not
    // +0 (0 elsewhere), each term in one batch; both 0 when the mountain
    // term is +0 everywhere. Returns the noise terms evaluated.
    int64_t mountainParts(const SampleBatch& samples, const int32_t* ids, int32_t count, float* mask,
                          float* ridge) const;
    // The mask at the batch samples ids[0 .. count) as terrainFrom reads it;
    // returns the noise terms evaluated.
    int64_t maskValues(const SampleBatch& samples, const int32_t* ids, int32_t count, float* out) const;
    void addBaseLayer(int32_t layer, float x, float y, float z, float& sum) const;
    float maskTerm(float x, float y, float z) const;
    float ridgeTerm(float x, float y, float z) const;
    // Terrain term from the shape and the complete base sum, then mountains and cap.
    float terrainFrom(float shape, float sum, float x, float y, float z) const;
    // The terrain term the plain way, for parameters the tables do not cover.
    float plainTerrain(float x, float y, float z) const;
    float densityFrom(float terrain, float r, float x, float y, float z, bool& caveRan) const;
    // Cave step for a solid sample of the outer shell: the cave noise when the
    // masks open a cave there, else NaN-free "no cave" (returns false).
    bool caveValue(float x, float y, float z, float& value) const;
    // Whether a sample at radius r lies above 0 whatever its shape and base
    // layers, when its masked mountain term is at most mountainHigh.
    bool aboveWhateverTheTerrain(float r, double mountainHigh) const {
        return densityRange(shapeLow, shapeHigh, -remaining[0], remaining[0], mountainHigh, r).low > 0.0;
    }
    // The base term of a layer sum: a negative sum deepened.
    static double baseOf(double sum, double scale) {
        return (sum < 0.0 ? sum * density::negativeBaseFactor : sum) * scale;
    }
    // What the cap makes of a terrain term.
    static double capOf(double t, bool cap) {
        if (t > static_cast<double>(density::terrainCap)) {
            return cap ? static_cast<double>(density::terrainCap) : t * density::uncappedDepthFactor;
        }
        return t;
    }
    // Density interval at radius r for a shape interval, a base sum interval
    // and a mountain interval.
    TerrainRange densityRange(double shapeLo, double shapeHi, double sumLow, double sumHigh,
                              double mountainHigh, double r) const {
        const double baseA = baseOf(sumLow, noiseScale);
        const double baseB = baseOf(sumHigh, noiseScale);
        const double terrainLow = shapeLo - std::max(baseA, baseB) - mountainHigh - terrainMargin;
        const double terrainHigh = shapeHi - std::min(baseA, baseB) + terrainMargin;
        const double depth = r - static_cast<double>(density::sphereRadius);
        return {capOf(terrainLow, capDepth) * density::terrainDepthScale + depth - densityMargin,
                capOf(terrainHigh, capDepth) * density::terrainDepthScale + depth + densityMargin};
    }

    NoiseGenerator noise;
    // parameters
    float noiseScale, basePlanetNoiseFrequency, mountainRoughness;
    float noiseOffset[3]; // the base layers' offset: the planet's baseLayerOffset
    float shapeOffset[3], maskOffset[3], mountainOffset[3];
    float mountainHeight, baseHeight, power, gain;
    bool capDepth, enableCaves;
    float caveMaskBaseMultiplier, caveMaskMultiplier, caveMultiplier;
    int32_t caveMaskCount;
    int32_t noiseLayers, detailLevel;
    float noiseRoughnessBase, noiseRoughnessScalar, noisePersistence;
    float mountainFrequency, detailLacunarity, detailPersistence;
    float baseFrequency[maxLayers], baseAmplitude[maxLayers];
    float ridgeFrequency[maxLayers], ridgeAmplitude[maxLayers];
    bool baseLayerWide[maxLayers] = {}; // past float precision: only the wide bound holds
    int32_t wideLayerCount = 0;
    double narrowLayersBound = 0.0; // the other base layers' |terms| together are at most this
    bool ridgeZero[maxLayers] = {}; // the layer's noise is +-0 at every sample: its ridge is the weight
    double ridgeLayerHigh[maxLayers] = {}; // pow(|1 - |n||, power) <= this at every sample of the layer
    bool ridgeMonotone = false;            // layers add >= 0 and the mountain term grows with the ridge sum
    // what the ridge layers from k on add at most: with any weight, and per
    // unit of the weight left for layer k
    double ridgeRestAtFullWeight[maxLayers + 1] = {};
    double ridgeRestPerWeight[maxLayers + 1] = {};

    // proof
    bool provable = false;            // the bounds below hold for these parameters
    bool mountainsAlwaysZero = false; // the masked mountain term is +0 at every sample
    bool maskIsConstant = false;      // the mask does not depend on the point
    float constantMask = 0.0f;
    std::atomic<uint64_t>* nonFiniteCount; // the planet's count of non-finite densities
    bool ridgeFinite = false;             // the ridge is never +inf, so a zero mask makes the term exactly +0
    double ridgeHigh = 0.0;               // ridge <= this
    double maskHigh = 0.0;                // mask <= this
    double mountainHighAll = 0.0;         // the masked mountain term <= this everywhere
    double remaining[maxLayers + 1] = {}; // |sum of base layers k..end| <= remaining[k]
    double shapeLow = 0.0, shapeHigh = 0.0;
    double terrainMargin = 0.0, densityMargin = 0.0;     // room for float rounding
    double perBaseUnit = 0.0, perNegativeBaseUnit = 0.0; // 1 / noiseScale, 1 / (3 noiseScale)
    double emptyBeyondSquared = INFINITY;                // every sample with a larger r^2 lies above 0
    double solidBelowSquared = -INFINITY; // every sample with a smaller r^2 is solid and cave-free
};
