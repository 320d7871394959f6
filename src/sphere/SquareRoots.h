// Square roots of a whole array, four lanes per instruction where the CPU has
// SSE2 (every x86-64 does). IEEE square roots are correctly rounded in every
// lane, so each result is the bits std::sqrt gives for the same input; the
// plain loop is there because std::sqrt's errno contract keeps the compiler
// from vectorising it. Header only, so the loops around it stay inlined.
#pragma once

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sphereGrid {

// out[i] = std::sqrt(in[i]) for i < count; out may be in.
inline void squareRoots(const float* in, float* out, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        _mm_storeu_ps(out + i, _mm_sqrt_ps(_mm_loadu_ps(in + i)));
    }
#endif
    for (; i < count; ++i) {
        out[i] = std::sqrt(in[i]);
    }
}

} // namespace sphereGrid
