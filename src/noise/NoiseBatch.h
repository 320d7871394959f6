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

} // namespace noise
