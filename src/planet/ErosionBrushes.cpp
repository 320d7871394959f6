// The flat brush table. Only vertices within the kernel's reach of a face edge
// walk their kernel (O(kernel) steps each, about 8n such vertices per face); every other
// brush is the kernel shifted and is never stored. Face rows go to the worker
// pool; a prefix sum then places the stored brushes back to back.
#include "planet/ErosionBrushes.h"

#include <algorithm>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "planet/ErosionKernel.h"
#include "planet/Planet.h"
#include "planet/SphereGrid.h"

namespace {

// The brush of `centre`: each kernel entry's vertex is dx steps right (or
// left) and then dy steps up (or down) with the neighbour steps. The walks
// share their steps: each column offset is walked once from the centre, and
// each row offset once from there, into `walked` (rows of the kernel's
// bounding box). A vertex reached twice keeps its first entry.
void walkBrush(const Planet& planet, const erosion::BrushTable& table, int32_t centre,
               const std::vector<erosion::KernelEntry>& kernel, std::vector<int32_t>& walked,
               std::vector<int32_t>& ids, std::vector<float>& weights) {
    const int32_t width = table.maxDx - table.minDx + 1;
    const auto at = [&](int32_t dx, int32_t dy) -> int32_t& {
        return walked[static_cast<size_t>((dy - table.minDy) * width + (dx - table.minDx))];
    };
    const auto walkColumn = [&](int32_t dx, int32_t start) {
        at(dx, 0) = start;
        for (int32_t dy = 1; dy <= table.maxDy; ++dy) {
            at(dx, dy) = planet.upNeighbour(at(dx, dy - 1));
        }
        for (int32_t dy = -1; dy >= table.minDy; --dy) {
            at(dx, dy) = planet.downNeighbour(at(dx, dy + 1));
        }
    };
    walkColumn(0, centre);
    for (int32_t dx = 1; dx <= table.maxDx; ++dx) {
        walkColumn(dx, planet.rightNeighbour(at(dx - 1, 0)));
    }
    for (int32_t dx = -1; dx >= table.minDx; --dx) {
        walkColumn(dx, planet.leftNeighbour(at(dx + 1, 0)));
    }
    const size_t first = ids.size();
    for (const erosion::KernelEntry& entry : kernel) {
        const int32_t id = at(entry.dx, entry.dy);
        if (std::find(ids.begin() + static_cast<std::ptrdiff_t>(first), ids.end(), id) == ids.end()) {
            ids.push_back(id);
            weights.push_back(entry.weight);
        }
    }
}

} // namespace

erosion::BrushView erosion::BrushTable::brush(int32_t id, int32_t column, int32_t row,
                                              std::vector<int32_t>& scratch) const {
    if (insideFace(column, row)) {
        scratch.resize(kernelOffset.size());
        for (size_t k = 0; k < kernelOffset.size(); ++k) {
            scratch[k] = id + kernelOffset[k];
        }
        return {scratch.data(), kernelWeight.data(), scratch.size()};
    }
    const uint32_t first = edgeFirst[static_cast<size_t>(id)];
    const uint32_t end = edgeFirst[static_cast<size_t>(id) + 1];
    return {edgeIds.data() + first, edgeWeights.data() + first, end - first};
}

void erosion::buildBrushTable(const Planet& planet, BrushTable& table) {
    const int32_t n = planet.meshDetail;
    const std::vector<Vertex>& vertices = planet.vertices;
    const std::vector<KernelEntry> kernel = brushKernel(planet.brushRadius);
    table.detail = n;
    table.radius = planet.brushRadius;
    table.kernelOffset.clear();
    table.kernelWeight.clear();
    table.minDx = table.maxDx = table.minDy = table.maxDy = 0;
    for (const KernelEntry& entry : kernel) {
        table.kernelOffset.push_back(entry.dx + entry.dy * n);
        table.kernelWeight.push_back(entry.weight);
        table.minDx = std::min(table.minDx, entry.dx);
        table.maxDx = std::max(table.maxDx, entry.dx);
        table.minDy = std::min(table.minDy, entry.dy);
        table.maxDy = std::max(table.maxDy, entry.dy);
    }
    table.edgeFirst.assign(vertices.size() + 1, 0);
    table.edgeIds.clear();
    table.edgeWeights.clear();
    if (!sphereGrid::validDetail(n) || vertices.size() != sphereGrid::vertexCount(n) || kernel.empty()) {
        return;
    }

    // Walk the edge brushes row by row; each row's brushes go to its own lists
    // and each vertex's count to edgeFirst[id + 1].
    const size_t rows = static_cast<size_t>(sphereGrid::faceCount) * static_cast<size_t>(n);
    std::vector<std::vector<int32_t>> rowIds(rows);
    std::vector<std::vector<float>> rowWeights(rows);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, rows, 16), [&](const tbb::blocked_range<size_t>& range) {
        std::vector<int32_t> walked(static_cast<size_t>(table.maxDx - table.minDx + 1) *
                                    static_cast<size_t>(table.maxDy - table.minDy + 1));
        for (size_t faceRow = range.begin(); faceRow != range.end(); ++faceRow) {
            const int32_t row = static_cast<int32_t>(faceRow % static_cast<size_t>(n));
            const int32_t rowStart = static_cast<int32_t>(faceRow) * n;
            for (int32_t column = 0; column < n; ++column) {
                if (table.insideFace(column, row)) {
                    continue;
                }
                const size_t before = rowIds[faceRow].size();
                walkBrush(planet, table, rowStart + column, kernel, walked, rowIds[faceRow],
                          rowWeights[faceRow]);
                table.edgeFirst[static_cast<size_t>(rowStart + column) + 1] =
                    static_cast<uint32_t>(rowIds[faceRow].size() - before);
            }
        }
    });
    for (size_t v = 0; v < vertices.size(); ++v) {
        table.edgeFirst[v + 1] += table.edgeFirst[v];
    }
    table.edgeIds.resize(table.edgeFirst.back());
    table.edgeWeights.resize(table.edgeFirst.back());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, rows, 64), [&](const tbb::blocked_range<size_t>& range) {
        for (size_t faceRow = range.begin(); faceRow != range.end(); ++faceRow) {
            const uint32_t first = table.edgeFirst[faceRow * static_cast<size_t>(n)];
            std::copy(rowIds[faceRow].begin(), rowIds[faceRow].end(), table.edgeIds.begin() + first);
            std::copy(rowWeights[faceRow].begin(), rowWeights[faceRow].end(),
                      table.edgeWeights.begin() + first);
        }
    });
}
