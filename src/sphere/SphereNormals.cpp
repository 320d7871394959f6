// Area-weighted normals of the cube-sphere's grid triangles, gathered per
// vertex. Without erosionTest, computeNormals sums over the grid triangles
// only, in index order; in a face grid the triangles touching vertex (r, c)
// are, in that order, the second triangle of cell (r-1, c-1), both of cell
// (r-1, c), both of cell (r, c-1) and the first of cell (r, c). So each row of
// vertices adds, in that order, the normals of the two cell rows around it,
// computed with the same cross product, and the float sums are the ones the
// scatter loop makes. Rows are independent and go to the TBB worker pool.
//
// Cost: each cell's two cross products are computed once per cell row pair
// (twice in all), six vector sums and one length per vertex; one pass over
// the vertices instead of six read-modify-writes each.
#include "sphere/SphereNormals.h"

#include <cstddef>
#include <vector>

#include <glm/geometric.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "sphere/Planet.h"
#include "sphere/SphereGrid.h"

namespace {

struct CellNormals {
    glm::vec3 first;  // of (up, right, self)
    glm::vec3 second; // of (up-right, right, up)
};

glm::vec3 triangleNormal(const Vertex& v0, const Vertex& v1, const Vertex& v2) {
    // Not normalised: each triangle weighs in proportion to its area.
    return glm::cross(v2.position - v1.position, v0.position - v1.position);
}

// The two triangle normals of every cell in row `row` of a face (row + 1 < n).
void cellRowNormals(const Vertex* face, int32_t n, int32_t row, CellNormals* out) {
    for (int32_t column = 0; column + 1 < n; ++column) {
        const Vertex& self = face[row * n + column];
        const Vertex& right = face[row * n + column + 1];
        const Vertex& up = face[(row + 1) * n + column];
        const Vertex& upRight = face[(row + 1) * n + column + 1];
        out[column].first = triangleNormal(up, right, self);
        out[column].second = triangleNormal(upRight, right, up);
    }
}

} // namespace

void sphereGrid::computeGridNormals(Planet& planet) {
    const int32_t n = planet.meshDetail;
    const size_t cells = static_cast<size_t>(n - 1) * static_cast<size_t>(n - 1);
    if (planet.erosionTest != 0 || !validDetail(n) || planet.vertices.size() != vertexCount(n) ||
        planet.indices.size() < 36 * cells) {
        planet.computeNormals();
        return;
    }
    Vertex* vertices = planet.vertices.data();
    tbb::parallel_for(
        tbb::blocked_range<int32_t>(0, faceCount * n, 8), [&](const tbb::blocked_range<int32_t>& range) {
            std::vector<CellNormals> below(static_cast<size_t>(n - 1));
            std::vector<CellNormals> above(static_cast<size_t>(n - 1));
            int32_t belowRow = -1; // the row whose cell normals `below` holds, when on the same face
            int32_t belowFace = -1;
            for (int32_t faceRow = range.begin(); faceRow != range.end(); ++faceRow) {
                const int32_t face = faceRow / n;
                const int32_t row = faceRow % n;
                Vertex* faceVertices = vertices + static_cast<size_t>(face) * n * n;
                const bool hasBelow = row > 0;
                const bool hasAbove = row + 1 < n;
                if (hasBelow && !(belowFace == face && belowRow == row - 1)) {
                    cellRowNormals(faceVertices, n, row - 1, below.data());
                }
                if (hasAbove) {
                    cellRowNormals(faceVertices, n, row, above.data());
                }
                Vertex* rowVertices = faceVertices + row * n;
                for (int32_t c = 0; c < n; ++c) {
                    glm::vec3& normal = rowVertices[c].normal;
                    if (hasBelow) {
                        if (c > 0) {
                            normal += below[static_cast<size_t>(c - 1)].second;
                        }
                        if (c + 1 < n) {
                            normal += below[static_cast<size_t>(c)].first;
                            normal += below[static_cast<size_t>(c)].second;
                        }
                    }
                    if (hasAbove) {
                        if (c > 0) {
                            normal += above[static_cast<size_t>(c - 1)].first;
                            normal += above[static_cast<size_t>(c - 1)].second;
                        }
                        if (c + 1 < n) {
                            normal += above[static_cast<size_t>(c)].first;
                        }
                    }
                    Planet::normaliseSummedNormal(rowVertices[c]);
                }
                // this row's cells are the next row's lower neighbours
                std::swap(below, above);
                belowRow = row;
                belowFace = hasAbove ? face : -1;
            }
        });
}
