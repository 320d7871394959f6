// The ridge layer by layer for the samples where the mountains outweigh the
// base shape: after each layer the mountain term's interval shrinks, and a
// sample whose interval already decides its sign leaves without the layers
// still to come (their noise and their powf).
//
// Bounds. Every layer adds ridge * amplitude >= +0 (non-negative amplitudes,
// power > 0), and float addition of non-negative terms never decreases a sum,
// so the float sum so far is a lower bound of the final one. Layer j adds at
// most amplitude_j * W_j * L_j, where L_j bounds pow(|1 - |n||, power) (1 for
// noise within [-1.02, 1.02] and for layers whose noise is 0) and W_j bounds
// the weight: W = the weight now, then min(1, W * L_j * gain) layer by layer
// (boundRidgeRests tabulates two bounds of that sum per layer).
// The float evaluation stays within 2^-24 per operation of that, three
// operations per layer; 1e-4 more covers it for every layer count the tables
// hold. The mountain term max(0, mountainFromRidgeSum(S)) * max(0, mask) is a
// chain of rounded operations, each non-decreasing in S when mountainHeight
// >= 0, so evaluating it at the two ends of S bounds it.
//
// With the mountain interval the sample's thresholds on the base sum follow
// (sumThresholds); a sample is decided when every base sum within the base
// interval still open (the sum so far +- the bound of the layers to come:
// +-remaining[0] before the first) lands on one side, as the next base step
// would test it.
//
// Hand-over. Once a sample's mountain interval is narrower than the base
// interval still open, the next base layer narrows the sample's density
// interval more than the next ridge layer would: the sample goes back Open
// with its mountain interval, and its ridge sum and weight so far are kept.
// Between base layers the classification calls this again for the samples
// whose mountain interval has become the wider one, and at the end for the
// samples still undecided; each time the ridge continues from where it
// stopped, to the same bits as taken in one go.
//
// Cost: per layer, one batched noise call and one powf per sample still in
// play, and one threshold pass before it; samples far from the surface leave
// before the first layer or after one or two.
#include <algorithm>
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

constexpr double roundingRoom = 1e-4; // relative: the float ridge sum's rounding over up to 64 layers

struct RidgeScratch {
    std::vector<int32_t> id;
    std::vector<int32_t> joining;
    std::vector<float> x, y, z, shiftedX, shiftedY, shiftedZ, sum, weight, noise, mask, shapeNoise, baseSum;
    std::vector<float> radius, shape, above, below;
    std::vector<double> low, high;

    void reserve(size_t count) {
        if (id.size() < count + sampling::vectorSlack) {
            const size_t padded = count + sampling::vectorSlack;
            id.resize(padded);
            joining.resize(padded);
            for (std::vector<float>* v : {&x, &y, &z, &shiftedX, &shiftedY, &shiftedZ, &sum, &weight, &noise,
                                          &mask, &shapeNoise, &baseSum, &radius, &shape, &above, &below}) {
                v->resize(padded);
            }
            low.resize(padded);
            high.resize(padded);
        }
    }
};

RidgeScratch& ridgeScratch(size_t count) {
    thread_local RidgeScratch buffers;
    buffers.reserve(count);
    return buffers;
}

// A float at least v (v >= 0), within a few ulps of it; +inf beyond the float range.
float floatAbove(double v) {
    const double raised = v + v * 0x1p-22;
    return raised > static_cast<double>(FLT_MAX) ? INFINITY : static_cast<float>(raised);
}

} // namespace

bool DensitySampler::ridgeFirstApplies() const {
    return ridgeMonotone && noiseScale > 0.0f && !mountainsAlwaysZero;
}

