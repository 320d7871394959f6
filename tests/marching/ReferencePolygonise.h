// The polygonisation exactly as written: every cube visited, every emitted
// point keyed with snprintf. The tests hold the fast path to its output and
// the benchmarks measure the fast path against it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "marching/MarchingCubes.h"
#include "marching/MarchingCubesTables.h"

// Turns a filled density grid into an indexed triangle mesh, one cube at a time. The signs of a
// cube's eight corner densities select a row of triangleTable, the row names edges, and linear
// interpolation puts a point on each. A map from printed coordinates to index lets triangles share
// points. The grid must already hold gridDetail + 1 samples per axis.
struct ReferenceMesh {
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> indices;
};

inline ReferenceMesh referenceMesh(const MarchingCubes& generator) {
    using namespace marching;
    ReferenceMesh mesh;
    std::unordered_map<std::string, uint32_t> lookup;
    const int32_t n = generator.gridDetail;
    const float half = static_cast<float>(n) * 0.5f;
    for (int32_t x = 0; x < n; ++x) {
        for (int32_t y = 0; y < n; ++y) {
            for (int32_t z = 0; z < n; ++z) {
                float val[8];
                int32_t cubeIndex = 0;
                for (int32_t c = 0; c < 8; ++c) {
                    val[c] = generator.densityGrid.at(x + cornerOffsets[c][0], y + cornerOffsets[c][1],
                                                      z + cornerOffsets[c][2]);
                    // A density of exactly 0 counts as not positive. If only corners 0 and 1 are
                    // positive, the index is 1 | 2 = 3.
                    cubeIndex |= (val[c] > 0.0f ? 1 : 0) << c;
                }
                for (int32_t e = 0; e < 15 && triangleTable[cubeIndex][e] != -1; ++e) {
                    const int32_t a = edgeCorners[triangleTable[cubeIndex][e]][0];
                    const int32_t b = edgeCorners[triangleTable[cubeIndex][e]][1];
                    const glm::vec3 origin(static_cast<float>(x), static_cast<float>(y),
                                           static_cast<float>(z));
                    const glm::vec3 pa =
                        origin + glm::vec3(cornerOffsets[a][0], cornerOffsets[a][1], cornerOffsets[a][2]);
                    const glm::vec3 pb =
                        origin + glm::vec3(cornerOffsets[b][0], cornerOffsets[b][1], cornerOffsets[b][2]);
                    // A listed edge has one end above 0 and the other not, so the divisor is not
                    // zero. Densities -1 and 3 give s = 0.25.
                    const float s = -val[a] / (val[b] - val[a]);
                    const glm::vec3 p = pa + s * (pb - pa);
                    // Maps grid coordinates 0 to n onto -1.15 to 1.15: with n = 60, 45 becomes 15
                    // / 30 * 1.15 = 0.575.
                    const glm::vec3 point = (p - half) / half * 1.15f;
                    char key[512];
                    // Points that agree to six decimals merge, and the first one keeps its
                    // unrounded position. The fixed decimals keep the joined numbers unambiguous
                    // without separators, but -0 and 0 print differently and stay apart.
                    std::snprintf(key, sizeof key, "%f%f%f", static_cast<double>(point.x),
                                  static_cast<double>(point.y), static_cast<double>(point.z));
                    const auto [entry, inserted] =
                        lookup.try_emplace(key, static_cast<uint32_t>(mesh.positions.size()));
                    if (inserted) {
                        mesh.positions.push_back(point);
                    }
                    mesh.indices.push_back(entry->second);
                }
            }
        }
    }
    return mesh;
}
