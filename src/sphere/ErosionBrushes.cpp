// The flat brush table. Only vertices within the kernel's reach of a face edge
// walk their kernel (O(kernel) steps each, about 8n such vertices per face); every other
// brush is the kernel shifted and is never stored. Face rows go to the worker
// pool; a prefix sum then places the stored brushes back to back.
#include "sphere/ErosionBrushes.h"

#include <algorithm>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "sphere/ErosionKernel.h"
#include "sphere/Planet.h"
#include "sphere/SphereGrid.h"

namespace {

// A place on the grid during a walk: its id and where it lies on its face.
struct GridPlace {
    int32_t id, face, row, column;
};

GridPlace placeOf(const Planet& planet, int32_t id) {
    const Vertex& v = planet.vertices[static_cast<size_t>(id)];
    return {id, v.face, v.row, v.column};
}

// One neighbour step: on the face by id arithmetic (no vertex record read),
// across a face edge by the planet's own neighbour step.
GridPlace stepUp(const Planet& planet, const GridPlace& p, int32_t n) {
    return p.row + 1 < n ? GridPlace{p.id + n, p.face, p.row + 1, p.column}
                         : placeOf(planet, planet.upNeighbour(p.id));
}
GridPlace stepDown(const Planet& planet, const GridPlace& p, int32_t n) {
    return p.row > 0 ? GridPlace{p.id - n, p.face, p.row - 1, p.column}
                     : placeOf(planet, planet.downNeighbour(p.id));
}
GridPlace stepRight(const Planet& planet, const GridPlace& p, int32_t n) {
    return p.column + 1 < n ? GridPlace{p.id + 1, p.face, p.row, p.column + 1}
                            : placeOf(planet, planet.rightNeighbour(p.id));
}
GridPlace stepLeft(const Planet& planet, const GridPlace& p) {
    return p.column > 0 ? GridPlace{p.id - 1, p.face, p.row, p.column - 1}
                        : placeOf(planet, planet.leftNeighbour(p.id));
}

// The brush of `centre`: each kernel entry's vertex is dx steps right (or
// left) and then dy steps up (or down) with the neighbour steps. The walks
// share their steps: each column offset is walked once from the centre, and
// each row offset once from there, into `walked` (rows of the kernel's
// bounding box). A vertex reached twice keeps its first entry.
void walkBrush(const Planet& planet, const erosion::BrushTable& table, const GridPlace& centre,
               const std::vector<erosion::KernelEntry>& kernel, std::vector<GridPlace>& walked,
               std::vector<int32_t>& ids, std::vector<float>& weights) {
    const int32_t n = table.detail;
    const int32_t width = table.maxDx - table.minDx + 1;
    const auto at = [&](int32_t dx, int32_t dy) -> GridPlace& {
        return walked[static_cast<size_t>((dy - table.minDy) * width + (dx - table.minDx))];
    };
    const auto walkColumn = [&](int32_t dx, const GridPlace& start) {
        at(dx, 0) = start;
        for (int32_t dy = 1; dy <= table.maxDy; ++dy) {
            at(dx, dy) = stepUp(planet, at(dx, dy - 1), n);
        }
        for (int32_t dy = -1; dy >= table.minDy; --dy) {
            at(dx, dy) = stepDown(planet, at(dx, dy + 1), n);
        }
    };
    walkColumn(0, centre);
    for (int32_t dx = 1; dx <= table.maxDx; ++dx) {
        walkColumn(dx, stepRight(planet, at(dx - 1, 0), n));
    }
    for (int32_t dx = -1; dx >= table.minDx; --dx) {
        walkColumn(dx, stepLeft(planet, at(dx + 1, 0)));
    }
    const size_t first = ids.size();
    for (const erosion::KernelEntry& entry : kernel) {
        const int32_t id = at(entry.dx, entry.dy).id;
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
    const size_t border = static_cast<size_t>(borderIndex(id / (detail * detail), row, column));
    const uint32_t first = edgeFirst[border];
    const uint32_t end = edgeFirst[border + 1];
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
    table.rowLow = -table.minDy;
    table.rowHigh = n - table.maxDy;
    table.columnLow = -table.minDx;
    table.columnHigh = n - table.maxDx;
    table.allBorder = table.rowLow >= table.rowHigh || table.columnLow >= table.columnHigh;
    table.edgeIds.clear();
    table.edgeWeights.clear();
    if (!sphereGrid::validDetail(n) || vertices.size() != sphereGrid::vertexCount(n)) {
        table.edgeFirst.assign(1, 0);
        return;
    }
    const size_t borders = static_cast<size_t>(table.bordersPerFace()) * sphereGrid::faceCount;
    table.edgeFirst.assign(borders + 1, 0);
    if (kernel.empty()) {
        return;
    }

    // Walk the border brushes row by row; each row's brushes go to its own
    // lists and each vertex's count to edgeFirst[border index + 1].
    const size_t rows = static_cast<size_t>(sphereGrid::faceCount) * static_cast<size_t>(n);
    std::vector<std::vector<int32_t>> rowIds(rows);
    std::vector<std::vector<float>> rowWeights(rows);
    const auto forBorderColumns = [&](int32_t row, auto&& visit) {
        const bool wholeRow = table.allBorder || row < table.rowLow || row >= table.rowHigh;
        for (int32_t column = 0; column < n; ++column) {
            if (!wholeRow && column == table.columnLow) {
                column = table.columnHigh; // skip the inner columns
                if (column >= n) {
                    break;
                }
            }
            visit(column);
        }
    };
    tbb::parallel_for(tbb::blocked_range<size_t>(0, rows, 8), [&](const tbb::blocked_range<size_t>& range) {
        std::vector<GridPlace> walked(static_cast<size_t>(table.maxDx - table.minDx + 1) *
                                      static_cast<size_t>(table.maxDy - table.minDy + 1));
        for (size_t faceRow = range.begin(); faceRow != range.end(); ++faceRow) {
            const int32_t face = static_cast<int32_t>(faceRow / static_cast<size_t>(n));
            const int32_t row = static_cast<int32_t>(faceRow % static_cast<size_t>(n));
            const int32_t rowStart = static_cast<int32_t>(faceRow) * n;
            const bool wholeRow = table.allBorder || row < table.rowLow || row >= table.rowHigh;
            const size_t borderColumns = wholeRow
                                             ? static_cast<size_t>(n)
                                             : static_cast<size_t>(table.columnLow + n - table.columnHigh);
            rowIds[faceRow].reserve(borderColumns * kernel.size());
            rowWeights[faceRow].reserve(borderColumns * kernel.size());
            forBorderColumns(row, [&](int32_t column) {
                const size_t before = rowIds[faceRow].size();
                const GridPlace centre{rowStart + column, face, row, column};
                walkBrush(planet, table, centre, kernel, walked, rowIds[faceRow], rowWeights[faceRow]);
                table.edgeFirst[static_cast<size_t>(table.borderIndex(face, row, column)) + 1] =
                    static_cast<uint32_t>(rowIds[faceRow].size() - before);
            });
        }
    });
    for (size_t b = 0; b < borders; ++b) {
        table.edgeFirst[b + 1] += table.edgeFirst[b];
    }
    table.edgeIds.resize(table.edgeFirst.back());
    table.edgeWeights.resize(table.edgeFirst.back());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, rows, 64), [&](const tbb::blocked_range<size_t>& range) {
        for (size_t faceRow = range.begin(); faceRow != range.end(); ++faceRow) {
            if (rowIds[faceRow].empty()) {
                continue;
            }
            const int32_t face = static_cast<int32_t>(faceRow / static_cast<size_t>(n));
            const int32_t row = static_cast<int32_t>(faceRow % static_cast<size_t>(n));
            // the row's first border vertex is its column 0
            const uint32_t first = table.edgeFirst[static_cast<size_t>(table.borderIndex(face, row, 0))];
            std::copy(rowIds[faceRow].begin(), rowIds[faceRow].end(), table.edgeIds.begin() + first);
            std::copy(rowWeights[faceRow].begin(), rowWeights[faceRow].end(),
                      table.edgeWeights.begin() + first);
        }
    });
}
