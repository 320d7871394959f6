// DensitySampler's classify and finish for many grid samples at once. The
// samples still undecided move through the noise terms in step: each term is
// evaluated for all of them in one getNoiseBatch call (SIMD lanes), then each
// sample's interval is checked and the decided ones drop out. Each sample's
// shape term and base sum see exactly the operations classify and finish
// would apply to it alone, in the same order, so signs and exact values are
// the same bit for bit; only the grouping of the noise calls differs.
//
// The interval check is solved for the base sum once per sample (two
// thresholds), so a layer costs two comparisons per sample. With mountains,
// the mask goes first: a sample whose mask leaves too little mountain to
// reach it lies above 0 without its shape or base layers. Then, at each step,
// whichever of the two intervals is wider (the mountain term's or the base
// sum's still open) is narrowed next: the ridge layer by layer
// (RidgeFirst.cpp) or the next base layer. Low mountains, whose highest
// term is narrower than the whole base interval, wait: the base layers go
// first with that highest term, and the mask is evaluated only for the
// samples still undecided once the base interval left is no wider.
//
// Cost: per term, one coordinate pass and one batched noise call over the
// samples still in play.
#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <vector>

#include "marching/DensityConstants.h"
#include "marching/DensitySampler.h"
#include "marching/LayerOrder.h"
#include "marching/UndecidedSamples.h"
#include "noise/NoiseBatch.h"

using namespace density;

namespace {

// Per-thread buffers, grown to the largest batch seen and kept for the next.
struct BatchScratch {
    std::vector<float> x, y, z, noise;
    std::vector<float> radius, shape, mask, ridge, ridgeSum, ridgeWeight, ridgeNoise;
    std::vector<float> px, py, pz, packedSum, above, below; // the samples in play, packed
    std::vector<float> shapeNoise;
    std::vector<uint8_t> ridgeKnown, caveOpened;
    std::vector<float> caveValue;
    std::vector<DensitySampler::RidgeVerdict> verdict;
    std::vector<double> mountainHigh, mountainLow, wideSum, wideMagnitude;
    std::vector<int32_t> aboveIds, solidIds;
    std::vector<int32_t> pending, next, slots, everySample, ridgeOrder;
    std::vector<float> progressSum, progressWeight, baseSumOf;
    std::vector<uint8_t> progressLayers;
    // the samples whose ridge goes on between base layers, packed
    std::vector<float> amidX, amidY, amidZ, amidShapeNoise, amidRadius, amidShape, amidAbove, amidBelow;
    std::vector<double> amidLow, amidHigh;
    std::vector<int32_t> amidSlot;

    void reserve(size_t count) {
        if (x.size() < count) {
            for (std::vector<float>* v :
                 {&x, &y, &z, &noise, &mask, &ridge, &ridgeSum, &ridgeWeight, &ridgeNoise}) {
                v->resize(count);
            }
            ridgeKnown.resize(count);
            caveOpened.resize(count);
            caveValue.resize(count);
            verdict.resize(count);
            // whole vectors are stored past the last sample
            const size_t padded = count + sampling::vectorSlack;
            for (std::vector<float>* v :
                 {&px, &py, &pz, &packedSum, &above, &below, &radius, &shape, &shapeNoise}) {
                v->resize(padded);
            }
            mountainHigh.resize(padded);
            wideSum.resize(padded);
            wideMagnitude.resize(padded);
            mountainLow.resize(padded);
            pending.resize(padded);
            aboveIds.resize(padded);
            solidIds.resize(padded);
            next.resize(count);
            slots.resize(count);
            ridgeOrder.resize(count);
            progressSum.resize(count);
            progressWeight.resize(count);
            progressLayers.resize(count);
            baseSumOf.resize(count);
            amidSlot.resize(count);
            for (std::vector<float>* v :
                 {&amidX, &amidY, &amidZ, &amidShapeNoise, &amidRadius, &amidShape, &amidAbove, &amidBelow}) {
                v->resize(padded);
            }
            amidLow.resize(padded);
            amidHigh.resize(padded);
            everySample.resize(count);
        }
    }
};

// A float at most v, within a few ulps of it (at least v for floatAtLeast).
// NaN stays NaN; values beyond the float range become the largest float or
// an infinity on the safe side.
float floatAtMost(double v) {
    if (v > static_cast<double>(FLT_MAX)) {
        return v == INFINITY ? INFINITY : FLT_MAX;
    }
    if (v < -static_cast<double>(FLT_MAX)) {
        return -INFINITY;
    }
    // note: rounding to nearest moves by at most 2^-24 |w|, less than the
    // 2^-22 |v| taken off first, so the float never exceeds v
    return static_cast<float>(v - std::fabs(v) * 0x1p-22);
}
float floatAtLeast(double v) {
    return -floatAtMost(-v);
}

BatchScratch& scratch(size_t count) {
    thread_local BatchScratch buffers;
    buffers.reserve(count);
    return buffers;
}

// classifyBatch's own buffers: the samples its mask leaves open, packed.
struct MaskFirstScratch {
    std::vector<float> x, y, z, mask, sum;
    std::vector<uint8_t> above, layers;
    std::vector<int32_t> id;

