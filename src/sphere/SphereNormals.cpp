// Area-weighted normals of the cube-sphere's grid triangles, gathered per
// vertex. Without erosionTest, computeNormals sums over the grid triangles
// only, in index order; in a face grid the triangles touching vertex (r, c)
// are, in that order, the second triangle of cell (r-1, c-1), both of cell
// (r-1, c), both of cell (r, c-1) and the first of cell (r, c). So each row of
// vertices adds, in that order, the normals of the two cell rows around it,
// computed with the same cross product, and the float sums are the ones the
// scatter loop makes. Rows are independent and go to the TBB worker pool.
//
// The work is done on rows copied out of the vertex records into one array
// per coordinate, so the cross products, the sums and the normalisation run
// several columns per instruction; each lane does a vertex's own operations
// in their scalar order, so the bits are those of the scatter loop.
//
// Cost: each cell's two cross products once per task (and once more where a
// task starts), six vector sums and one length per vertex; one read and one
// write pass over the vertex records.
#include "sphere/SphereNormals.h"

#include <cstddef>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "sphere/Planet.h"
#include "sphere/SphereGrid.h"
#include "sphere/SquareRoots.h"

namespace {

// One row of vertices, a coordinate per array.
struct RowPoints {
    float* x;
    float* y;
    float* z;
};

// The two triangle normals of each cell of a cell row: first of (up, right,
// self), second of (up-right, right, up); a coordinate per array.
struct CellRow {
    float* firstX;
    float* firstY;
    float* firstZ;
    float* secondX;
    float* secondY;
    float* secondZ;
};

void loadRow(const Vertex* row, int32_t n, const RowPoints& out) {
    for (int32_t c = 0; c < n; ++c) {
        out.x[c] = row[c].position.x;
        out.y[c] = row[c].position.y;
        out.z[c] = row[c].position.z;
    }
}

// The cells between rows `lower` and `upper`: glm::cross(self - right,
// up - right) and glm::cross(up - right, upRight - right), written out.
// Not normalised: each triangle weighs in proportion to its area.
void cellNormals(const float* __restrict lx, const float* __restrict ly, const float* __restrict lz,
                 const float* __restrict ux, const float* __restrict uy, const float* __restrict uz,
                 int32_t n, float* __restrict fx, float* __restrict fy, float* __restrict fz,
                 float* __restrict sx, float* __restrict sy, float* __restrict sz) {
    for (int32_t c = 0; c + 1 < n; ++c) {
        const float ax = lx[c] - lx[c + 1]; // self - right
        const float ay = ly[c] - ly[c + 1];
        const float az = lz[c] - lz[c + 1];
        const float bx = ux[c] - lx[c + 1]; // up - right
        const float by = uy[c] - ly[c + 1];
        const float bz = uz[c] - lz[c + 1];
        const float dx = ux[c + 1] - lx[c + 1]; // up-right - right
        const float dy = uy[c + 1] - ly[c + 1];
        const float dz = uz[c + 1] - lz[c + 1];
        fx[c] = ay * bz - by * az;
        fy[c] = az * bx - bz * ax;
        fz[c] = ax * by - bx * ay;
        sx[c] = by * dz - dy * bz;
        sy[c] = bz * dx - dz * bx;
        sz[c] = bx * dy - dx * by;
    }
}
void cellRowNormals(const RowPoints& lower, const RowPoints& upper, int32_t n, const CellRow& out) {
    cellNormals(lower.x, lower.y, lower.z, upper.x, upper.y, upper.z, n, out.firstX, out.firstY, out.firstZ,
                out.secondX, out.secondY, out.secondZ);
}

// sum[c] += add[c - shift] for c in [first, end): one term of every vertex's sum.
void addShifted(float* __restrict sum, const float* __restrict add, int32_t shift, int32_t first,
                int32_t end) {
    for (int32_t c = first; c < end; ++c) {
        sum[c] = sum[c] + add[c - shift];
    }
}
void addTerm(const RowPoints& sum, const float* x, const float* y, const float* z, int32_t shift,
             int32_t first, int32_t end) {
    addShifted(sum.x, x, shift, first, end);
    addShifted(sum.y, y, shift, first, end);
    addShifted(sum.z, z, shift, first, end);
}

// length[c] = |sum c| and unit[c] = sum c * (1 / length[c]), as glm::length
// and the vector-by-scalar product give them.
void unitVectors(const float* __restrict x, const float* __restrict y, const float* __restrict z, int32_t n,
                 float* __restrict length, float* __restrict ux, float* __restrict uy, float* __restrict uz) {
    for (int32_t c = 0; c < n; ++c) {
        length[c] = x[c] * x[c] + y[c] * y[c] + z[c] * z[c];
    }
    sphereGrid::squareRoots(length, length, static_cast<size_t>(n));
    for (int32_t c = 0; c < n; ++c) {
        const float inverse = 1.0f / length[c];
        ux[c] = x[c] * inverse;
        uy[c] = y[c] * inverse;
        uz[c] = z[c] * inverse;
    }
}

// Planet::normaliseSummedNormal on a row of sums, written to the records:
// the sum's unit vector, or (no positive length) the record's own fallback,
// given the sum.
void normaliseRow(const RowPoints& sum, const RowPoints& unit, float* length, int32_t n, Vertex* row) {
    unitVectors(sum.x, sum.y, sum.z, n, length, unit.x, unit.y, unit.z);
    for (int32_t c = 0; c < n; ++c) {
        if (length[c] > 0.0f) {
            row[c].normal = glm::vec3(unit.x[c], unit.y[c], unit.z[c]);
        } else {
            row[c].normal = glm::vec3(sum.x[c], sum.y[c], sum.z[c]);
            Planet::normaliseSummedNormal(row[c]);
        }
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
    const size_t width = static_cast<size_t>(n);
    tbb::parallel_for(
        tbb::blocked_range<int32_t>(0, faceCount * n, 8), [&](const tbb::blocked_range<int32_t>& range) {
            // three rows of points, two cell rows, the sums, their unit vectors and lengths
            std::vector<float> store(width * (3 * 3 + 2 * 6 + 3 + 3 + 1));
            float* next = store.data();
            const auto take = [&] {
                float* at = next;
                next += width;
                return at;
            };
            RowPoints points[3];
            for (RowPoints& p : points) {
                p = {take(), take(), take()};
            }
            CellRow cellRows[2];
            for (CellRow& r : cellRows) {
                r = {take(), take(), take(), take(), take(), take()};
            }
            const RowPoints sum{take(), take(), take()};
            const RowPoints unit{take(), take(), take()};
            float* length = take();
            int32_t pointsOf[3] = {-1, -1, -1}; // face * n + row held by each slot
            int32_t cellsOf[2] = {-1, -1};      // face * n + row of the cells' lower row
            const auto rowPoints = [&](int32_t faceRow) -> const RowPoints& {
                const size_t slot = static_cast<size_t>(faceRow % 3);
                if (pointsOf[slot] != faceRow) {
                    loadRow(vertices + static_cast<size_t>(faceRow) * width, n, points[slot]);
                    pointsOf[slot] = faceRow;
                }
                return points[slot];
            };
            const auto cellRow = [&](int32_t lowerFaceRow) -> const CellRow& {
                const size_t slot = static_cast<size_t>(lowerFaceRow % 2);
                if (cellsOf[slot] != lowerFaceRow) {
                    cellRowNormals(rowPoints(lowerFaceRow), rowPoints(lowerFaceRow + 1), n, cellRows[slot]);
                    cellsOf[slot] = lowerFaceRow;
                }
                return cellRows[slot];
            };
            for (int32_t faceRow = range.begin(); faceRow != range.end(); ++faceRow) {
                const int32_t row = faceRow % n;
                Vertex* rowVertices = vertices + static_cast<size_t>(faceRow) * width;
                for (int32_t c = 0; c < n; ++c) {
                    sum.x[c] = rowVertices[c].normal.x;
                    sum.y[c] = rowVertices[c].normal.y;
                    sum.z[c] = rowVertices[c].normal.z;
                }
                if (row > 0) {
                    const CellRow& below = cellRow(faceRow - 1);
                    addTerm(sum, below.secondX, below.secondY, below.secondZ, 1, 1, n);
                    addTerm(sum, below.firstX, below.firstY, below.firstZ, 0, 0, n - 1);
                    addTerm(sum, below.secondX, below.secondY, below.secondZ, 0, 0, n - 1);
                }
                if (row + 1 < n) {
                    const CellRow& above = cellRow(faceRow);
                    addTerm(sum, above.firstX, above.firstY, above.firstZ, 1, 1, n);
                    addTerm(sum, above.secondX, above.secondY, above.secondZ, 1, 1, n);
                    addTerm(sum, above.firstX, above.firstY, above.firstZ, 0, 0, n - 1);
                }
                normaliseRow(sum, unit, length, n, rowVertices);
            }
        });
}
