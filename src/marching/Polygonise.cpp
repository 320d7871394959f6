// Marching cubes over the filled density grid, with vertices welded by the
// text of their position. Each of the gridDetail^3 cubes classifies its eight
// corners (bit set for empty space), looks its triangles up in the standard
// table and cuts each listed edge where the density crosses zero by linear
// interpolation. A cut point's key is its "%f" text, so points on an edge
// shared by neighbouring cubes (interpolated from the same two samples in the
// same order) and points equal to six decimals become one vertex.
//
// Cost: one pass over all cubes reading eight samples each; per new vertex
// three exact fixed-point conversions and one hash insertion. A point seen
// before on the same grid edge (every cut edge is emitted by up to four
// cubes) is found in a small per-edge cache instead of being keyed again.
#include <cassert>
#include <cstdio>
#include <cstring>

#include "marching/MarchingCubes.h"
#include "marching/MarchingCubesTables.h"
#include "mesh/BuildStages.h"
#include "output/LibraryLog.h"
#include "terrain/TerrainTerms.h"

namespace {

using terrain::meshHalfExtent;

const Vertex weldedVertexTemplate = {
    glm::vec3(0.0f), glm::vec3(0.5f), glm::vec2(0.0f), glm::vec3(0.0f), 0, 0, 0, 0,
};

// Writes value as "%f" would (the float widened to double, six decimals,
// rounded to nearest with ties to even on the exact binary value, a minus sign
// whenever the sign bit is set, "-0.000000" included). A float is m * 2^e with
// a 24-bit m, so m * 10^6 fits in 64 bits and the rounding is done exactly in
// integers; values of 2^44 and above, infinities and NaN go to snprintf.
size_t writeFixed6(float value, char* out) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const int32_t exponentField = static_cast<int32_t>((bits >> 23) & 0xFFu);
    const uint64_t fraction = bits & 0x7FFFFFu;

    uint64_t mantissa;
    int32_t exponent;
    if (exponentField == 0) {
        mantissa = fraction;
        exponent = -149;
    } else {
        mantissa = fraction | 0x800000u;
        exponent = exponentField - 150;
    }
    if (exponentField == 0xFF || exponent > 20) {
        const int written = std::snprintf(out, 48, "%f", static_cast<double>(value));
        return written > 0 ? static_cast<size_t>(written) : 0;
    }

    const uint64_t scaled = mantissa * 1000000u; // below 2^44
    uint64_t micros;
    if (exponent >= 0) {
        micros = scaled << exponent;
    } else if (-exponent >= 64) {
        micros = 0; // below 2^-20: rounds to zero
    } else {
        const int32_t shift = -exponent;
        micros = scaled >> shift;
        const uint64_t remainder = scaled & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        if (remainder > half || (remainder == half && (micros & 1u) != 0)) {
            ++micros;
        }
    }

    char* p = out;
    if (negative) {
        *p++ = '-';
    }
    uint64_t whole = micros / 1000000u;
    uint32_t part = static_cast<uint32_t>(micros % 1000000u);
    char digits[20];
    int32_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + whole % 10u);
        whole /= 10u;
    } while (whole != 0);
    while (count > 0) {
        *p++ = digits[--count];
    }
    *p++ = '.';
    for (int32_t place = 5; place >= 0; --place) {
        p[place] = static_cast<char>('0' + part % 10u);
        part /= 10u;
    }
    p += 6;
    return static_cast<size_t>(p - out);
}

// Axis (0 x, 1 y, 2 z) along which the edge from corner a to corner b runs.
int32_t edgeAxis(int32_t a, int32_t b) {
    using marching::cornerOffsets;
    if (cornerOffsets[b][0] != cornerOffsets[a][0]) {
        return 0;
    }
    return cornerOffsets[b][1] != cornerOffsets[a][1] ? 1 : 2;
}

// Edge-cache slot of the grid edge that starts at grid point (gi, gj, gk):
// x-planes alternate between two layers, so the planes a cube touches never
// share a slot.
size_t edgeSlot(int32_t gi, int32_t gj, int32_t gk, int32_t axis, size_t side) {
    const size_t layer = static_cast<size_t>(gi & 1);
    return ((layer * side + static_cast<size_t>(gj)) * side + static_cast<size_t>(gk)) * 3 +
           static_cast<size_t>(axis);
}

template <typename T> void releaseSpareCapacity(std::vector<T>& array) {
    if (array.capacity() > 2 * array.size()) {
        array.shrink_to_fit();
    }
}

} // namespace

size_t MarchingCubes::writePositionKey(const glm::vec3& point, char* buffer) {
    size_t length = writeFixed6(point.x, buffer);
    length += writeFixed6(point.y, buffer + length);
    length += writeFixed6(point.z, buffer + length);
    return length;
}

std::string MarchingCubes::positionKey(const glm::vec3& point) {
    char buffer[positionKeyCapacity];
    return std::string(buffer, writePositionKey(point, buffer));
}

void MarchingCubes::generate() {
    polygoniseFilledGrid();
    libraryLine("Vertex Count: " + std::to_string(vertices.size()));
    reportBuildProblems();
    // every normal starts at zero: each vertex was just created
    runStage(stageListener, BuildStage::Normals, [&] { computeNormals(); });
}