    void reserve(size_t count) {
        if (x.size() < count) {
            for (std::vector<float>* v : {&x, &y, &z, &mask, &sum}) {
                v->resize(count);
            }
            above.resize(count);
            layers.resize(count);
            id.resize(count);
        }
    }
};

MaskFirstScratch& maskFirstScratch(size_t count) {
    thread_local MaskFirstScratch buffers;
    buffers.reserve(count);
    return buffers;
}

} // namespace

void DensitySampler::baseLayerNoise(int32_t layer, const SampleBatch& samples, const int32_t* ids,
                                    int32_t count, float* out) const {
    // addBaseLayer's point
    BatchScratch& s = scratch(static_cast<size_t>(count));
    const float frequency = baseFrequency[layer];
    for (int32_t q = 0; q < count; ++q) {
        const int32_t p = ids[q];
        s.x[q] = samples.x[p] * frequency + noiseOffset[0];
        s.y[q] = samples.y[p] * frequency + noiseOffset[1];
        s.z[q] = samples.z[p] * frequency + noiseOffset[2];
    }
    noise::getNoiseBatch(noise, s.x.data(), s.y.data(), s.z.data(), out, static_cast<size_t>(count));
}

void DensitySampler::baseLayerNoisePacked(int32_t layer, const float* x, const float* y, const float* z,
                                          int32_t count, float* out) const {
    // addBaseLayer's point: p * frequency + offset
    noise::getNoiseBatchScaled(noise, x, y, z, noise::scaledThenMoved(baseFrequency[layer], noiseOffset), out,
                               static_cast<size_t>(count));
}

void DensitySampler::shapeNoisePacked(const float* x, const float* y, const float* z, int32_t count,
                                      float* out) const {
    // shapeTerm's point: frequency * p + offset (the same product as p * frequency)
    noise::getNoiseBatchScaled(noise, x, y, z, noise::scaledThenMoved(basePlanetNoiseFrequency, shapeOffset),
                               out, static_cast<size_t>(count));
}

void DensitySampler::shapeNoise(const SampleBatch& samples, const int32_t* ids, int32_t count,
                                float* out) const {
    BatchScratch& s = scratch(static_cast<size_t>(count));
    for (int32_t q = 0; q < count; ++q) {
        const int32_t p = ids[q];
        s.x[q] = basePlanetNoiseFrequency * samples.x[p] + shapeOffset[0];
        s.y[q] = basePlanetNoiseFrequency * samples.y[p] + shapeOffset[1];
        s.z[q] = basePlanetNoiseFrequency * samples.z[p] + shapeOffset[2];
    }
    noise::getNoiseBatch(noise, s.x.data(), s.y.data(), s.z.data(), out, static_cast<size_t>(count));
}

void DensitySampler::maskTermsPacked(const float* x, const float* y, const float* z, int32_t count,
                                     float* out) const {
    // maskTerm's point: mountainRoughness * p + offset (the same product as p * mountainRoughness)
    noise::getNoiseBatchScaled(noise, x, y, z, noise::scaledThenMoved(mountainRoughness, maskOffset), out,
                               static_cast<size_t>(count));
    for (int32_t q = 0; q < count; ++q) {
        out[q] = out[q] * noiseScale * maskAmplitude;
    }
}

void DensitySampler::maskTerms(const SampleBatch& samples, const int32_t* ids, int32_t count,
                               float* out) const {
    BatchScratch& s = scratch(static_cast<size_t>(count));
    for (int32_t q = 0; q < count; ++q) {
        const int32_t p = ids[q];
        s.x[q] = samples.x[p];
        s.y[q] = samples.y[p];
        s.z[q] = samples.z[p];
    }
    maskTermsPacked(s.x.data(), s.y.data(), s.z.data(), count, out);
}

int64_t DensitySampler::maskValues(const SampleBatch& samples, const int32_t* ids, int32_t count,
                                   float* out) const {
    if (mountainsAlwaysZero || maskIsConstant) {
        std::fill_n(out, count, mountainsAlwaysZero ? 0.0f : constantMask);
        return 0;
    }
    maskTerms(samples, ids, count, out);
    return count;
}

int64_t DensitySampler::mountainParts(const SampleBatch& samples, const int32_t* ids, int32_t count,
                                      float* mask, float* ridge) const {
    if (mountainsAlwaysZero) {
        std::fill_n(mask, count, 0.0f);
        std::fill_n(ridge, count, 0.0f);
        return 0;
    }
    BatchScratch& s = scratch(static_cast<size_t>(count));
    int64_t terms = maskValues(samples, ids, count, mask);
    int32_t withMountains = 0;
    for (int32_t q = 0; q < count; ++q) {
        ridge[q] = 0.0f;
        if (std::max(0.0f, mask[q]) != 0.0f) {
            s.slots[withMountains] = ids[q];
            s.next[withMountains++] = q;
        }
    }
    float* const values = s.noise.data();
    terms += ridgeTerms(samples, s.slots.data(), withMountains, values);
    for (int32_t n = 0; n < withMountains; ++n) {
        ridge[s.next[n]] = values[n];
    }
    return terms;
}

