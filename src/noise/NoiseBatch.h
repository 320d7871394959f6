// getNoise for many points at once, bit for bit the values the single-point
// call gives, several points per instruction where the CPU allows.
#pragma once

#include <cstddef>

#include "noise/NoiseGenerator.h"

namespace noise {

// Whether getNoiseBatch evaluates these settings in vector lanes: the plain
// (not fractal) OpenSimplex2S kind, with any rotation setting. Other settings
// still give exact results, one getNoise call per point.
bool batchVectorised(const NoiseGenerator& generator);

// out[i] = generator.getNoise(x[i], y[i], z[i]) for i < count, bit for bit for
// every non-NaN input (a NaN input gives a NaN). The arrays hold count floats;
// out may alias any input. The instruction set is chosen once at run time
// (AVX-512, AVX2, SSE4 or a one-lane fallback). Thread-safe; allocates nothing.
void getNoiseBatch(const NoiseGenerator& generator, const float* x, const float* y, const float* z,
                   float* out, size_t count);

// What getNoiseBatchScaled does to each point before getNoise: p * scale,
// then + offset when withOffset (two float roundings, never fused).
struct PointScaling {
    float scale = 1.0f;
    float offset[3] = {0.0f, 0.0f, 0.0f};
    bool withOffset = false;
};

// p * scale + offset.
inline PointScaling scaledThenMoved(float scale, const float offset[3]) {
    PointScaling scaling;
    scaling.scale = scale;
    scaling.offset[0] = offset[0];
    scaling.offset[1] = offset[1];
    scaling.offset[2] = offset[2];
    scaling.withOffset = true;
    return scaling;
}

// out[i] = generator.getNoise(x[i] * s + o[0], y[i] * s + o[1], z[i] * s + o[2])
// (without "+ o" unless scaling.withOffset), bit for bit, the scaling done in
// the same vector lanes: it saves the caller a pass that writes scaled copies.
void getNoiseBatchScaled(const NoiseGenerator& generator, const float* x, const float* y, const float* z,
                         const PointScaling& scaling, float* out, size_t count);

} // namespace noise
