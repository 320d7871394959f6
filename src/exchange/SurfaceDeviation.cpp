// Point-to-surface tests against a uniform grid of cells at least as wide as
// the bound: a triangle within the bound of a point overlaps one of the 27
// cells around it. Cells are also no narrower than the mean triangle, so a
// coarse level's triangles each land in a few cells. Triangles are binned by their bounding boxes into a
// sorted list of (cell, triangle) pairs. A point's distance to a triangle is its plane distance when its
// projection falls inside, else its distance to the nearest edge. Cost: O(T log T) to bin, then about 27
// short lookups per vertex.
//
// Any cell at least as wide as the bound keeps the test exact, so the cell is
// widened (doubled) until the bins number at most a few per triangle: one
// far-flung vertex then costs a few counting passes, not a bin per cell of
// its huge bounding box. Cell coordinates stay far inside int64, and a mesh
// with a coordinate that is not a finite number is never within any bound.
#include "exchange/SurfaceDeviation.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

namespace {

struct CellEntry {
    uint64_t cell;
    uint32_t triangle; // index of the triangle's first corner in the list
    bool operator<(const CellEntry& o) const {
        return cell != o.cell ? cell < o.cell : triangle < o.triangle;
    }
};

uint64_t cellKey(int64_t x, int64_t y, int64_t z) {
    constexpr int64_t mask = (int64_t{1} << 21) - 1;
    return static_cast<uint64_t>((x & mask) << 42 | (y & mask) << 21 | (z & mask));
}

float segmentDistance(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    const float t = lengthSquared > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

float triangleDistance(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    const glm::vec3 normal = glm::cross(b - a, c - a);
    const float area = glm::length(normal);
    if (area > 0.0f) {
        const glm::vec3 unit = normal / area;
        // inside when p sits on the inner side of all three edges
        const bool inside = glm::dot(glm::cross(b - a, p - a), unit) >= 0.0f &&
                            glm::dot(glm::cross(c - b, p - b), unit) >= 0.0f &&
                            glm::dot(glm::cross(a - c, p - c), unit) >= 0.0f;
        if (inside) {
            return std::abs(glm::dot(p - a, unit));
        }
    }
    return std::min({segmentDistance(p, a, b), segmentDistance(p, b, c), segmentDistance(p, c, a)});
}

// Cell coordinate of a finite x: floor(x / cell), with the cell no narrower
// than largestCoordinate / 2^40 (binnedCellWidth), so within +-2^41.
int64_t cellCoordinate(float x, double cell) {
    return static_cast<int64_t>(std::floor(static_cast<double>(x) / cell));
}

bool allFinite(std::span<const glm::vec3> positions, std::span<const uint32_t> indices) {
    for (uint32_t i : indices) {
        const glm::vec3& p = positions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            return false;
        }
    }
    return true;
}

std::pair<glm::vec3, glm::vec3> triangleBounds(std::span<const glm::vec3> positions,
                                               std::span<const uint32_t> triangles, size_t t) {
    glm::vec3 low = positions[triangles[t]], high = low;
    for (size_t c = 1; c < 3; ++c) {
        low = glm::min(low, positions[triangles[t + c]]);
        high = glm::max(high, positions[triangles[t + c]]);
    }
    return {low, high};
}

// The cell width to bin with: at least the given width, wide enough that the
// cell of every coordinate binned or looked up fits comfortably in int64,
// then doubled while the triangles would fill more than binsPerTriangle bins
// each on average.
double binnedCellWidth(std::span<const glm::vec3> positions, std::span<const uint32_t> triangles,
                       std::span<const uint32_t> lookedUp, double width) {
    constexpr double binsPerTriangle = 8.0;
    double largest = 0.0;
    for (const std::span<const uint32_t> list : {triangles, lookedUp}) {
        for (uint32_t i : list) {
            const glm::vec3& p = positions[i];
            largest =
                std::max({largest, std::fabs(double{p.x}), std::fabs(double{p.y}), std::fabs(double{p.z})});
        }
    }
    double cell = std::max(width, std::ldexp(largest, -40));
    const double triangleCount = static_cast<double>(triangles.size() / 3);
    for (;;) {
        double bins = 0.0;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const auto [low, high] = triangleBounds(positions, triangles, t);
            double cells = 1.0;
            for (int c = 0; c < 3; ++c) {
                cells *=
                    static_cast<double>(cellCoordinate(high[c], cell) - cellCoordinate(low[c], cell) + 1);
            }
            bins += cells;
        }
        if (bins <= binsPerTriangle * triangleCount + 64.0) {
            return cell;
        }
        cell *= 2.0;
    }
}

} // namespace

bool verticesWithin(std::span<const glm::vec3> positions, std::span<const uint32_t> full,
                    std::span<const uint32_t> simplified, float bound) {
    if (!(bound > 0.0f)) {
        return false;
    }
    double extentSum = 0.0;
    for (size_t t = 0; t + 2 < simplified.size(); t += 3) {
        const glm::vec3 &a = positions[simplified[t]], &b = positions[simplified[t + 1]],
                        &c = positions[simplified[t + 2]];
        const glm::vec3 extent = glm::max(glm::max(a, b), c) - glm::min(glm::min(a, b), c);
        extentSum += std::max({extent.x, extent.y, extent.z});
    }
    if (!allFinite(positions, full) || !allFinite(positions, simplified)) {
        return false;
    }
    const double cell = binnedCellWidth(
        positions, simplified, full,
        std::max(static_cast<double>(bound),
                 extentSum / static_cast<double>(std::max<size_t>(1, simplified.size() / 3))));
    const auto cellOf = [cell](float x) { return cellCoordinate(x, cell); };
    std::vector<CellEntry> entries;
    for (size_t t = 0; t + 2 < simplified.size(); t += 3) {
        const auto [low, high] = triangleBounds(positions, simplified, t);
        for (int64_t x = cellOf(low.x); x <= cellOf(high.x); ++x) {
            for (int64_t y = cellOf(low.y); y <= cellOf(high.y); ++y) {
                for (int64_t z = cellOf(low.z); z <= cellOf(high.z); ++z) {
                    entries.push_back({cellKey(x, y, z), static_cast<uint32_t>(t)});
                }
            }
        }
    }
    std::sort(entries.begin(), entries.end());

    std::vector<bool> onSimplified(positions.size(), false);
    for (uint32_t i : simplified) {
        onSimplified[i] = true;
    }
    std::vector<bool> checked(positions.size(), false);
    for (uint32_t i : full) {
        if (onSimplified[i] || checked[i]) {
            continue;
        }
        checked[i] = true;
        const glm::vec3& p = positions[i];
        bool near = false;
        for (int dx = -1; dx <= 1 && !near; ++dx) {
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dz = -1; dz <= 1 && !near; ++dz) {
                    const uint64_t key = cellKey(cellOf(p.x) + dx, cellOf(p.y) + dy, cellOf(p.z) + dz);
                    auto entry = std::lower_bound(entries.begin(), entries.end(), CellEntry{key, 0});
                    for (; entry != entries.end() && entry->cell == key && !near; ++entry) {
                        const uint32_t t = entry->triangle;
                        near = triangleDistance(p, positions[simplified[t]], positions[simplified[t + 1]],
                                                positions[simplified[t + 2]]) <= bound;
                    }
                }
            }
        }
        if (!near) {
            return false;
        }
    }
    return true;
}