int64_t DensitySampler::ridgeTerms(const SampleBatch& samples, const int32_t* ids, int32_t count, float* out,
                                   const RidgeProgress* progress) const {
    BatchScratch& s = scratch(static_cast<size_t>(count));
    // ridgeTerm's point before its frequency, and its steps one layer at a
    // time for every sample; with progress, the samples packed by the layer
    // they start from, lowest first, so that those due for layer L are
    // always the first ones
    const int32_t layers = std::max(detailLevel, 0);
    auto startOf = [&](int32_t q) {
        return progress != nullptr ? std::min<int32_t>(progress->layers[ids[q]], layers) : 0;
    };
    int32_t* const order = s.ridgeOrder.data();
    int32_t startsBelow[maxLayers + 2];
    sampling::orderByStartLayer(count, layers, startOf, startsBelow, [&](int32_t q, int32_t at) {
        const int32_t p = ids[q];
        const int32_t start = startOf(q);
        order[at] = q;
        s.x[at] = samples.x[p] + ridgeShift;
        s.y[at] = samples.y[p] + ridgeShift;
        s.z[at] = samples.z[p] + ridgeShift;
        s.ridgeSum[at] = start > 0 ? progress->sum[p] : 0.0f;
        s.ridgeWeight[at] = start > 0 ? progress->weight[p] : 1.0f;
    });
    int64_t terms = 0;
    for (int32_t layer = 0; layer < layers; ++layer) {
        const RidgePoints points{s.x.data(), s.y.data(), s.z.data(), startsBelow[layer + 1]};
        terms += addRidgeLayer(layer, points, s.ridgeSum.data(), s.ridgeWeight.data(), s.ridgeNoise.data());
    }
    for (int32_t at = 0; at < count; ++at) {
        out[order[at]] = terrain::mountainFromRidgeSum(s.ridgeSum[at], mountainHeight, baseHeight);
    }
    return terms;
}

sampling::ThresholdTerms DensitySampler::thresholdTerms() const {
    sampling::ThresholdTerms terms;
    terms.densityMargin = densityMargin;
    terms.terrainMargin = terrainMargin;
    terms.overCap = capDepth ? INFINITY : 0.0;
    terms.perBaseUnit = perBaseUnit;
    terms.perNegativeBaseUnit = perNegativeBaseUnit;
    // note: sum +- rest in float is within 2^-24 * 2.02 remaining[0] of the
    // exact value; this is four times that and more
    terms.comparisonRoom = std::ldexp(2.0 * remaining[0] + 1.0, -22);
    return terms;
}

int64_t DensitySampler::wideLayersFirst(const SampleBatch& samples, const RidgeVerdict* verdict,
                                        float* sumAbove, float* sumBelow) const {
    // The base layers past float precision, whose bound is far wider than
    // the others', evaluated before the rest for the bound alone: with their
    // values known, the final float sum S lies within
    //     known +- (rest of the layers' bound) +- (m + 1) u (sum of |terms|)
    // (u = 2^-24, m layers: each product and each addition rounds once), and
    // a sample whose thresholds that interval clears is decided here; the
    // others go on layer by layer in order, as without this step.
    const int32_t count = samples.count;
    BatchScratch& s = scratch(static_cast<size_t>(count));
    int32_t open = 0;
    for (int32_t p = 0; p < count; ++p) {
        if (verdict == nullptr || verdict[p] == RidgeVerdict::Open || verdict[p] == RidgeVerdict::Exact) {
            s.next[open++] = p;
        }
    }
    std::fill_n(s.wideSum.data(), open, 0.0);
    std::fill_n(s.wideMagnitude.data(), open, 0.0);
    float* const values = s.noise.data();
    for (int32_t layer = 0; layer < noiseLayers; ++layer) {
        if (!baseLayerWide[layer]) {
            continue;
        }
        baseLayerNoise(layer, samples, s.next.data(), open, values);
        const double amplitude = baseAmplitude[layer];
        for (int32_t q = 0; q < open; ++q) {
            const double term = double{values[q]} * amplitude;
            s.wideSum[q] += term;
            s.wideMagnitude[q] += std::fabs(term);
        }
    }
    const double roundings = (static_cast<double>(noiseLayers) + 1.0) * 0x1p-24 * 1.01;
    for (int32_t q = 0; q < open; ++q) {
        const int32_t p = s.next[q];
        const double spread = narrowLayersBound + roundings * (s.wideMagnitude[q] + narrowLayersBound);
        if (s.wideSum[q] + spread < double{sumAbove[p]}) {
            sumAbove[p] = INFINITY;
        } else if (s.wideSum[q] - spread > double{sumBelow[p]}) {
            sumAbove[p] = -INFINITY;
            sumBelow[p] = -INFINITY;
        }
    }
    return static_cast<int64_t>(open) * wideLayerCount;
}

