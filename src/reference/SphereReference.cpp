// The plain generation of the cube-sphere, step by step as first written (see
// SphereMesh.cpp, TerrainHeight.cpp and Erosion.cpp for the method of each
// step). Costs O(n^2) per face with every noise term of every vertex evaluated
// in turn, and one brush walk per vertex; single-threaded throughout.
#include "reference/SphereReference.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "sphere/ErosionKernel.h"
#include "sphere/Planet.h"
#include "sphere/SphereFrames.h"
#include "sphere/SphereGrid.h"
#include "sphere/TerrainHeight.h"

namespace {

// The order of a, b and c is the triangle's winding, so it must reach the index list unchanged.
void appendTriangle(std::vector<uint32_t>& indices, int32_t a, int32_t b, int32_t c) {
    indices.push_back(static_cast<uint32_t>(a));
    indices.push_back(static_cast<uint32_t>(b));
    indices.push_back(static_cast<uint32_t>(c));
}

} // namespace

// The order matters: buildIndices checks the vertex count that buildVertices leaves, and the
// normals are computed once the heights have been applied. With an invalid detail the first stage
// leaves vertices and indices empty, and the index, height and brush stages then find nothing to
// work on.
void sphereReference::generate(Planet& planet) {
    buildVertices(planet);
    buildIndices(planet);
    applyHeights(planet);
    planet.computeNormals();
    buildErosionBrushes(planet);
}

// Empties the indices along with the vertices, since old triangles would name vertices of the
// former grid. An invalid meshDetail returns with both arrays empty.
void sphereReference::buildVertices(Planet& planet) {
    std::vector<Vertex>& vertices = planet.vertices;
    vertices.clear();
    planet.indices.clear();
    const int32_t n = planet.meshDetail;
    if (!sphereGrid::validDetail(n)) {
        return;
    }
    vertices.reserve(sphereGrid::vertexCount(n));

    const float last = static_cast<float>(n - 1);
    const float columnStep = 1.0f / last;
    for (int32_t face = 0; face < sphereGrid::faceCount; ++face) {
        const sphereGrid::FaceFrame& frame = sphereGrid::faceFrames[face];
        const glm::vec3 columnDelta = frame.columnSpan * columnStep;
        for (int32_t row = 0; row < n; ++row) {
            // Each row starts afresh from the frame, while along the row the point grows by
            // repeated addition, so rounding builds up over n - 1 steps at most. The results are
            // compared byte for byte, so the addition cannot be swapped for a product, nor the
            // multiplication and division here reordered.
            glm::vec3 cubePoint = frame.corner + frame.rowSpan * static_cast<float>(row) / last;
            for (int32_t column = 0; column < n; ++column) {
                if (column > 0) {
                    cubePoint += columnDelta;
                }
                Vertex v;
                // Puts the point on the unit sphere. cubePoint itself stays on the cube, because
                // the next column adds to it.
                v.position = cubePoint * (1.0f / glm::length(cubePoint));
                v.colour = glm::vec3(1.0f);
                v.texCoord = glm::vec2(0.0f);
                v.normal = glm::vec3(0.0f);
                // The id is the vertex's own index, face * n * n + row * n + column: with n = 5,
                // face 1, row 2, column 3 gives 25 + 10 + 3 = 38.
                v.id = static_cast<int32_t>(vertices.size());
                v.column = column;
                v.row = row;
                v.face = face;
                vertices.push_back(v);
            }
        }
    }
}

// Appends to what indices holds, so buildVertices, which empties it, must run first. A vertex
// count that does not fit meshDetail adds nothing.
void sphereReference::buildIndices(Planet& planet) {
    std::vector<uint32_t>& indices = planet.indices;
    const int32_t n = planet.meshDetail;
    if (!sphereGrid::validDetail(n) || planet.vertices.size() != sphereGrid::vertexCount(n)) {
        return;
    }
    const size_t cells = static_cast<size_t>(n - 1) * static_cast<size_t>(n - 1);
    // Six faces of two triangles per cell give 36 * cells. Along its border each face adds 4n - 5
    // quads of six indices, and six faces make that 144n - 180. With n = 3 the sum is 144 + 432 -
    // 180 = 396 indices.
    indices.reserve(indices.size() + 36 * cells + 144 * static_cast<size_t>(n) - 180);

    for (int32_t face = 0; face < sphereGrid::faceCount; ++face) {
        for (int32_t row = 0; row + 1 < n; ++row) {
            for (int32_t column = 0; column + 1 < n; ++column) {
                const int32_t b = sphereGrid::vertexId(n, face, row, column);
                // The two halves share the diagonal from b + 1 to b + n and wind the same way.
                // With n = 5 and b = 0 they are (5, 1, 0) and (6, 1, 5).
                appendTriangle(indices, b + n, b + 1, b);
                appendTriangle(indices, b + n + 1, b + 1, b + n);
            }
        }
    }

    // Joins the faces: a border vertex adds one quad reaching over the edge through the neighbour
    // lookups. The order of the tests gives each face corner to one branch at most: (row 0, column
    // 0) to the first, (n - 1, 0) to the second, (0, n - 1) to the last, and (n - 1, n - 1) to
    // none.
    for (const Vertex& vertex : planet.vertices) {
        const int32_t v = vertex.id;
        const int32_t k = vertex.column;
        const int32_t r = vertex.row;
        if (r == 0 && k != n - 1) {
            const int32_t left = planet.leftNeighbour(v);
            const int32_t down = planet.downNeighbour(v);
            appendTriangle(indices, v, left, down);
            appendTriangle(indices, left, planet.downNeighbour(left), down);
        } else if (r == n - 1 && k != n - 1) {
            const int32_t up = planet.upNeighbour(v);
            const int32_t left = planet.leftNeighbour(v);
            appendTriangle(indices, up, left, v);
            appendTriangle(indices, up, planet.upNeighbour(left), left);
        } else if (k == 0) {
            const int32_t left = planet.leftNeighbour(v);
            const int32_t up = planet.upNeighbour(v);
            appendTriangle(indices, v, left, up);
            appendTriangle(indices, up, left, planet.leftNeighbour(up));
        } else if (k == n - 1 && r != n - 1) {
            const int32_t right = planet.rightNeighbour(v);
            const int32_t up = planet.upNeighbour(v);
            appendTriangle(indices, right, v, up);
            appendTriangle(indices, up, planet.rightNeighbour(up), right);
        }
    }
}