void DensitySampler::boundRidgeRests() {
    // rest(k, w) = sum over j >= k of amplitude_j * W_j * L_j, W_k = w and
    // W_j+1 = min(1, W_j * L_j * gain): at most rest(k, 1), and at most w
    // times the same sum without the min (linear in w)
    const double feedback = std::max(0.0, double{gain});
    ridgeRestAtFullWeight[detailLevel] = 0.0;
    ridgeRestPerWeight[detailLevel] = 0.0;
    for (int32_t k = detailLevel - 1; k >= 0; --k) {
        double weight = 1.0;
        double rest = 0.0;
        for (int32_t j = k; j < detailLevel; ++j) {
            const double ridge = weight * ridgeLayerHigh[j];
            rest += double{ridgeAmplitude[j]} * ridge;
            weight = std::min(1.0, ridge * feedback);
        }
        ridgeRestAtFullWeight[k] = rest;
        ridgeRestPerWeight[k] = double{ridgeAmplitude[k]} * ridgeLayerHigh[k] +
                                ridgeLayerHigh[k] * feedback * ridgeRestPerWeight[k + 1];
    }
}

int64_t DensitySampler::addRidgeLayer(int32_t layer, const RidgePoints& points, float* sum, float* weight,
                                      float* noiseValues) const {
    const float amplitude = ridgeAmplitude[layer];
    if (ridgeZero[layer]) {
        // noise +-0 at every sample: no noise call and no power
        for (int32_t q = 0; q < points.count; ++q) {
            sum[q] = sum[q] + terrain::ridgeStep(terrain::ridgeBaseAtZeroNoise, gain, weight[q]) * amplitude;
        }
        return 0;
    }
    noise::getNoiseBatchScaled(noise, points.x, points.y, points.z,
                               noise::scaledThenMoved(ridgeFrequency[layer], mountainOffset), noiseValues,
                               static_cast<size_t>(points.count));
    for (int32_t q = 0; q < points.count; ++q) {
        // note: powf stays the scalar libm call, lane by lane
        sum[q] = sum[q] +
                 terrain::ridgeStep(terrain::ridgeBase(noiseValues[q], power), gain, weight[q]) * amplitude;
    }
    return points.count;
}

