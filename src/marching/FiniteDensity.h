// Keeps non-finite numbers out of the mesh. A density that is NaN (an
// infinite ridge times a zero mask, say) would give NaN cut points, and an
// infinite one NaN interpolation weights; both density functions (the
// reference and the streamed sampler) pass their result through
// makeDensityFinite, which counts what it replaced so the build can say so.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

// NaN becomes empty space (1, outside the ground), an infinity the largest
// finite float of its sign; each replacement adds one to count.
inline float makeDensityFinite(float d, std::atomic<uint64_t>& count) {
    if (std::isfinite(d)) {
        return d;
    }
    count.fetch_add(1, std::memory_order_relaxed);
    if (std::isnan(d)) {
        return 1.0f;
    }
    return d > 0.0f ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
}
