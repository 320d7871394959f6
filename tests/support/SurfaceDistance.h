// Distance from points to a triangle mesh, for checking simplified levels
// against the full mesh. Triangles are binned into a uniform grid of cells
// as wide as the largest distance of interest, so a query looks at the 27
// cells around the point. Closest point on a triangle by region tests
// (Voronoi regions of vertices, edges and face).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace surfacedistance {

inline glm::vec3 closestPointOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b,
                                        const glm::vec3& c) {
    const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        return a;
    }
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) {
        return b;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        return a + ab * (d1 / (d1 - d3));
    }
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) {
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        return a + ac * (d2 / (d2 - d6));
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    const float denominator = 1.0f / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

class SurfaceDistance {
public:
    // reach: the largest distance a query needs to find exactly; beyond it
    // a query may report any value of at least reach. Cells are widened to
    // the mean edge so each triangle lands in a few cells.
    SurfaceDistance(std::span<const glm::vec3> vertexPositions, std::span<const uint32_t> triangleIndices,
                    float reach)
        : positions(vertexPositions), indices(triangleIndices), cell(reach) {
        double edges = 0.0;
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            for (int c = 0; c < 3; ++c) {
                edges += glm::length(positions[indices[t + c]] - positions[indices[t + (c + 1) % 3]]);
            }
        }
        cell = std::max(cell,
                        static_cast<float>(edges / static_cast<double>(std::max<size_t>(1, indices.size()))));
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            glm::vec3 low = positions[indices[t]], high = low;
            for (int c = 1; c < 3; ++c) {
                low = glm::min(low, positions[indices[t + c]]);
                high = glm::max(high, positions[indices[t + c]]);
            }
            const glm::ivec3 from = cellOf(low), to = cellOf(high);
            for (int x = from.x; x <= to.x; ++x) {
                for (int y = from.y; y <= to.y; ++y) {
                    for (int z = from.z; z <= to.z; ++z) {
                        cells[key({x, y, z})].push_back(static_cast<uint32_t>(t));
                    }
                }
            }
        }
    }

    // Distance from p to the nearest triangle, when it is within reach.
    float distance(const glm::vec3& p) const {
        float best = std::numeric_limits<float>::infinity();
        const glm::ivec3 centre = cellOf(p);
        for (int x = -1; x <= 1; ++x) {
            for (int y = -1; y <= 1; ++y) {
                for (int z = -1; z <= 1; ++z) {
                    const auto found = cells.find(key(centre + glm::ivec3(x, y, z)));
                    if (found == cells.end()) {
                        continue;
                    }
                    for (uint32_t t : found->second) {
                        const glm::vec3 q = closestPointOnTriangle(
                            p, positions[indices[t]], positions[indices[t + 1]], positions[indices[t + 2]]);
                        best = std::min(best, glm::length(p - q));
                    }
                }
            }
        }
        return best;
    }

private:
    glm::ivec3 cellOf(const glm::vec3& p) const { return glm::ivec3(glm::floor(p / cell)); }
    static int64_t key(const glm::ivec3& c) {
        return (static_cast<int64_t>(c.x) & 0x1FFFFF) << 42 | (static_cast<int64_t>(c.y) & 0x1FFFFF) << 21 |
               (static_cast<int64_t>(c.z) & 0x1FFFFF);
    }

    std::span<const glm::vec3> positions;
    std::span<const uint32_t> indices;
    float cell;
    std::unordered_map<int64_t, std::vector<uint32_t>> cells;
};

} // namespace surfacedistance
