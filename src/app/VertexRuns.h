// Which parts of the vertex buffer to send after an erosion batch: the moved
// vertices, sorted, joined into runs wherever two lie within `gap` records
// of each other (a second copy call costs more than a few records sent
// twice). Linear in the ids after an n log n sort.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

struct VertexRun {
    uint32_t first; // first record
    uint32_t count; // records
};

inline std::vector<VertexRun> vertexRuns(std::vector<int32_t> ids, uint32_t gap) {
    std::sort(ids.begin(), ids.end());
    std::vector<VertexRun> runs;
    for (const int32_t id : ids) {
        const auto v = static_cast<uint32_t>(id);
        if (!runs.empty() && v < runs.back().first + runs.back().count + gap) {
            runs.back().count = std::max(runs.back().count, v - runs.back().first + 1);
        } else {
            runs.push_back(VertexRun{v, 1});
        }
    }
    return runs;
}
