// Which parts of the vertex buffer to send after an erosion batch: the moved
// vertices, sorted, joined into runs wherever two lie within `gap` records
// of each other (a second copy call costs more than a few records sent
// twice). Linear in the ids after an n log n sort; or, for ids that cover a
// good part of the buffer, linear in the buffer with a mark per record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

struct VertexRun {
    uint32_t first; // first record
    uint32_t count; // records
};

// Adds record v (in increasing order) to the runs.
inline void addToRuns(std::vector<VertexRun>& runs, uint32_t v, uint32_t gap) {
    if (!runs.empty() && v < runs.back().first + runs.back().count + gap) {
        runs.back().count = std::max(runs.back().count, v - runs.back().first + 1);
    } else {
        runs.push_back(VertexRun{v, 1});
    }
}

inline std::vector<VertexRun> vertexRuns(std::vector<int32_t> ids, uint32_t gap) {
    std::sort(ids.begin(), ids.end());
    std::vector<VertexRun> runs;
    for (const int32_t id : ids) {
        addToRuns(runs, static_cast<uint32_t>(id), gap);
    }
    return runs;
}

// The same runs for ids that all lie below recordCount, choosing the way:
// a sort for a few ids, one pass over a mark per record for many.
inline std::vector<VertexRun> vertexRuns(const std::vector<int32_t>& ids, uint32_t recordCount,
                                         uint32_t gap) {
    if (ids.size() < recordCount / 32) {
        return vertexRuns(ids, gap);
    }
    std::vector<uint8_t> marked(recordCount, 0);
    for (const int32_t id : ids) {
        marked[static_cast<uint32_t>(id)] = 1;
    }
    std::vector<VertexRun> runs;
    for (uint32_t v = 0; v < recordCount; ++v) {
        if (marked[v] != 0) {
            addToRuns(runs, v, gap);
        }
    }
    return runs;
}