int64_t DensitySampler::classifyBatch(const float* x, const float* y, const float* z, int32_t count,
                                      uint8_t* above, const PartialSums* partial) const {
    if (!provable || mountainsAlwaysZero || maskIsConstant || count == 0) {
        return classifyMaskedBatch(x, y, z, count, above, partial, nullptr, false);
    }
    if (noiseScale > 0.0f && mountainHighAll <= baseWidthFrom(0)) {
        // low mountains: the base layers narrow the interval more than the
        // mask would, so the mask waits until they no longer do
        return classifyMaskedBatch(x, y, z, count, above, partial, nullptr, true);
    }
    // The mask goes first: the radius test allowed for the highest mountain
    // anywhere, and where a sample's mask is low (half of them have none)
    // the sample often lies above 0 whatever its shape and base layers. Those
    // leave here; the others go on with their mask.
    MaskFirstScratch& m = maskFirstScratch(static_cast<size_t>(count));
    maskTermsPacked(x, y, z, count, m.mask.data());
    int64_t terms = count;
    std::fill_n(above, count, uint8_t{1});
    // note: written without a branch (the test goes either way about as
    // often) and through plain pointers (stores through the vectors would
    // reload them)
    int32_t* const openId = m.id.data();
    float* const openX = m.x.data();
    float* const openY = m.y.data();
    float* const openZ = m.z.data();
    float* const openMask = m.mask.data();
    int32_t open = 0;
    for (int32_t p = 0; p < count; ++p) {
        const float mask = openMask[p]; // open <= p: read before it may be overwritten
        const float r = std::sqrt(x[p] * x[p] + y[p] * y[p] + z[p] * z[p]);
        const bool decided = aboveWhateverTheTerrain(r, mountainHighFromMask(mask));
        openId[open] = p;
        openX[open] = x[p];
        openY[open] = y[p];
        openZ[open] = z[p];
        openMask[open] = mask;
        open += decided ? 0 : 1;
    }
    const PartialSums openPartial{m.sum.data(), m.layers.data()};
    terms += classifyMaskedBatch(m.x.data(), m.y.data(), m.z.data(), open, m.above.data(),
                                 partial != nullptr ? &openPartial : nullptr, m.mask.data(), false);
    if (partial != nullptr) {
        std::fill_n(partial->sum, count, 0.0f);
        std::fill_n(partial->layers, count, uint8_t{0});
    }
    const uint8_t* const openAbove = m.above.data();
    for (int32_t q = 0; q < open; ++q) {
        above[openId[q]] = openAbove[q];
    }
    if (partial != nullptr) {
        const float* const openSum = m.sum.data();
        const uint8_t* const openLayers = m.layers.data();
        for (int32_t q = 0; q < open; ++q) {
            partial->sum[openId[q]] = openSum[q];
            partial->layers[openId[q]] = openLayers[q];
        }
    }
    return terms;
}

