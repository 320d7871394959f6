// DensitySampler's classify and finish for many samples of one grid row at
// once. The samples still undecided move through the noise terms in step:
// each term is evaluated for all of them in one getNoiseBatch call (SIMD
// lanes), then each sample's interval is checked and the decided ones drop
// out. Every sample sees exactly the operations classify and finish would
// apply to it alone, in the same order, so records, signs and exact values are
// the same bit for bit; only the grouping of the noise calls differs.
//
// Cost: per term, one coordinate pass and one batched noise call over the
// samples still in play, then a scalar interval check each.
#include <algorithm>
#include <cmath>
#include <vector>

#include "noise/NoiseBatch.h"
#include "planet/DensityConstants.h"
#include "planet/DensitySampler.h"

using namespace density;

namespace {

// Per-thread buffers, grown to the longest row seen.
struct RowScratch {
    std::vector<float> x, y, z, noise;
    std::vector<float> radius;
    std::vector<double> mountainHigh, above, below;
    std::vector<int32_t> pending, next, slots;

    void reserve(size_t count) {
        if (x.size() < count) {
            for (std::vector<float>* v : {&x, &y, &z, &noise, &radius}) {
                v->resize(count);
            }
            mountainHigh.resize(count);
            above.resize(count);
            below.resize(count);
            pending.resize(count);
            next.resize(count);
            slots.resize(count);
        }
    }
};

RowScratch& scratch(size_t count) {
    thread_local RowScratch buffers;
    buffers.reserve(count);
    return buffers;
}

} // namespace

void DensitySampler::baseLayerNoise(int32_t layer, float x, float y, const float* zs, const int32_t* ks,
                                    int32_t count, float* out) const {
    // addBaseLayer's point
    RowScratch& s = scratch(static_cast<size_t>(count));
    const float frequency = baseFrequency[layer];
    const float px = x * frequency + noiseOffset[0];
    const float py = y * frequency + noiseOffset[1];
    for (int32_t p = 0; p < count; ++p) {
        s.x[p] = px;
        s.y[p] = py;
        s.z[p] = zs[ks[p]] * frequency + noiseOffset[2];
    }
    noise::getNoiseBatch(noise, s.x.data(), s.y.data(), s.z.data(), out, static_cast<size_t>(count));
}

void DensitySampler::shapeNoise(float x, float y, const float* zs, const int32_t* ks, int32_t count,
                                float* out) const {
    RowScratch& s = scratch(static_cast<size_t>(count));
    const float px = basePlanetNoiseFrequency * x;
    const float py = basePlanetNoiseFrequency * y;
    for (int32_t p = 0; p < count; ++p) {
        s.x[p] = px;
        s.y[p] = py;
        s.z[p] = basePlanetNoiseFrequency * zs[ks[p]];
    }
    noise::getNoiseBatch(noise, s.x.data(), s.y.data(), s.z.data(), out, static_cast<size_t>(count));
}

void DensitySampler::maskTerms(float x, float y, const float* zs, const int32_t* ks, int32_t count,
                               float* out) const {
    RowScratch& s = scratch(static_cast<size_t>(count));
    const float px = mountainRoughness * x + maskOffset[0];
    const float py = mountainRoughness * y + maskOffset[1];
    for (int32_t p = 0; p < count; ++p) {
        s.x[p] = px;
        s.y[p] = py;
        s.z[p] = mountainRoughness * zs[ks[p]] + maskOffset[2];
    }
    noise::getNoiseBatch(noise, s.x.data(), s.y.data(), s.z.data(), out, static_cast<size_t>(count));
    for (int32_t p = 0; p < count; ++p) {
        out[p] = out[p] * noiseScale * maskAmplitude;
    }
}

