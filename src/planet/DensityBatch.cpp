// DensitySampler's classify and finish for many grid samples at once. The
// samples still undecided move through the noise terms in step: each term is
// evaluated for all of them in one getNoiseBatch call (SIMD lanes), then each
// sample's interval is checked and the decided ones drop out. Each sample's
// shape term and base sum see exactly the operations classify and finish
// would apply to it alone, in the same order, so signs and exact values are
// the same bit for bit; only the grouping of the noise calls differs.
//
// The interval check is solved for the base sum once per sample (two
// thresholds), so a layer costs two comparisons per sample.
//
// Cost: per term, one coordinate pass and one batched noise call over the
// samples still in play.
#include <algorithm>
#include <cmath>
#include <vector>

#include "noise/NoiseBatch.h"
#include "planet/DensityConstants.h"
#include "planet/DensitySampler.h"

using namespace density;

namespace {

// Per-thread buffers, grown to the largest batch seen and kept for the next.
struct BatchScratch {
    std::vector<float> x, y, z, noise;
    std::vector<float> radius, shape, sum, mask, ridge, ridgeSum, ridgeWeight, ridgeNoise;
    std::vector<int16_t> layer;
    std::vector<int8_t> verdict;
    std::vector<uint8_t> ridgeKnown;
    std::vector<double> mountainHigh, mountainLow, above, below;
    std::vector<int32_t> pending, next, slots;