int64_t DensitySampler::classifyMaskedBatch(const float* x, const float* y, const float* z, int32_t count,
                                            uint8_t* above, const PartialSums* partial,
                                            const float* knownMask, bool deferMask) const {
    if (partial != nullptr) {
        std::fill_n(partial->sum, count, 0.0f);
        std::fill_n(partial->layers, count, uint8_t{0});
    }
    if (!provable) {
        for (int32_t p = 0; p < count; ++p) {
            SampleRecord record = blankRecord();
            above[p] = classify(x[p], y[p], z[p], record) ? 1 : 0;
        }
        return 0;
    }
    if (count == 0) {
        return 0;
    }
    const SampleBatch samples{x, y, z, nullptr, count};
    BatchScratch& s = scratch(static_cast<size_t>(count));
    // note: the scratch arrays never overlap; through the vectors the loops
    // below would reload every data pointer after each store
    float* const values = s.noise.data();
    float* const radius = s.radius.data();
    float* const shape = s.shape.data();
    float* const mask = s.mask.data();
    float* const ridge = s.ridge.data();
    double* const mountainHigh = s.mountainHigh.data();
    double* const mountainLow = s.mountainLow.data();
    uint8_t* const ridgeKnown = s.ridgeKnown.data();
    RidgeVerdict* const verdict = s.verdict.data();
    uint8_t* const progressLayers = s.progressLayers.data();
    const RidgeProgress progress{s.progressSum.data(), s.progressWeight.data(), progressLayers};

    // The samples still in play are kept packed (sampling::PackedSamples), so
    // that each layer is one pass of vector lanes that drops the decided ones
    // and one contiguous pass of coordinates for the noise call.
    int32_t* const id = s.pending.data();
    float* const px = s.px.data();
    float* const py = s.py.data();
    float* const pz = s.pz.data();
    float* const partialSum = s.packedSum.data();
    float* const sumAbove = s.above.data();
    float* const sumBelow = s.below.data();
    // note: the packed arrays are filled by the first step (or here, when
    // the thresholds do not apply), not copied first
    const bool solvedForSum = noiseScale > 0.0f;
    if (!solvedForSum) {
        std::copy_n(x, count, px);
        std::copy_n(y, count, py);
        std::copy_n(z, count, pz);
        std::fill_n(partialSum, count, 0.0f);
        for (int32_t p = 0; p < count; ++p) {
            id[p] = p;
        }
    }

    // note: the callers pass the samples the radius test left undecided, so
    // the widest interval would not decide them either: each one goes
    // straight to the noise terms, in classify's order
    float* const shapeNoiseValues = s.shapeNoise.data();
    shapeNoisePacked(x, y, z, count, shapeNoiseValues);
    int64_t mountainTerms = 0;
    int32_t withMountains = 0;
    const double baseWidth = baseWidthFrom(0);
    if (!mountainsAlwaysZero) {
        const bool maskKnown = knownMask != nullptr || !deferMask;
        if (knownMask == nullptr && !deferMask) {
            if (maskIsConstant) {
                std::fill_n(mask, count, constantMask);
            } else {
                maskTermsPacked(x, y, z, count, mask);
                mountainTerms += count;
            }
        }
        const float* const maskIn = knownMask != nullptr ? knownMask : mask;
        // note: where the worst case of the mountain term is wider than the
        // whole base interval, the ridge settles more than any base layer, so
        // it is evaluated next, until its interval is narrower than the base
        // interval or the mountain term (the float product the exact value
        // subtracts) is known; elsewhere the base layers go first, and the
        // ridge is begun or continued only where they leave the sample
        // undecided.
        const bool boundedByMask = maskKnown && !maskIsConstant;
        // note: one pass sets every per-sample mountain record
        for (int32_t p = 0; p < count; ++p) {
            const float sampleMask = maskKnown ? maskIn[p] : 0.0f;
            mask[p] = sampleMask;
            const double high = boundedByMask ? mountainHighFromMask(sampleMask) : mountainHighAll;
            mountainHigh[p] = high;
            mountainLow[p] = 0.0;
            ridge[p] = 0.0f;
            ridgeKnown[p] = 0;
            progressLayers[p] = 0;
            verdict[p] = RidgeVerdict::Open;
            s.slots[withMountains] = p;
            withMountains += maskKnown && std::max(0.0f, sampleMask) != 0.0f && high > baseWidth ? 1 : 0;
        }
    }
    if (!mountainsAlwaysZero && !deferMask) {
        if (ridgeFirstApplies()) {
            // layer by layer: many of them are decided before the last
            mountainTerms += ridgeFirst(RidgeFirstBatch{
                x, y, z, shapeNoiseValues, mask, s.slots.data(), withMountains, nullptr,
                floatAtLeast(remaining[0]), ridge, verdict, baseWidth, mountainLow, mountainHigh, &progress});
        } else {
            mountainTerms += ridgeTerms(samples, s.slots.data(), withMountains, values);
            for (int32_t q = 0; q < withMountains; ++q) {
                ridge[s.slots[q]] = values[q];
                verdict[s.slots[q]] = RidgeVerdict::Exact;
            }
        }
        for (int32_t q = 0; q < withMountains; ++q) {
            const int32_t p = s.slots[q];
            if (verdict[p] == RidgeVerdict::Exact) {
                ridgeKnown[p] = 1;
                const float mountain = mountainTerm(ridge[p], mask[p]);
                mountainHigh[p] = mountain;
                mountainLow[p] = mountain;
            }
        }
    }

    sampling::DecidedIds decided{s.aboveIds.data(), 0, enableCaves ? s.solidIds.data() : nullptr, 0};
    // note: the interval test is solved for the sum once per sample
    // (noiseScale > 0), so a layer costs two comparisons. They run in float:
    // the thresholds are rounded outward past the rounding of a float sum
    // plus or minus the rest (both within remaining[0] in magnitude; see
    // thresholdTerms), so a float verdict implies the exact one
    // the radius and shape term of each sample too (read by the densityRange
    // path, the cave step and the exact values)
    const sampling::ThresholdInputs inputs{x,
                                           y,
                                           z,
                                           shapeNoiseValues,
                                           noiseScale * density::shapeAmplitude,
                                           mountainsAlwaysZero ? nullptr : mountainLow,
                                           mountainsAlwaysZero ? nullptr : mountainHigh};
    int64_t terms = count + mountainTerms;
    sampling::sumThresholds(thresholdTerms(), inputs, count, radius, shape, sumAbove, sumBelow);
    if (!mountainsAlwaysZero) {
        // what the ridge alone decided: the first base step takes these
        // thresholds as proof whatever the sum
        for (int32_t q = 0; q < withMountains; ++q) {
            const int32_t p = s.slots[q];
            if (verdict[p] == RidgeVerdict::Above) {
                sumAbove[p] = INFINITY;
            } else if (verdict[p] == RidgeVerdict::Solid) {
                sumAbove[p] = -INFINITY;
                sumBelow[p] = -INFINITY;
            }
        }
    }
    if (solvedForSum && wideLayerCount > 0) {
        terms += wideLayersFirst(samples, mountainsAlwaysZero ? nullptr : verdict, sumAbove, sumBelow);
    }
    const sampling::PackedSamples packed{id, px, py, pz, partialSum, sumAbove, sumBelow};
    // Between base layers: where the mountain interval of a sample still in
    // play has become wider than the base interval still open, the ridge
    // settles more than the next base layer, so it is taken (or continued)
    // layer by layer until it is narrower again; the sample's thresholds
    // then follow its new interval, and those it decided are set so that the
    // next base step settles them at once.
    const bool ridgeBetweenLayers = solvedForSum && !mountainsAlwaysZero && ridgeFirstApplies();
    // Samples whose mountain interval changed between base layers, packed
    // with what their thresholds read: packAmid puts sample p (at point
    // px, py, pz) at slot n, amidThresholds computes the first n thresholds.
    auto packAmid = [&](int32_t n, float pointX, float pointY, float pointZ, int32_t p) {
        s.amidX[n] = pointX;
        s.amidY[n] = pointY;
        s.amidZ[n] = pointZ;
        s.amidShapeNoise[n] = shapeNoiseValues[p];
        s.amidLow[n] = mountainLow[p];
        s.amidHigh[n] = mountainHigh[p];
    };
    auto amidThresholds = [&](int32_t n, float* aboveOut, float* belowOut) {
        sampling::sumThresholds(
            thresholdTerms(),
            sampling::ThresholdInputs{s.amidX.data(), s.amidY.data(), s.amidZ.data(), s.amidShapeNoise.data(),
                                      noiseScale * shapeAmplitude, s.amidLow.data(), s.amidHigh.data()},
            n, s.amidRadius.data(), s.amidShape.data(), aboveOut, belowOut);
    };
    auto ridgeWhereWider = [&](int32_t layer, int32_t inPlay) -> int64_t {
        const double openWidth = baseWidthFrom(layer);
        float* const baseSum = s.baseSumOf.data();
        int32_t chosen = 0;
        for (int32_t q = 0; q < inPlay; ++q) {
            const int32_t p = id[q];
            if (ridgeKnown[p] == 0 && std::max(0.0f, mask[p]) != 0.0f &&
                mountainHigh[p] - mountainLow[p] > openWidth) {
                s.slots[chosen] = p;
                s.next[chosen++] = q;
                baseSum[p] = partialSum[q];
                verdict[p] = RidgeVerdict::Open;
            }
        }
        if (chosen == 0) {
            return 0;
        }
        const int64_t evaluated = ridgeFirst(RidgeFirstBatch{
            x, y, z, shapeNoiseValues, mask, s.slots.data(), chosen, baseSum, floatAtLeast(remaining[layer]),
            ridge, verdict, openWidth, mountainLow, mountainHigh, &progress});
        int32_t reopened = 0;
        for (int32_t n = 0; n < chosen; ++n) {
            const int32_t p = s.slots[n];
            const int32_t q = s.next[n];
            if (verdict[p] == RidgeVerdict::Above) {
                sumAbove[q] = INFINITY;
                continue;
            }
            if (verdict[p] == RidgeVerdict::Solid) {
                sumAbove[q] = -INFINITY;
                sumBelow[q] = -INFINITY;
                continue;
            }
            if (verdict[p] == RidgeVerdict::Exact) {
                ridgeKnown[p] = 1;
                const float mountain = mountainTerm(ridge[p], mask[p]);
                mountainHigh[p] = mountain;
                mountainLow[p] = mountain;
            }
            packAmid(reopened, x[p], y[p], z[p], p);
            s.amidSlot[reopened++] = q;
        }
        amidThresholds(reopened, s.amidAbove.data(), s.amidBelow.data());
        for (int32_t n = 0; n < reopened; ++n) {
            sumAbove[s.amidSlot[n]] = s.amidAbove[n];
            sumBelow[s.amidSlot[n]] = s.amidBelow[n];
        }
        return evaluated;
    };
    // A deferred mask is evaluated once the base interval still open is no
    // wider than the highest mountain: for the samples still in play, whose
    // thresholds then follow their own mountain bound.
    bool maskDeferred = deferMask && !mountainsAlwaysZero;
    auto maskForPending = [&](int32_t inPlay, bool rethreshold) -> int64_t {
        maskDeferred = false;
        float* const pendingMask = s.amidShape.data();
        maskTermsPacked(px, py, pz, inPlay, pendingMask);
        for (int32_t q = 0; q < inPlay; ++q) {
            const int32_t p = id[q];
            mask[p] = pendingMask[q];
            mountainHigh[p] = mountainHighFromMask(mask[p]);
        }
        if (rethreshold) {
            for (int32_t q = 0; q < inPlay; ++q) {
                packAmid(q, px[q], py[q], pz[q], id[q]);
            }
            amidThresholds(inPlay, sumAbove, sumBelow);
        }
        return inPlay;
    };
    int32_t pendingCount = count;
    for (int32_t layer = 0;; ++layer) {
        const double rest = remaining[layer];
        int32_t kept = 0;
        if (solvedForSum && layer == 0) {
            kept = sampling::keepFirstUndecided(x, y, z, packed, pendingCount, floatAtLeast(rest), decided);
        } else if (solvedForSum) {
            if (maskDeferred && baseWidthFrom(layer) <= mountainHighAll) {
                terms += maskForPending(pendingCount, true);
            }
            if (ridgeBetweenLayers && !maskDeferred) {
                terms += ridgeWhereWider(layer, pendingCount);
            }
            kept = sampling::keepUndecided(packed, pendingCount, floatAtLeast(rest), decided);
        } else {
            for (int32_t q = 0; q < pendingCount; ++q) {
                const int32_t p = id[q];
                const TerrainRange range = densityRange(
                    shape[p], shape[p], double{partialSum[q]} - rest, double{partialSum[q]} + rest,
                    mountainsAlwaysZero ? 0.0 : mountainHigh[p], radius[p]);
                if (range.low > 0.0) {
                    decided.above[decided.aboveCount++] = p;
                } else if (range.high < 0.0) {
                    if (decided.solid != nullptr) {
                        decided.solid[decided.solidCount++] = p;
                    }
                } else {
                    id[kept] = p;
                    px[kept] = px[q];
                    py[kept] = py[q];
                    pz[kept] = pz[q];
                    partialSum[kept] = partialSum[q];
                    ++kept;
                }
            }
        }
        pendingCount = kept;
        if (kept == 0 || layer >= noiseLayers) {
            break;
        }
        baseLayerNoisePacked(layer, px, py, pz, kept, values);
        const float amplitude = baseAmplitude[layer];
        for (int32_t q = 0; q < kept; ++q) {
            partialSum[q] = partialSum[q] + values[q] * amplitude;
        }
        if (partial != nullptr) {
            // the sum so far, which an exact value can continue
            for (int32_t q = 0; q < kept; ++q) {
                partial->sum[id[q]] = partialSum[q];
                partial->layers[id[q]] = static_cast<uint8_t>(layer + 1);
            }
        }
        terms += kept;
    }
    if (maskDeferred) {
        terms += maskForPending(pendingCount, false);
    }
    std::fill_n(above, count, uint8_t{0});
    for (int32_t n = 0; n < decided.aboveCount; ++n) {
        above[decided.above[n]] = 1;
    }
    // proven solid: only a cave can change that, in the outer shell
    int32_t inShell = 0;
    for (int32_t n = 0; n < decided.solidCount; ++n) {
        const int32_t p = decided.solid[n];
        if (radius[p] >= caveShellRadius) {
            s.slots[inShell++] = p;
        }
    }
    float* const caveValues = s.caveValue.data();
    uint8_t* const caveOpened = s.caveOpened.data();
    caveBatch(CaveSamples{x, y, z, s.slots.data(), inShell, caveValues, caveOpened});
    for (int32_t q = 0; q < inShell; ++q) {
        above[s.slots[q]] = caveOpened[q] != 0 && caveValues[q] > 0.0f ? 1 : 0;
    }
    // every layer summed and still undecided: the exact value settles it, the
    // ridge evaluated (or continued) for all of them in one batch where the
    // mask needs it
    int32_t ridgeDue = 0;
    for (int32_t q = 0; q < pendingCount && !mountainsAlwaysZero; ++q) {
        const int32_t p = id[q];
        if (ridgeKnown[p] == 0 && std::max(0.0f, mask[p]) != 0.0f) {
            s.slots[ridgeDue++] = p;
        }
    }
    terms += ridgeTerms(samples, s.slots.data(), ridgeDue, values, &progress);
    for (int32_t n = 0; n < ridgeDue; ++n) {
        ridge[s.slots[n]] = values[n];
    }
    for (int32_t q = 0; q < pendingCount; ++q) {
        const int32_t p = id[q];
        SampleRecord record{0.0f, shape[p], partialSum[q], static_cast<int16_t>(std::max(noiseLayers, 0)),
                            0,    0};
        const float sampleMask = mountainsAlwaysZero ? 0.0f : mask[p];
        const float sampleRidge = mountainsAlwaysZero ? 0.0f : ridge[p];
        completeExactFrom(x[p], y[p], z[p],
                          terrainFromParts(shape[p], partialSum[q], sampleMask, sampleRidge), record);
        above[p] = record.value > 0.0f ? 1 : 0;
    }
    return terms;
}

