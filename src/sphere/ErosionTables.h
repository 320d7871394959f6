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
// so only the brushes of border vertices (within the kernel's reach of a face
// edge) are stored, back to back in border order: face by face, row by row.
struct BrushTable {
    int32_t detail = 0;                                 // meshDetail the table was built for; 0: none
    float radius = 0.0f;                                // brushRadius it was built for
    std::vector<int32_t> kernelOffset;                  // per kernel entry: dx + dy * detail
    std::vector<float> kernelWeight;                    // per kernel entry: its weight
    int32_t minDx = 0, maxDx = 0, minDy = 0, maxDy = 0; // the kernel's reach
    // The inner part of a face: rows [rowLow, rowHigh) and columns
    // [columnLow, columnHigh); empty (every vertex a border vertex) when the
    // kernel is as wide as the face.
    int32_t rowLow = 0, rowHigh = 0, columnLow = 0, columnHigh = 0;
    bool allBorder = true;
    std::vector<uint32_t> edgeFirst; // per border vertex + 1: where its brush begins
    std::vector<int32_t> edgeIds;    // stored brushes' ids
    std::vector<float> edgeWeights;  // and weights

    // Whether the brush of the vertex at (column, row) is the shifted kernel.
    bool insideFace(int32_t column, int32_t row) const {
        return !allBorder && row >= rowLow && row < rowHigh && column >= columnLow && column < columnHigh;
    }
    // Border vertices per face.
    int64_t bordersPerFace() const {
        const int64_t n = detail;
        if (allBorder) {
            return n * n;
        }
        const int64_t sides = int64_t{columnLow} + (n - columnHigh);
        return (int64_t{rowLow} + (n - rowHigh)) * n + (int64_t{rowHigh} - rowLow) * sides;
    }
    // The place in border order of the border vertex at (face, row, column).
    int64_t borderIndex(int32_t face, int32_t row, int32_t column) const {
        const int64_t n = detail;
        if (allBorder) {
            return (face * n + row) * n + column;
        }
        const int64_t sides = int64_t{columnLow} + (n - columnHigh);
        int64_t at = face * bordersPerFace();
        if (row < rowLow) {
            return at + row * n + column;
        }
        at += int64_t{rowLow} * n;
        if (row >= rowHigh) {
            return at + (int64_t{rowHigh} - rowLow) * sides + (row - rowHigh) * n + column;
        }
        return at + (int64_t{row} - rowLow) * sides +
               (column < columnLow ? column : columnLow + column - columnHigh);
    }
    // Whether the table was built for the grid of n x n faces with these vertices.
    bool builtFor(int32_t n, size_t vertexCount) const {
        return detail == n && n >= 2 && vertexCount == static_cast<size_t>(6) * n * n &&
               edgeFirst.size() == static_cast<size_t>(bordersPerFace()) * 6 + 1;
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
