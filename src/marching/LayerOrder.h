// Samples ordered by the layer their sums start from, lowest first, as the
// batches that continue partial sums need them: the samples due for layer L
// are then always the first ones. A counting sort, two passes.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace sampling {

// Orders samples 0 .. count - 1 by startOf(i), in 0 .. layers, keeping their
// order within a layer: calls place(i, position) for each, and leaves in
// startsBelow[L] the number of samples that start below layer L, for
// L <= layers + 1.
template <size_t N, typename StartOf, typename Place>
void orderByStartLayer(int32_t count, int32_t layers, const StartOf& startOf, int32_t (&startsBelow)[N],
                       const Place& place) {
    assert(layers >= 0 && static_cast<size_t>(layers) + 2 <= N && "more layers than the tables hold");
    std::array<int32_t, N> placed{};
    for (int32_t layer = 0; layer <= layers + 1; ++layer) {
        startsBelow[layer] = 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        ++startsBelow[startOf(i) + 1];
    }
    for (int32_t layer = 0; layer <= layers; ++layer) {
        startsBelow[layer + 1] += startsBelow[layer];
    }
    for (int32_t layer = 0; layer <= layers; ++layer) {
        placed[static_cast<size_t>(layer)] = startsBelow[layer];
    }
    for (int32_t i = 0; i < count; ++i) {
        place(i, placed[static_cast<size_t>(startOf(i))]++);
    }
}

} // namespace sampling