void DensitySampler::finishBatch(const SampleBatch& samples) const {
    const int32_t count = samples.count;
    if (!provable) {
        for (int32_t p = 0; p < count; ++p) {
            finish(samples.x[p], samples.y[p], samples.z[p], *samples.record[p]);
        }
        return;
    }
    BatchScratch& s = scratch(static_cast<size_t>(count));
    float* const values = s.noise.data();
    // the samples still to finish, and among them those without a shape term
    int32_t open = 0;
    int32_t shapeless = 0;
    for (int32_t p = 0; p < count; ++p) {
        const SampleRecord& record = *samples.record[p];
        if (record.exact == 0) {
            s.pending[open++] = p;
            if (record.layer < 0) {
                s.slots[shapeless++] = p;
            }
        }
    }
    shapeNoise(samples, s.slots.data(), shapeless, values);
    for (int32_t q = 0; q < shapeless; ++q) {
        SampleRecord& record = *samples.record[s.slots[q]];
        record.shape = shapeFromNoise(values[q]);
        record.sum = 0.0f;
        record.layer = 0;
    }
    // each layer for the samples that have summed the ones before it
    for (int32_t layer = 0; layer < noiseLayers; ++layer) {
        int32_t due = 0;
        for (int32_t q = 0; q < open; ++q) {
            if (samples.record[s.pending[q]]->layer == layer) {
                s.slots[due++] = s.pending[q];
            }
        }
        if (due == 0) {
            continue;
        }
        baseLayerNoise(layer, samples, s.slots.data(), due, values);
        const float amplitude = baseAmplitude[layer];
        for (int32_t q = 0; q < due; ++q) {
            SampleRecord& record = *samples.record[s.slots[q]];
            record.sum = record.sum + values[q] * amplitude;
            record.layer = static_cast<int16_t>(layer + 1);
        }
    }
    mountainParts(samples, s.pending.data(), open, s.mask.data(), s.ridge.data());
    for (int32_t q = 0; q < open; ++q) {
        const int32_t p = s.pending[q];
        SampleRecord& record = *samples.record[p];
        record.layer = static_cast<int16_t>(std::max(noiseLayers, 0));
        completeExactFrom(samples.x[p], samples.y[p], samples.z[p],
                          terrainFromParts(record.shape, record.sum, s.mask[q], s.ridge[q]), record);
    }
}