    void reserve(size_t count) {
        if (x.size() < count) {
            for (std::vector<float>* v : {&x, &y, &z, &noise, &radius, &shape, &sum, &mask, &ridge, &ridgeSum,
                                          &ridgeWeight, &ridgeNoise}) {
                v->resize(count);
            }
            layer.resize(count);
            verdict.resize(count);
            ridgeKnown.resize(count);
            mountainHigh.resize(count);
            mountainLow.resize(count);
            above.resize(count);
            below.resize(count);
            pending.resize(count);
            next.resize(count);
            slots.resize(count);
        }
    }
};

BatchScratch& scratch(size_t count) {
    thread_local BatchScratch buffers;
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

void DensitySampler::shapeNoise(const SampleBatch& samples, const int32_t* ids, int32_t count,
                                float* out) const {
    BatchScratch& s = scratch(static_cast<size_t>(count));
    for (int32_t q = 0; q < count; ++q) {
        const int32_t p = ids[q];
        s.x[q] = basePlanetNoiseFrequency * samples.x[p];
        s.y[q] = basePlanetNoiseFrequency * samples.y[p];
        s.z[q] = basePlanetNoiseFrequency * samples.z[p];
    }
    noise::getNoiseBatch(noise, s.x.data(), s.y.data(), s.z.data(), out, static_cast<size_t>(count));
}

void DensitySampler::maskTerms(const SampleBatch& samples, const int32_t* ids, int32_t count,
                               float* out) const {
    BatchScratch& s = scratch(static_cast<size_t>(count));
    for (int32_t q = 0; q < count; ++q) {
        const int32_t p = ids[q];
        s.x[q] = mountainRoughness * samples.x[p] + maskOffset[0];
        s.y[q] = mountainRoughness * samples.y[p] + maskOffset[1];
        s.z[q] = mountainRoughness * samples.z[p] + maskOffset[2];
    }
    noise::getNoiseBatch(noise, s.x.data(), s.y.data(), s.z.data(), out, static_cast<size_t>(count));
    for (int32_t q = 0; q < count; ++q) {
        out[q] = out[q] * noiseScale * maskAmplitude;
    }
}

void DensitySampler::maskValues(const SampleBatch& samples, const int32_t* ids, int32_t count,
                                float* out) const {
    if (mountainsAlwaysZero || maskIsConstant) {
        std::fill_n(out, count, mountainsAlwaysZero ? 0.0f : constantMask);
        return;
    }
    maskTerms(samples, ids, count, out);
}

void DensitySampler::ridgeTerms(const SampleBatch& samples, const int32_t* ids, int32_t count,
                                float* out) const {
    BatchScratch& s = scratch(static_cast<size_t>(count));
    for (int32_t q = 0; q < count; ++q) {
        s.ridgeSum[q] = 0.0f;
        s.ridgeWeight[q] = 1.0f;
    }
    // ridgeTerm's steps, one layer at a time for every sample
    for (int32_t layer = 0; layer < detailLevel; ++layer) {
        const float frequency = ridgeFrequency[layer];
        for (int32_t q = 0; q < count; ++q) {
            const int32_t p = ids[q];
            s.x[q] = (samples.x[p] + ridgeShift) * frequency + mountainOffset[0];
            s.y[q] = (samples.y[p] + ridgeShift) * frequency + mountainOffset[1];
            s.z[q] = (samples.z[p] + ridgeShift) * frequency + mountainOffset[2];
        }
        noise::getNoiseBatch(noise, s.x.data(), s.y.data(), s.z.data(), s.ridgeNoise.data(),
                             static_cast<size_t>(count));
        const float amplitude = ridgeAmplitude[layer];
        for (int32_t q = 0; q < count; ++q) {
            // note: powf stays the scalar libm call, lane by lane
            float ridge = std::pow(std::fabs(1.0f - std::fabs(s.ridgeNoise[q])), power);
            ridge = ridge * s.ridgeWeight[q];
            float weight = ridge * gain;
            weight = weight > 0.0f ? weight : 0.0f;
            weight = weight < 1.0f ? weight : 1.0f;
            s.ridgeWeight[q] = weight;
            s.ridgeSum[q] = s.ridgeSum[q] + ridge * amplitude;
        }
    }
    for (int32_t q = 0; q < count; ++q) {
        const float scaledSum = s.ridgeSum[q] * mountainHeight;
        out[q] = static_cast<float>(static_cast<double>(scaledSum) * mountainSumScale +
                                    static_cast<double>(baseHeight));
    }
}

int64_t DensitySampler::classifyBatch(const float* x, const float* y, const float* z, int32_t count,
                                      uint8_t* above) const {
    const SampleBatch samples{x, y, z, nullptr, count};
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
    BatchScratch& s = scratch(static_cast<size_t>(count));
    float* const values = s.noise.data();
    // note: the callers pass the samples the radius test left undecided, so
    // the widest interval would not decide them either: each one goes
    // straight to the noise terms
    for (int32_t p = 0; p < count; ++p) {
        s.radius[p] = std::sqrt(x[p] * x[p] + y[p] * y[p] + z[p] * z[p]);
    }
    // each sample's state lives in the scratch arrays
    for (int32_t p = 0; p < count; ++p) {
        s.mountainHigh[p] = mountainHighAll;
        s.pending[p] = p;
    }
    int32_t pendingCount = count;

    // the noise terms the pending samples need, in classify's order
    maskValues(samples, s.pending.data(), pendingCount, s.mask.data());
    for (int32_t p = 0; p < count; ++p) {
        s.mountainLow[p] = 0.0;
        s.ridge[p] = 0.0f;
    }
    if (!mountainsAlwaysZero && !maskIsConstant) {
        for (int32_t p = 0; p < count; ++p) {
            s.mountainHigh[p] = std::max(0.0, ridgeHigh) * double{std::max(0.0f, s.mask[p])};
        }
    }
    shapeNoise(samples, s.pending.data(), pendingCount, values);
    for (int32_t p = 0; p < count; ++p) {
        s.shape[p] = shapeFromNoise(values[p]);
        s.sum[p] = 0.0f;
        s.layer[p] = 0;
    }
    // note: where the worst case of the mountain term is wider than the
    // whole base interval, the ridge settles more than any base layer, so it
    // is evaluated next and the mountain term (the float product the exact
    // value subtracts) is then known; elsewhere the base layers go first and
    // the ridge only where they leave the sample undecided
    // base(u) = (u < 0 ? 3u : u) * noiseScale spans this over |sum| <= remaining[0]
    const double baseWidth = (1.0 + negativeBaseFactor) * remaining[0] * std::fabs(double{noiseScale});
    if (!mountainsAlwaysZero) {
        int32_t withMountains = 0;
        for (int32_t p = 0; p < count; ++p) {
            s.ridgeKnown[p] = 0;
            if (std::max(0.0f, s.mask[p]) != 0.0f && s.mountainHigh[p] > baseWidth) {
                s.slots[withMountains++] = p;
                s.ridgeKnown[p] = 1;
            }
        }
        ridgeTerms(samples, s.slots.data(), withMountains, values);
        for (int32_t q = 0; q < withMountains; ++q) {
            const int32_t p = s.slots[q];
            s.ridge[p] = values[q];
            const float mountain = std::max(0.0f, values[q]) * std::max(0.0f, s.mask[p]);
            s.mountainHigh[p] = mountain;
            s.mountainLow[p] = mountain;
        }
    }
    // the interval test solved for the sum once per sample, so that each
    // layer costs two comparisons
    const bool solvedForSum = noiseScale > 0.0f;
    for (int32_t p = 0; p < count && solvedForSum; ++p) {
        const SumThresholds t = sumThresholds(s.shape[p], s.mountainLow[p], s.mountainHigh[p], s.radius[p]);
        s.above[p] = t.above;
        s.below[p] = t.below;
    }
    // verdict: 1 above 0, -1 solid, 0 undecided with every layer summed
    for (int32_t layer = 0;; ++layer) {
        int32_t nextCount = 0;
        const double rest = remaining[layer];
        for (int32_t q = 0; q < pendingCount; ++q) {
            const int32_t p = s.pending[q];
            const double sum = s.sum[p];
            if (solvedForSum) {
                if (sum + rest < s.above[p]) {
                    s.verdict[p] = 1;
                } else if (sum - rest > s.below[p]) {
                    s.verdict[p] = -1;
                } else if (layer < noiseLayers) {
                    s.next[nextCount++] = p;
                } else {
                    s.verdict[p] = 0;
                }
                continue;
            }
            const TerrainRange range =
                densityRange(s.shape[p], s.shape[p], sum - rest, sum + rest, s.mountainHigh[p], s.radius[p]);
            if (range.low > 0.0) {
                s.verdict[p] = 1;
            } else if (range.high < 0.0) {
                s.verdict[p] = -1;
            } else if (layer < noiseLayers) {
                s.next[nextCount++] = p;
            } else {
                s.verdict[p] = 0;
            }
        }
        if (nextCount == 0) {
            break;
        }
        std::swap(s.pending, s.next);
        pendingCount = nextCount;
        baseLayerNoise(layer, samples, s.pending.data(), pendingCount, values);
        const float amplitude = baseAmplitude[layer];
        for (int32_t q = 0; q < pendingCount; ++q) {
            const int32_t p = s.pending[q];
            s.sum[p] = s.sum[p] + values[q] * amplitude;
            s.layer[p] = static_cast<int16_t>(layer + 1);
        }
    }
    // the ridge where every base layer left the sample undecided, in one batch
    if (!mountainsAlwaysZero) {
        int32_t withMountains = 0;
        for (int32_t p = 0; p < count; ++p) {
            if (s.verdict[p] == 0 && s.ridgeKnown[p] == 0 && std::max(0.0f, s.mask[p]) != 0.0f) {
                s.slots[withMountains++] = p;
            }
        }
        ridgeTerms(samples, s.slots.data(), withMountains, values);
        for (int32_t q = 0; q < withMountains; ++q) {
            s.ridge[s.slots[q]] = values[q];
        }
    }
    int64_t terms = 0;
    for (int32_t p = 0; p < count; ++p) {
        terms += s.layer[p] + 1;
        if (s.verdict[p] > 0) {
            above[p] = 1;
        } else if (s.verdict[p] < 0 && !enableCaves) {
            above[p] = 0;
        } else if (s.verdict[p] < 0) {
            // proven solid: only a cave can change that
            SampleRecord record{0.0f, s.shape[p], s.sum[p], s.layer[p], 0, 0};
            above[p] = settle(x[p], y[p], z[p], s.radius[p], TerrainRange{-1.0, -1.0}, record) ? 1 : 0;
        } else {
            // every layer summed and still undecided: the exact value settles it
            SampleRecord record{0.0f, s.shape[p], s.sum[p], s.layer[p], 0, 0};
            completeExactFrom(x[p], y[p], z[p], terrainFromParts(s.shape[p], s.sum[p], s.mask[p], s.ridge[p]),
                              record);
            above[p] = record.value > 0.0f ? 1 : 0;
        }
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
    // the mask and, where it is above 0, the ridge, each in one batch
    maskValues(samples, s.pending.data(), open, s.mask.data());
    int32_t withMountains = 0;
    for (int32_t q = 0; q < open && !mountainsAlwaysZero; ++q) {
        s.ridge[q] = 0.0f;
        if (std::max(0.0f, s.mask[q]) != 0.0f) {
            s.slots[withMountains++] = s.pending[q];
            s.next[withMountains - 1] = q;
        }
    }
    ridgeTerms(samples, s.slots.data(), withMountains, values);
    for (int32_t n = 0; n < withMountains; ++n) {
        s.ridge[s.next[n]] = values[n];
    }
    for (int32_t q = 0; q < open; ++q) {
        const int32_t p = s.pending[q];
        SampleRecord& record = *samples.record[p];
        record.layer = static_cast<int16_t>(std::max(noiseLayers, 0));
        const float ridge = mountainsAlwaysZero ? 0.0f : s.ridge[q];
        completeExactFrom(samples.x[p], samples.y[p], samples.z[p],
                          terrainFromParts(record.shape, record.sum, s.mask[q], ridge), record);
    }
}
