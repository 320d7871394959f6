// The cave step for many solid shell samples at once, each noise term in one
// batched call (vector lanes) for the samples still in play: the first mask
// for all of them, each repeated mask for those whose last mask was not below
// 0, the cave noise for those whose last mask is above 0. Every sample sees
// the mask sequence terrain::caveStep evaluates for it, in the same order,
// and batched noise is getNoise bit for bit, so the values are the same.
//
// Cost: per step, one coordinate pass and one batched noise call over the
// samples still in play.
#include <algorithm>
#include <cmath>
#include <vector>

#include "marching/DensityConstants.h"
#include "marching/DensitySampler.h"
#include "noise/NoiseBatch.h"
#include "terrain/TerrainTerms.h"

namespace {

struct CaveScratch {
    std::vector<float> x, y, z, mask;
    std::vector<int32_t> slot;

    void reserve(size_t count) {
        if (x.size() < count) {
            for (std::vector<float>* v : {&x, &y, &z, &mask}) {
                v->resize(count);
            }
            slot.resize(count);
        }
    }
};

} // namespace

void DensitySampler::caveBatch(const CaveSamples& samples) const {
    thread_local CaveScratch buffers;
    CaveScratch& s = buffers;
    s.reserve(static_cast<size_t>(samples.count));
    // noise at ((x + shift) * factor) for the samples slot[0 .. count) into out
    const auto evaluate = [&](float shift, float factor, int32_t count, float* out) {
        for (int32_t q = 0; q < count; ++q) {
            const int32_t p = samples.ids[s.slot[q]];
            s.x[q] = samples.x[p] + shift;
            s.y[q] = samples.y[p] + shift;
            s.z[q] = samples.z[p] + shift;
        }
        noise::PointScaling scaling;
        scaling.scale = factor;
        noise::getNoiseBatchScaled(noise, s.x.data(), s.y.data(), s.z.data(), scaling, out,
                                   static_cast<size_t>(count));
    };
    int32_t open = samples.count;
    for (int32_t q = 0; q < open; ++q) {
        s.slot[q] = q;
    }
    evaluate(terrain::firstCaveMaskShift, caveMaskBaseMultiplier, open, s.mask.data());
    for (int32_t q = 0; q < samples.count; ++q) {
        samples.value[q] = s.mask[q];
    }
    for (int32_t n = 0; n < caveMaskCount; ++n) {
        // the samples whose last mask is not below 0 take the next one
        int32_t kept = 0;
        for (int32_t q = 0; q < open; ++q) {
            if (!(samples.value[s.slot[q]] < 0.0f)) {
                s.slot[kept++] = s.slot[q];
            }
        }
        open = kept;
        if (open == 0) {
            break;
        }
        evaluate(terrain::caveShiftStep * static_cast<float>(n), caveMaskMultiplier, open, s.mask.data());
        for (int32_t q = 0; q < open; ++q) {
            samples.value[s.slot[q]] = s.mask[q];
        }
    }
    // where the last mask is above 0 a cave opens: the value is the cave noise
    int32_t caves = 0;
    for (int32_t q = 0; q < samples.count; ++q) {
        samples.opened[q] = samples.value[q] > 0.0f ? 1 : 0;
        if (samples.opened[q] != 0) {
            s.slot[caves++] = q;
        }
    }
    evaluate(terrain::caveNoiseShift, caveMultiplier, caves, s.mask.data());
    for (int32_t q = 0; q < caves; ++q) {
        samples.value[s.slot[q]] = s.mask[q];
    }
}

void DensitySampler::completeExactBatch(const float* x, const float* y, const float* z, const float* terrain,
                                        int32_t count, float* out) const {
    thread_local std::vector<int32_t> inShell;
    thread_local std::vector<float> caveValue;
    thread_local std::vector<uint8_t> caveOpened;
    if (inShell.size() < static_cast<size_t>(count)) {
        inShell.resize(static_cast<size_t>(count));
        caveValue.resize(static_cast<size_t>(count));
        caveOpened.resize(static_cast<size_t>(count));
    }
    int32_t caves = 0;
    for (int32_t q = 0; q < count; ++q) {
        const float r = std::sqrt(x[q] * x[q] + y[q] * y[q] + z[q] * z[q]);
        out[q] = densityBeforeCaves(terrain[q], r);
        if (enableCaves && out[q] < 0.0f && r >= density::caveShellRadius) {
            inShell[caves++] = q;
        }
    }
    caveBatch(CaveSamples{x, y, z, inShell.data(), caves, caveValue.data(), caveOpened.data()});
    for (int32_t n = 0; n < caves; ++n) {
        if (caveOpened[n] != 0) {
            out[inShell[n]] = caveValue[n];
        }
    }
}