int64_t DensitySampler::exactBatch(const float* x, const float* y, const float* z, int32_t count, float* out,
                                   const PartialSums* partial) const {
    if (!provable) {
        for (int32_t p = 0; p < count; ++p) {
            out[p] = density(x[p], y[p], z[p]);
        }
        return 0;
    }
    if (count == 0) {
        return 0;
    }
    BatchScratch& s = scratch(static_cast<size_t>(count));
    float* const values = s.noise.data();
    float* const shape = s.shape.data();
    float* const mask = s.mask.data();
    float* const ridge = s.ridge.data();
    // the samples packed by the layers they have summed, fewest first, so
    // that the samples due for layer L are always the first ones
    int32_t* const order = s.pending.data();
    float* const px = s.px.data();
    float* const py = s.py.data();
    float* const pz = s.pz.data();
    float* const sum = s.packedSum.data();
    const int32_t layers = std::max(noiseLayers, 0);
    assert(layers <= maxLayers &&
           "the exact batch sorts by layer in tables of maxLayers + 2; more layers never get here");
    auto startOf = [&](int32_t p) {
        return partial != nullptr ? std::min<int32_t>(partial->layers[p], layers) : 0;
    };
    int32_t startsBelow[maxLayers + 2]; // samples that start before layer L
    sampling::orderByStartLayer(count, layers, startOf, startsBelow, [&](int32_t p, int32_t q) {
        order[q] = p;
        px[q] = x[p];
        py[q] = y[p];
        pz[q] = z[p];
        sum[q] = startOf(p) > 0 ? partial->sum[p] : 0.0f;
    });
    int64_t terms = count;
    // finish's steps: the shape term, the layers not yet summed, in order,
    // then the mask and, where it is above 0, the ridge
    shapeNoisePacked(px, py, pz, count, values);
    for (int32_t q = 0; q < count; ++q) {
        shape[q] = shapeFromNoise(values[q]);
    }
    for (int32_t layer = 0; layer < layers; ++layer) {
        const int32_t due = startsBelow[layer + 1];
        baseLayerNoisePacked(layer, px, py, pz, due, values);
        const float amplitude = baseAmplitude[layer];
        for (int32_t q = 0; q < due; ++q) {
            sum[q] = sum[q] + values[q] * amplitude;
        }
        terms += due;
    }
    int32_t* const everySample = s.everySample.data();
    for (int32_t q = 0; q < count; ++q) {
        everySample[q] = q;
    }
    terms += mountainParts(SampleBatch{px, py, pz, nullptr, count}, everySample, count, mask, ridge);
    // note: the terrain terms go where the shape terms were, read no more
    for (int32_t q = 0; q < count; ++q) {
        shape[q] = terrainFromParts(shape[q], sum[q], mask[q], ridge[q]);
    }
    completeExactBatch(px, py, pz, shape, count, values);
    for (int32_t q = 0; q < count; ++q) {
        out[order[q]] = values[q];
    }
    return terms;
}
