// The cube-sphere: six square face grids of n x n vertices on the cube
// [-1, 1]^3, each vertex pushed out to the unit sphere. Edge vertices exist
// once per face that meets there; seam triangles join those duplicates so the
// surface stays closed once erosion moves them apart.
//
// Building costs O(n^2) per face with one normalisation per vertex. The four
// neighbour steps are constant-time arithmetic on a vertex's grid words; a step
// off a face lands on the adjacent face's duplicate of the edge vertex, so it
// has zero length.
#include <cassert>

#include <glm/geometric.hpp>

#include "planet/Planet.h"
#include "planet/SphereGrid.h"

namespace {

struct FaceFrame {
    glm::vec3 corner;     // position of column 0, row 0 before projection
    glm::vec3 columnSpan; // from column 0 to column n-1
    glm::vec3 rowSpan;    // from row 0 to row n-1
};

// Faces 0..3 ring the y axis (z = -1, x = +1, z = +1, x = -1); 4 is y = +1, 5 is y = -1.
constexpr FaceFrame faceFrames[sphereGrid::faceCount] = {
    {{-1.0f, -1.0f, -1.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}},
    {{1.0f, -1.0f, -1.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 2.0f, 0.0f}},
    {{1.0f, -1.0f, 1.0f}, {-2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}},
    {{-1.0f, -1.0f, 1.0f}, {0.0f, 0.0f, -2.0f}, {0.0f, 2.0f, 0.0f}},
    {{-1.0f, 1.0f, -1.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}},
    {{-1.0f, -1.0f, 1.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -2.0f}},
};

void appendTriangle(std::vector<uint32_t>& indices, int32_t a, int32_t b, int32_t c) {
    indices.push_back(static_cast<uint32_t>(a));
    indices.push_back(static_cast<uint32_t>(b));
    indices.push_back(static_cast<uint32_t>(c));
}

} // namespace

void Planet::buildVertices() {
    vertices.clear();
    indices.clear();
    const int32_t n = meshDetail;
    if (!sphereGrid::validDetail(n)) {
        return; // note: no grid can be formed; the mesh stays empty
    }
    vertices.reserve(sphereGrid::vertexCount(n));

    const float last = static_cast<float>(n - 1);
    const float columnStep = 1.0f / last;
    for (int32_t face = 0; face < sphereGrid::faceCount; ++face) {
        const FaceFrame& frame = faceFrames[face];
        const glm::vec3 columnDelta = frame.columnSpan * columnStep;
        for (int32_t row = 0; row < n; ++row) {
            // Positions along a row are accumulated, so duplicates on the far
            // edge agree with their twins only up to rounding.
            glm::vec3 cubePoint = frame.corner + frame.rowSpan * static_cast<float>(row) / last;
            for (int32_t column = 0; column < n; ++column) {
                if (column > 0) {
                    cubePoint += columnDelta;
                }
                Vertex v;
                v.position = cubePoint * (1.0f / glm::length(cubePoint));
                v.colour = glm::vec3(1.0f);
                v.texCoord = glm::vec2(0.0f);
                v.normal = glm::vec3(0.0f);
                v.id = static_cast<int32_t>(vertices.size());
                v.column = column;
                v.row = row;
                v.face = face;
                vertices.push_back(v);
            }
        }
    }
}

void Planet::buildIndices() {
    const int32_t n = meshDetail;
    if (!sphereGrid::validDetail(n) || vertices.size() != sphereGrid::vertexCount(n)) {
        return;
    }
    const size_t cells = static_cast<size_t>(n - 1) * static_cast<size_t>(n - 1);
    indices.reserve(indices.size() + 36 * cells + 144 * static_cast<size_t>(n) - 180);

    // Grid part: two counter-clockwise (seen from outside) triangles per cell.
    for (int32_t face = 0; face < sphereGrid::faceCount; ++face) {
        for (int32_t row = 0; row + 1 < n; ++row) {
            for (int32_t column = 0; column + 1 < n; ++column) {
                const int32_t b = sphereGrid::vertexId(n, face, row, column);
                appendTriangle(indices, b + n, b + 1, b);         // up, right, self
                appendTriangle(indices, b + n + 1, b + 1, b + n); // up-right, right, up
            }
        }
    }

    // Seam part: strips joining each face's border to its neighbours' duplicates.
    // Each border vertex v and its neighbour along the border, w, make a quad
    // with their duplicates across the face edge: (v, w, across(w), across(v)).
    // note: across(w) is taken from w, not by stepping along the neighbour
    // face from across(v): the faces meeting the top and bottom faces turn
    // their columns, so that step would land one cell inside the other face
    // and leave an overlapping, partly inward-facing sliver at generation.
    for (const Vertex& vertex : vertices) {
        const int32_t v = vertex.id;
        const int32_t k = vertex.column;
        const int32_t r = vertex.row;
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
