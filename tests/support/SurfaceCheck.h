// Closed-surface checks for exported meshes: every edge used by exactly two
// triangles in opposite directions, and the Euler characteristic.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace surfacecheck {

struct SurfaceCheck {
    size_t badEdges = 0;             // edges used other than once in each direction
    int64_t eulerCharacteristic = 0; // V - E + F over the vertices the triangles use
};

inline SurfaceCheck checkSurface(std::span<const uint32_t> indices) {
    // Directed edges packed into 64 bits, sorted: each must appear once, and
    // its reverse once.
    std::vector<uint64_t> directed;
    directed.reserve(indices.size());
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        for (int c = 0; c < 3; ++c) {
            const uint64_t a = indices[t + c];
            const uint64_t b = indices[t + (c + 1) % 3];
            directed.push_back(a << 32 | b);
        }
    }
    std::sort(directed.begin(), directed.end());
    SurfaceCheck check;
    size_t undirected = 0;
    for (size_t i = 0; i < directed.size(); ++i) {
        const bool repeated = (i > 0 && directed[i - 1] == directed[i]) ||
                              (i + 1 < directed.size() && directed[i + 1] == directed[i]);
        const uint64_t reverse = (directed[i] << 32) | (directed[i] >> 32);
        const bool paired = std::binary_search(directed.begin(), directed.end(), reverse);
        if (repeated || !paired) {
            ++check.badEdges;
        }
        undirected += (directed[i] >> 32) < (directed[i] & 0xFFFFFFFFu) || !paired ? 1 : 0;
    }
    std::unordered_set<uint32_t> used(indices.begin(), indices.end());
    check.eulerCharacteristic = static_cast<int64_t>(used.size()) - static_cast<int64_t>(undirected) +
                                static_cast<int64_t>(indices.size() / 3);
    return check;
}

} // namespace surfacecheck