void DensitySampler::classifyRow(float x, float y, const float* zs, const int32_t* ks, int32_t count,
                                 SampleRecord* records, uint64_t* above) const {
    auto markAbove = [&](int32_t k) { above[k / 64] |= uint64_t{1} << (k % 64); };
    if (!provable) {
        for (int32_t p = 0; p < count; ++p) {
            if (classify(x, y, zs[ks[p]], records[ks[p]])) {
                markAbove(ks[p]);
            }
        }
        return;
    }
    RowScratch& s = scratch(static_cast<size_t>(count));
    float* const values = s.noise.data();
    // note: the caller passes the samples its radius test left undecided, so
    // the widest interval would not decide them either: every one needs noise
    for (int32_t p = 0; p < count; ++p) {
        const float z = zs[ks[p]];
        s.radius[p] = std::sqrt(x * x + y * y + z * z);
    }
    for (int32_t p = 0; p < count; ++p) {
        SampleRecord& record = records[ks[p]];
        record.exact = 0;
        record.caveOk = 0;
        s.mountainHigh[p] = mountainHighAll;
        s.pending[p] = p;
    }
    int32_t pendingCount = count;
    if (pendingCount == 0) {
        return;
    }

    // the noise terms the pending samples need, in classify's order
    for (int32_t q = 0; q < pendingCount; ++q) {
        s.slots[q] = ks[s.pending[q]];
    }
    if (!mountainsAlwaysZero && !maskIsConstant) {
        maskTerms(x, y, zs, s.slots.data(), pendingCount, values);
        for (int32_t q = 0; q < pendingCount; ++q) {
            s.mountainHigh[s.pending[q]] = std::max(0.0, ridgeHigh) * double{std::max(0.0f, values[q])};
        }
    }
    shapeNoise(x, y, zs, s.slots.data(), pendingCount, values);
    for (int32_t q = 0; q < pendingCount; ++q) {
        SampleRecord& record = records[s.slots[q]];
        record.shape = shapeFromNoise(values[q]);
        record.sum = 0.0f;
        record.layer = 0;
    }
    // the interval test solved for the sum once per sample, so that each
    // layer costs two comparisons
    const bool solvedForSum = noiseScale > 0.0f;
    for (int32_t q = 0; q < pendingCount && solvedForSum; ++q) {
        const int32_t p = s.pending[q];
        const SumThresholds t = sumThresholds(records[ks[p]].shape, s.mountainHigh[p], s.radius[p]);
        s.above[p] = t.above;
        s.below[p] = t.below;
    }
    for (int32_t layer = 0;; ++layer) {
        int32_t nextCount = 0;
        const double rest = remaining[layer];
        for (int32_t q = 0; q < pendingCount; ++q) {
            const int32_t p = s.pending[q];
            const int32_t k = ks[p];
            SampleRecord& record = records[k];
            const double sum = record.sum;
            TerrainRange range;
            if (solvedForSum && sum + rest < s.above[p]) {
                range = {1.0, 1.0};
            } else if (solvedForSum && sum - rest > s.below[p]) {
                range = {-1.0, -1.0};
            } else if (solvedForSum && layer < noiseLayers) {
                s.next[nextCount++] = p;
                continue;
            } else {
                range = densityRange(record.shape, record.shape, sum - rest, sum + rest, s.mountainHigh[p],
                                     s.radius[p]);
            }
            if (range.low > 0.0 || range.high < 0.0 || layer >= noiseLayers) {
                if (settle(x, y, zs[k], s.radius[p], range, record)) {
                    markAbove(k);
                }
            } else {
                s.next[nextCount++] = p;
            }
        }
        if (nextCount == 0) {
            return;
        }
        std::swap(s.pending, s.next);
        pendingCount = nextCount;
        for (int32_t q = 0; q < pendingCount; ++q) {
            s.slots[q] = ks[s.pending[q]];
        }
        baseLayerNoise(layer, x, y, zs, s.slots.data(), pendingCount, values);
        const float amplitude = baseAmplitude[layer];
        for (int32_t q = 0; q < pendingCount; ++q) {
            SampleRecord& record = records[s.slots[q]];
            record.sum = record.sum + values[q] * amplitude;
            record.layer = static_cast<int16_t>(layer + 1);
        }
    }
}

void DensitySampler::finishRow(float x, float y, const float* zs, const int32_t* ks, int32_t count,
                               SampleRecord* records) const {
    if (!provable) {
        for (int32_t p = 0; p < count; ++p) {
            finish(x, y, zs[ks[p]], records[ks[p]]);
        }
        return;
    }
    RowScratch& s = scratch(static_cast<size_t>(count));
    float* const values = s.noise.data();
    // the samples still to finish, and among them those without a shape term
    int32_t open = 0;
    int32_t shapeless = 0;
    for (int32_t p = 0; p < count; ++p) {
        const SampleRecord& record = records[ks[p]];
        if (record.exact == 0) {
            s.pending[open++] = ks[p];
            if (record.layer < 0) {
                s.slots[shapeless++] = ks[p];
            }
        }
    }
    shapeNoise(x, y, zs, s.slots.data(), shapeless, values);
    for (int32_t q = 0; q < shapeless; ++q) {
        SampleRecord& record = records[s.slots[q]];
        record.shape = shapeFromNoise(values[q]);
        record.sum = 0.0f;
        record.layer = 0;
    }
    // each layer for the samples that have summed the ones before it
    for (int32_t layer = 0; layer < noiseLayers; ++layer) {
        int32_t due = 0;
        for (int32_t q = 0; q < open; ++q) {
            if (records[s.pending[q]].layer == layer) {
                s.slots[due++] = s.pending[q];
            }
        }
        if (due == 0) {
            continue;
        }
        baseLayerNoise(layer, x, y, zs, s.slots.data(), due, values);
        const float amplitude = baseAmplitude[layer];
        for (int32_t q = 0; q < due; ++q) {
            SampleRecord& record = records[s.slots[q]];
            record.sum = record.sum + values[q] * amplitude;
            record.layer = static_cast<int16_t>(layer + 1);
        }
    }
    for (int32_t q = 0; q < open; ++q) {
        const int32_t k = s.pending[q];
        SampleRecord& record = records[k];
        record.layer = static_cast<int16_t>(std::max(noiseLayers, 0));
        completeExact(x, y, zs[k], record);
    }
}