void MarchingCubes::polygoniseFilledGrid() {
    assert(densityGrid.side == gridDetail + 1 && "fillDensityGrid must run for the current gridDetail first");

    runStage(stageListener, BuildStage::Mesh, [&] {
        // start from empty arrays
        vertices.clear();
        indices.clear();
        vertexLookup.clear();

        // every cube, x outermost; vertices are numbered in the order their keys first occur
        polygoniseGrid();

        // note: after a much larger grid the arrays would keep its capacity; give it back
        releaseSpareCapacity(vertices);
        releaseSpareCapacity(indices);
    });
}

void MarchingCubes::polygoniseGrid() {
    // Only cubes the surface passes through can emit anything, so each row is
    // classified first from its corner signs, reading each z-face of four
    // samples once; polygoniseCube runs for the cut cubes, in walk order.
    const int32_t n = gridDetail;
    for (int32_t x = 0; x < n; ++x) {
        for (int32_t y = 0; y < n; ++y) {
            const float* r00 = &densityGrid.at(x, y, 0);
            const float* r10 = &densityGrid.at(x + 1, y, 0);
            const float* r11 = &densityGrid.at(x + 1, y + 1, 0);
            const float* r01 = &densityGrid.at(x, y + 1, 0);
            // bits of corners 0..3 at z; the same four at z + 1 are corners 4..7
            auto faceBits = [&](int32_t z) {
                return static_cast<int32_t>(r00[z] > 0.0f) | static_cast<int32_t>(r10[z] > 0.0f) << 1 |
                       static_cast<int32_t>(r11[z] > 0.0f) << 2 | static_cast<int32_t>(r01[z] > 0.0f) << 3;
            };
            int32_t lower = faceBits(0);
            for (int32_t z = 0; z < n; ++z) {
                const int32_t upper = faceBits(z + 1);
                const int32_t cubeIndex = lower | upper << 4;
                if (cubeIndex != 0 && cubeIndex != 255) {
                    polygoniseCube(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
                }
                lower = upper;
            }
        }
    }
}

void MarchingCubes::polygoniseCube(float x, float y, float z) {
    using namespace marching;
    const int32_t i = static_cast<int32_t>(x);
    const int32_t j = static_cast<int32_t>(y);
    const int32_t k = static_cast<int32_t>(z);

    float val[8];
    int32_t cubeIndex = 0;
    for (int32_t corner = 0; corner < 8; ++corner) {
        val[corner] = densityGrid.at(i + cornerOffsets[corner][0], j + cornerOffsets[corner][1],
                                     k + cornerOffsets[corner][2]);
        // a sample of exactly 0 counts as solid
        if (val[corner] > 0.0f) {
            cubeIndex |= 1 << corner;
        }
    }
    if (cubeIndex == 0 || cubeIndex == 255) {
        return;
    }

    // the edge cache holds, per grid edge of two neighbouring x-planes, the
    // vertex that edge produced last
    const size_t side = static_cast<size_t>(gridDetail) + 1;
    if (edgeVertexCache.size() != 2 * side * side * 3) {
        edgeVertexCache.assign(2 * side * side * 3, UINT32_MAX);
    }

    const float half = static_cast<float>(gridDetail) * 0.5f;
    const int32_t* row = triangleTable[cubeIndex];
    for (int32_t entry = 0; entry < 15 && row[entry] != -1; ++entry) {
        const int32_t a = edgeCorners[row[entry]][0];
        const int32_t b = edgeCorners[row[entry]][1];
        const glm::vec3 pa(x + static_cast<float>(cornerOffsets[a][0]),
                           y + static_cast<float>(cornerOffsets[a][1]),
                           z + static_cast<float>(cornerOffsets[a][2]));
        const glm::vec3 pb(x + static_cast<float>(cornerOffsets[b][0]),
                           y + static_cast<float>(cornerOffsets[b][1]),
                           z + static_cast<float>(cornerOffsets[b][2]));
        // the edge is cut, so val[b] - val[a] is never 0 and s lies in [0, 1]
        const float s = -val[a] / (val[b] - val[a]);
        const glm::vec3 p(pa.x + s * (pb.x - pa.x), pa.y + s * (pb.y - pa.y), pa.z + s * (pb.z - pa.z));
        const glm::vec3 point((p.x - half) / half * meshHalfExtent, (p.y - half) / half * meshHalfExtent,
                              (p.z - half) / half * meshHalfExtent);

        // note: the same grid edge always yields the same bits (same samples,
        // same order), hence the same key and the vertex the map would give.
        // A cached vertex is trusted only if its position is exactly this
        // point, so a stale entry (another grid, cleared arrays, any call
        // order) falls back to the key.
        const size_t slot = edgeSlot(i + cornerOffsets[a][0], j + cornerOffsets[a][1],
                                     k + cornerOffsets[a][2], edgeAxis(a, b), side);
        const uint32_t cached = edgeVertexCache[slot];
        if (cached < vertices.size() && std::memcmp(&vertices[cached].position, &point, sizeof point) == 0) {
            indices.push_back(cached);
        } else {
            addWeldedVertex(point);
            edgeVertexCache[slot] = indices.back();
        }
    }
}

void MarchingCubes::addWeldedVertex(const glm::vec3& point) {
    char buffer[positionKeyCapacity];
    weldKey.assign(buffer, writePositionKey(point, buffer));

    const uint32_t nextIndex = static_cast<uint32_t>(vertices.size());
    const auto [entry, inserted] = vertexLookup.try_emplace(weldKey, nextIndex);
    if (inserted) {
        Vertex vertex = weldedVertexTemplate;
        vertex.position = point;
        vertices.push_back(vertex);
    }
    indices.push_back(entry->second);
}