// Changes the vertices in place, one after another in id order.
void sphereReference::applyHeights(Planet& planet) {
    for (Vertex& vertex : planet.vertices) {
        terrain::applyHeightTo(planet, vertex, true);
    }
}

void sphereReference::buildErosionBrushes(Planet& planet) {
    std::vector<std::vector<int32_t>>& brushIndices = planet.brushIndices;
    std::vector<std::vector<float>>& brushWeights = planet.brushWeights;
    const std::vector<Vertex>& vertices = planet.vertices;
    brushIndices.resize(vertices.size());
    brushWeights.resize(vertices.size());
    planet.brushesDetail = 0; // note: not recorded, so the fast generation builds its own
    // resize keeps the lists of vertices that were already there, and the walk below appends and
    // searches, so old entries must go first.
    for (size_t i = 0; i < vertices.size(); ++i) {
        brushIndices[i].clear();
        brushWeights[i].clear();
    }

    const std::vector<erosion::KernelEntry> kernel = erosion::brushKernel(planet.brushRadius);
    // A radius that is not above zero, is NaN or reaches 65536 gives an empty kernel, and every
    // brush then stays empty.
    if (kernel.empty()) {
        return;
    }
    // The kernel's extent, which tells how near an edge a centre may lie. Radius 2 keeps offsets
    // -1 to 1 both ways, as the distance must be below 2.
    int32_t minDx = 0, maxDx = 0, minDy = 0, maxDy = 0;
    for (const erosion::KernelEntry& entry : kernel) {
        minDx = std::min(minDx, entry.dx);
        maxDx = std::max(maxDx, entry.dx);
        minDy = std::min(minDy, entry.dy);
        maxDy = std::max(maxDy, entry.dy);
    }

    const int32_t n = planet.meshDetail;
    std::vector<int32_t> faceOffsets;
    std::vector<float> kernelWeights;
    for (const erosion::KernelEntry& entry : kernel) {
        // One row is n ids, so with n = 5 the offset (-1, 1) is 4, and centre 12 (row 2, column 2)
        // reaches 16 (row 3, column 1).
        faceOffsets.push_back(entry.dx + entry.dy * n);
        kernelWeights.push_back(entry.weight);
    }
    for (const Vertex& centre : vertices) {
        std::vector<int32_t>& ids = brushIndices[static_cast<size_t>(centre.id)];
        std::vector<float>& weights = brushWeights[static_cast<size_t>(centre.id)];
        ids.reserve(kernel.size());
        weights.reserve(kernel.size());

        // When the whole extent fits on the face, no step crosses an edge and the plain offsets
        // give what the walk would, without repeats. With n = 5 and radius 2 that holds for rows
        // and columns 1 to 3.
        const bool insideFace = centre.column + minDx >= 0 && centre.column + maxDx <= n - 1 &&
                                centre.row + minDy >= 0 && centre.row + maxDy <= n - 1;
        if (insideFace) {
            ids.assign(faceOffsets.begin(), faceOffsets.end());
            for (int32_t& id : ids) {
                id += centre.id;
            }
            weights.assign(kernelWeights.begin(), kernelWeights.end());
            continue;
        }

        // Walks all of dx before dy. Over a cube edge the directions can turn, so another order of
        // steps could end at another vertex and change the brush. The sign of each offset picks
        // which loop of a pair runs.
        for (const erosion::KernelEntry& entry : kernel) {
            int32_t id = centre.id;
            for (int32_t s = 0; s < entry.dx; ++s) {
                id = planet.rightNeighbour(id);
            }
            for (int32_t s = 0; s > entry.dx; --s) {
                id = planet.leftNeighbour(id);
            }
            for (int32_t s = 0; s < entry.dy; ++s) {
                id = planet.upNeighbour(id);
            }
            for (int32_t s = 0; s > entry.dy; --s) {
                id = planet.downNeighbour(id);
            }
            // Near a cube corner two offsets can end at one vertex. The first keeps its weight and
            // later ones are dropped, so ids stay distinct and such a brush can weigh less than
            // one in total.
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(id);
                weights.push_back(entry.weight);
            }
        }
    }
}
