// The cube-sphere: six square face grids of n x n vertices on the cube
// [-1, 1]^3, each vertex pushed out to the unit sphere. Edge vertices exist
// once per face that meets there; seam triangles join those duplicates so the
// surface stays closed once erosion moves them apart.
//
// Building costs O(n^2) per face with one normalisation per vertex; rows are
// shared out to the TBB worker pool, each writing its own part of the arrays,
// and the seams (O(n) per face) follow in order on the calling thread. The four
// neighbour steps are constant-time arithmetic on a vertex's grid words; a step
// off a face lands on the adjacent face's duplicate of the edge vertex, so it
// has zero length.
#include <cassert>

#include <glm/geometric.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "sphere/Planet.h"
#include "sphere/SphereFrames.h"
#include "sphere/SphereGrid.h"

namespace {

// Rows of all six faces, as one range of face * n + row, for the worker pool.
template <class RowBody> void forEachFaceRow(int32_t rowsPerFace, RowBody body) {
    tbb::parallel_for(tbb::blocked_range<int32_t>(0, sphereGrid::faceCount * rowsPerFace, 16),
                      [&](const tbb::blocked_range<int32_t>& range) {
                          for (int32_t faceRow = range.begin(); faceRow != range.end(); ++faceRow) {
                              body(faceRow / rowsPerFace, faceRow % rowsPerFace);
                          }
                      });
}

void appendTriangle(std::vector<uint32_t>& indices, int32_t a, int32_t b, int32_t c) {
    indices.push_back(static_cast<uint32_t>(a));
    indices.push_back(static_cast<uint32_t>(b));
    indices.push_back(static_cast<uint32_t>(c));
}

void storeTriangle(uint32_t* at, int32_t a, int32_t b, int32_t c) {
    at[0] = static_cast<uint32_t>(a);
    at[1] = static_cast<uint32_t>(b);
    at[2] = static_cast<uint32_t>(c);
}

} // namespace

void Planet::buildVertices() {
    indices.clear();
    const int32_t n = meshDetail;
    if (!sphereGrid::validDetail(n)) {
        vertices.clear();
        return; // note: no grid can be formed; the mesh stays empty
    }
    // Every record is written in full below, so a grid of the same size is
    // overwritten in place instead of being cleared and rebuilt.
    vertices.resize(sphereGrid::vertexCount(n));

    const float last = static_cast<float>(n - 1);
    const float columnStep = 1.0f / last;
    forEachFaceRow(n, [&](int32_t face, int32_t row) {
        const sphereGrid::FaceFrame& frame = sphereGrid::faceFrames[face];
        const glm::vec3 columnDelta = frame.columnSpan * columnStep;
        // Positions along a row are accumulated, so duplicates on the far
        // edge agree with their twins only up to rounding.
        glm::vec3 cubePoint = frame.corner + frame.rowSpan * static_cast<float>(row) / last;
        const int32_t first = sphereGrid::vertexId(n, face, row, 0);
        for (int32_t column = 0; column < n; ++column) {
            if (column > 0) {
                cubePoint += columnDelta;
            }
            Vertex& v = vertices[static_cast<size_t>(first + column)];
            v.position = cubePoint * (1.0f / glm::length(cubePoint));
            v.colour = glm::vec3(1.0f);
            v.texCoord = glm::vec2(0.0f);
            v.normal = glm::vec3(0.0f);
            v.id = first + column;
            v.column = column;
            v.row = row;
            v.face = face;
        }
    });
}

void Planet::buildIndices() {
    const int32_t n = meshDetail;
    if (!sphereGrid::validDetail(n) || vertices.size() != sphereGrid::vertexCount(n)) {
        return;
    }
    const size_t cells = static_cast<size_t>(n - 1) * static_cast<size_t>(n - 1);
    const size_t start = indices.size();
    indices.reserve(start + 36 * cells + 144 * static_cast<size_t>(n) - 180);

    // Grid part: two counter-clockwise (seen from outside) triangles per cell,
    // cells in face, row, column order.
    indices.resize(start + 36 * cells);
    uint32_t* grid = indices.data() + start;
    forEachFaceRow(n - 1, [&](int32_t face, int32_t row) {
        uint32_t* at = grid + 6 * (static_cast<size_t>(face * (n - 1) + row) * static_cast<size_t>(n - 1));
        for (int32_t column = 0; column + 1 < n; ++column, at += 6) {
            const int32_t b = sphereGrid::vertexId(n, face, row, column);
            storeTriangle(at, b + n, b + 1, b);             // up, right, self
            storeTriangle(at + 3, b + n + 1, b + 1, b + n); // up-right, right, up
        }
    });

    // Seam part: strips joining each face's border to its neighbours' duplicates.
    // Each border vertex v and its neighbour along the border, w, make a quad
    // with their duplicates across the face edge: (v, w, across(w), across(v)).
    // note: across(w) is taken from w, not by stepping along the neighbour
    // face from across(v): the faces meeting the top and bottom faces turn
    // their columns, so that step would land one cell inside the other face
    // and leave an overlapping, partly inward-facing sliver at generation.
    // Border vertices are visited in id order; inner ones add nothing.
    const auto seamsOf = [&](int32_t v, int32_t r, int32_t k) {
        if (r == 0 && k != n - 1) {
            const int32_t left = leftNeighbour(v);
            const int32_t down = downNeighbour(v);
            appendTriangle(indices, v, left, down);
            appendTriangle(indices, left, downNeighbour(left), down);
        } else if (r == n - 1 && k != n - 1) {
            const int32_t up = upNeighbour(v);
            const int32_t left = leftNeighbour(v);
            appendTriangle(indices, up, left, v);
            appendTriangle(indices, up, upNeighbour(left), left);
        } else if (k == 0) {
            const int32_t left = leftNeighbour(v);
            const int32_t up = upNeighbour(v);
            appendTriangle(indices, v, left, up);
            appendTriangle(indices, up, left, leftNeighbour(up));
        } else if (k == n - 1 && r != n - 1) {
            const int32_t right = rightNeighbour(v);
            const int32_t up = upNeighbour(v);
            appendTriangle(indices, right, v, up);
            appendTriangle(indices, up, rightNeighbour(up), right);
        }
    };
    for (int32_t face = 0; face < sphereGrid::faceCount; ++face) {
        for (int32_t row = 0; row < n; ++row) {
            const int32_t step = row == 0 || row == n - 1 ? 1 : n - 1; // inner rows: both ends only
            for (int32_t column = 0; column < n; column += step) {
                seamsOf(sphereGrid::vertexId(n, face, row, column), row, column);
            }
        }
    }
}