int64_t DensitySampler::ridgeFirst(const RidgeFirstBatch& batch) const {
    const int32_t count = batch.count;
    RidgeScratch& s = ridgeScratch(static_cast<size_t>(count));
    int32_t* const id = s.id.data();
    // the samples by the layer they start from, lowest first: each joins
    // the ones in play when the layers reach its own
    const RidgeProgress& progress = *batch.progress;
    const int32_t layers = std::max(detailLevel, 0);
    auto startOf = [&](int32_t q) { return std::min<int32_t>(progress.layers[batch.ids[q]], layers); };
    int32_t* const joining = s.joining.data();
    int32_t startsBelow[maxLayers + 2];
    sampling::orderByStartLayer(count, layers, startOf, startsBelow,
                                [&](int32_t q, int32_t at) { joining[at] = batch.ids[q]; });
    int32_t pending = 0;
    auto join = [&](int32_t p) {
        const bool started = progress.layers[p] > 0;
        id[pending] = p;
        s.x[pending] = batch.x[p];
        s.y[pending] = batch.y[p];
        s.z[pending] = batch.z[p];
        s.shiftedX[pending] = batch.x[p] + ridgeShift;
        s.shiftedY[pending] = batch.y[p] + ridgeShift;
        s.shiftedZ[pending] = batch.z[p] + ridgeShift;
        s.mask[pending] = batch.mask[p];
        s.shapeNoise[pending] = batch.shapeNoise[p];
        s.baseSum[pending] = batch.baseSum != nullptr ? batch.baseSum[p] : 0.0f;
        s.sum[pending] = started ? progress.sum[p] : 0.0f;
        s.weight[pending] = started ? progress.weight[p] : 1.0f;
        ++pending;
    };
    const sampling::ThresholdTerms terms = thresholdTerms();
    const float rest = batch.rest;
    int64_t evaluated = 0;
    bool testing = true;
    for (int32_t layer = 0; layer < layers; ++layer) {
        for (int32_t n = startsBelow[layer]; n < startsBelow[layer + 1]; ++n) {
            join(joining[n]);
        }
        if (pending == 0) {
            continue;
        }
        const RidgePoints points{s.shiftedX.data(), s.shiftedY.data(), s.shiftedZ.data(), pending};
        if (ridgeZero[layer]) {
            addRidgeLayer(layer, points, s.sum.data(), s.weight.data(), s.noise.data());
            continue;
        }
        // before a layer's noise: the mountain interval of each sample still
        // in play, and what it decides (until a test decides fewer than one
        // in ten: the samples left are near the surface, where the base
        // layers decide and the rest of the ridge is summed anyway). Not
        // before the first layer of a batch's first call: its samples were
        // just tested with their mask and every shape, and the shape itself
        // decides about one in ten more, which costs more to find than
        // their first ridge layer does.
        if (!testing || (layer == 0 && batch.baseSum == nullptr)) {
            evaluated += addRidgeLayer(layer, points, s.sum.data(), s.weight.data(), s.noise.data());
            continue;
        }
        const double perWeight = ridgeRestPerWeight[layer];
        const double atFullWeight = ridgeRestAtFullWeight[layer];
        const bool linear = perWeight < 1e300;
        for (int32_t q = 0; q < pending; ++q) {
            const double weight = s.weight[q];
            const double restHigh = linear ? std::min(weight * perWeight, atFullWeight) : atFullWeight;
            const float sumHigh = floatAbove((double{s.sum[q]} + restHigh) * (1.0 + roundingRoom));
            s.low[q] =
                mountainTerm(terrain::mountainFromRidgeSum(s.sum[q], mountainHeight, baseHeight), s.mask[q]);
            s.high[q] =
                mountainTerm(terrain::mountainFromRidgeSum(sumHigh, mountainHeight, baseHeight), s.mask[q]);
        }
        sampling::sumThresholds(terms,
                                sampling::ThresholdInputs{s.x.data(), s.y.data(), s.z.data(),
                                                          s.shapeNoise.data(), noiseScale * shapeAmplitude,
                                                          s.low.data(), s.high.data()},
                                pending, s.radius.data(), s.shape.data(), s.above.data(), s.below.data());
        int32_t kept = 0;
        for (int32_t q = 0; q < pending; ++q) {
            // the next base step's tests, with the base sum so far and the
            // bound of the layers to come
            const bool above = s.baseSum[q] + rest < s.above[q];
            const bool solid = !above && s.baseSum[q] - rest > s.below[q];
            if (above || solid) {
                batch.verdict[id[q]] = above ? RidgeVerdict::Above : RidgeVerdict::Solid;
                continue;
            }
            if (s.high[q] - s.low[q] < batch.handOver) {
                const int32_t p = id[q];
                batch.mountainLow[p] = s.low[q];
                batch.mountainHigh[p] = s.high[q];
                progress.sum[p] = s.sum[q];
                progress.weight[p] = s.weight[q];
                progress.layers[p] = static_cast<uint8_t>(layer);
                continue;
            }
            id[kept] = id[q];
            s.x[kept] = s.x[q];
            s.y[kept] = s.y[q];
            s.z[kept] = s.z[q];
            s.shiftedX[kept] = s.shiftedX[q];
            s.shiftedY[kept] = s.shiftedY[q];
            s.shiftedZ[kept] = s.shiftedZ[q];
            s.mask[kept] = s.mask[q];
            s.shapeNoise[kept] = s.shapeNoise[q];
            s.baseSum[kept] = s.baseSum[q];
            s.sum[kept] = s.sum[q];
            s.weight[kept] = s.weight[q];
            ++kept;
        }
        testing = (pending - kept) * 10 >= pending;
        pending = kept;
        if (pending == 0) {
            continue;
        }
        evaluated += addRidgeLayer(
            layer, RidgePoints{s.shiftedX.data(), s.shiftedY.data(), s.shiftedZ.data(), pending},
            s.sum.data(), s.weight.data(), s.noise.data());
    }

    // every layer summed: the ridge is exact
    for (int32_t q = 0; q < pending; ++q) {
        const int32_t p = id[q];
        batch.ridge[p] = terrain::mountainFromRidgeSum(s.sum[q], mountainHeight, baseHeight);
        batch.verdict[p] = RidgeVerdict::Exact;
    }
    return evaluated;
}
