// The fast erosion's data: the brushes of a whole grid in a few flat arrays,
// and the state a run of batches keeps between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace erosion {

// One brush as a view: ids and weights in the brush's order.
struct BrushView {
    const int32_t* ids;
    const float* weights;
    size_t size;
};

// Every vertex's erosion brush. A brush whose kernel walks stay on its face
// is the kernel itself shifted to the vertex (id + offset, in kernel order),
// so only brushes near a face edge are stored, back to back.
struct BrushTable {
    int32_t detail = 0;                                 // meshDetail the table was built for; 0: none
    float radius = 0.0f;                                // brushRadius it was built for
    std::vector<int32_t> kernelOffset;                  // per kernel entry: dx + dy * detail
    std::vector<float> kernelWeight;                    // per kernel entry: its weight
    int32_t minDx = 0, maxDx = 0, minDy = 0, maxDy = 0; // the kernel's reach
    std::vector<uint32_t> edgeFirst; // per vertex + 1: where its stored brush begins (empty inside)
    std::vector<int32_t> edgeIds;    // stored brushes' ids
    std::vector<float> edgeWeights;  // and weights

    // Whether the brush of the vertex at (column, row) is the shifted kernel.
    bool insideFace(int32_t column, int32_t row) const {
        return column + minDx >= 0 && column + maxDx < detail && row + minDy >= 0 && row + maxDy < detail;
    }
    // The brush of vertex id at (column, row); `scratch` holds a shifted kernel.
    BrushView brush(int32_t id, int32_t column, int32_t row, std::vector<int32_t>& scratch) const;
};

// A vertex's position and its length, side by side: what a droplet reads.
struct PointHeight {
    glm::vec3 position;
    float height; // glm::length(position), updated with every write
};

// What the fast erosion keeps from batch to batch: every vertex's position
// and height in 16 bytes (the droplets work on these; the vertex records get
// the positions moved at the end of each batch), and the vertices written
// since the normals were last brought up to date.
struct DropletCache {
    std::vector<PointHeight> points;
    std::vector<uint32_t> movedMark; // per vertex: == batchMark when in `moved`
    std::vector<int32_t> moved;      // vertices moved in this batch
    uint32_t batchMark = 1;
    std::vector<uint32_t> writtenMark; // per vertex: == mark when in `written`
    std::vector<int32_t> written;      // vertices moved since the last normal refresh
    // Per vertex: bumped to odd before and to even after each write while a
    // second thread reads ahead (see ErosionAhead.cpp).
    std::vector<uint32_t> versions;
    // Droplets run ahead and taken as they were, and those run again because
    // an earlier droplet moved what they read (or their start was mispredicted).
    int64_t aheadTaken = 0;
    int64_t aheadRerun = 0;
    // Batches still to run on one thread because the last one on two took
    // few droplets from the helper (a busy machine gave it no processor).
    int32_t aheadPause = 0;
    uint32_t mark = 1;
    bool allWritten = true; // every normal must be recomputed (no heights taken yet)
    // What the heights were taken from, so a new generation (or anything else
    // that put dropletsDone back) starts over from the positions.
    const void* vertexData = nullptr;
    size_t vertexCount = 0;
    int32_t dropletsDoneAfter = -1; // dropletsDone when the cache was last updated
    // Vertices whose normals the last refresh recomputed (their positions may
    // have moved too): what an upload of only the changed vertices needs. All
    // vertices when `allChanged`.
    std::vector<int32_t> changed;
    bool allChanged = true;
};

// Records that vertex v moved: in this batch (for the vertex records) and
// since the last normal refresh.
inline void noteMoved(DropletCache& cache, int32_t v) {
    const size_t i = static_cast<size_t>(v);
    if (cache.movedMark[i] != cache.batchMark) {
        cache.movedMark[i] = cache.batchMark;
        cache.moved.push_back(v);
    }
    if (cache.writtenMark[i] != cache.mark) {
        cache.writtenMark[i] = cache.mark;
        cache.written.push_back(v);
    }
}

} // namespace erosion