int32_t Planet::upNeighbour(int32_t id) const {
    assert(id >= 0 && static_cast<size_t>(id) < vertices.size() && "vertex id outside the sphere grid");
    const Vertex& v = vertices[static_cast<size_t>(id)];
    const int32_t n = meshDetail;
    const int32_t k = v.column;
    if (v.row + 1 < n) {
        return sphereGrid::vertexId(n, v.face, v.row + 1, k);
    }
    switch (v.face) {
    case 0:
        return sphereGrid::vertexId(n, 4, 0, k);
    case 1:
        return sphereGrid::vertexId(n, 4, k, n - 1);
    case 2:
        return sphereGrid::vertexId(n, 4, n - 1, n - 1 - k);
    case 3:
        return sphereGrid::vertexId(n, 4, n - 1 - k, 0);
    case 4:
        return sphereGrid::vertexId(n, 2, n - 1, n - 1 - k);
    default:
        return sphereGrid::vertexId(n, 0, 0, k);
    }
}

int32_t Planet::downNeighbour(int32_t id) const {
    assert(id >= 0 && static_cast<size_t>(id) < vertices.size() && "vertex id outside the sphere grid");
    const Vertex& v = vertices[static_cast<size_t>(id)];
    const int32_t n = meshDetail;
    const int32_t k = v.column;
    if (v.row - 1 >= 0) {
        return sphereGrid::vertexId(n, v.face, v.row - 1, k);
    }
    switch (v.face) {
    case 0:
        return sphereGrid::vertexId(n, 5, n - 1, k);
    case 1:
        return sphereGrid::vertexId(n, 5, n - 1 - k, n - 1);
    case 2:
        return sphereGrid::vertexId(n, 5, 0, n - 1 - k);
    case 3:
        return sphereGrid::vertexId(n, 5, k, 0);
    case 4:
        return sphereGrid::vertexId(n, 0, n - 1, k);
    default:
        return sphereGrid::vertexId(n, 2, 0, n - 1 - k);
    }
}

int32_t Planet::rightNeighbour(int32_t id) const {
    assert(id >= 0 && static_cast<size_t>(id) < vertices.size() && "vertex id outside the sphere grid");
    const Vertex& v = vertices[static_cast<size_t>(id)];
    const int32_t n = meshDetail;
    const int32_t r = v.row;
    if (v.column + 1 < n) {
        return sphereGrid::vertexId(n, v.face, r, v.column + 1);
    }
    switch (v.face) {
    case 4:
        return sphereGrid::vertexId(n, 1, n - 1, r);
    case 5:
        return sphereGrid::vertexId(n, 1, 0, n - 1 - r);
    default:
        return sphereGrid::vertexId(n, (v.face + 1) % 4, r, 0);
    }
}

int32_t Planet::leftNeighbour(int32_t id) const {
    assert(id >= 0 && static_cast<size_t>(id) < vertices.size() && "vertex id outside the sphere grid");
    const Vertex& v = vertices[static_cast<size_t>(id)];
    const int32_t n = meshDetail;
    const int32_t r = v.row;
    if (v.column - 1 >= 0) {
        return sphereGrid::vertexId(n, v.face, r, v.column - 1);
    }
    switch (v.face) {
    case 4:
        return sphereGrid::vertexId(n, 3, n - 1, n - 1 - r);
    case 5:
        return sphereGrid::vertexId(n, 3, 0, r);
    default:
        return sphereGrid::vertexId(n, (v.face + 3) % 4, r, n - 1);
    }
}
