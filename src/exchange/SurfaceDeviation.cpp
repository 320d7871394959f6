// Point-to-surface tests against a uniform grid of cells at least as wide as
// the bound: a triangle within the bound of a point overlaps one of the 27
// cells around it. Cells are also no narrower than the mean triangle, so a
// coarse level's triangles each land in a few cells. Triangles are binned by their bounding boxes into a
// sorted list of (cell, triangle) pairs; cells are widened until every
// coordinate's cell index fits in int64 and the bins stay a few per triangle. A point's distance to a
// triangle is its plane distance when its projection falls inside, else its distance to the nearest edge.
// Cost: O(T log T) to bin, then about 27 short lookups per vertex.
#include "exchange/SurfaceDeviation.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// The simplified triangles binned by cell, cells at least bound wide.
struct TriangleBins {
    double cell = 0.0;
    std::vector<CellEntry> entries;

    int64_t cellOf(float x) const { return cellCoordinate(x, cell); }
};

// Every coordinate must be finite (see largestNearest).
TriangleBins binTriangles(std::span<const glm::vec3> positions, std::span<const uint32_t> full,
                          std::span<const uint32_t> simplified, float bound) {
    double extentSum = 0.0;
    for (size_t t = 0; t + 2 < simplified.size(); t += 3) {
        const glm::vec3 &a = positions[simplified[t]], &b = positions[simplified[t + 1]],
                        &c = positions[simplified[t + 2]];
        const glm::vec3 extent = glm::max(glm::max(a, b), c) - glm::min(glm::min(a, b), c);
        extentSum += std::max({extent.x, extent.y, extent.z});
    }
    TriangleBins bins;
    bins.cell = binnedCellWidth(
        positions, simplified, full,
        std::max(static_cast<double>(bound),
                 extentSum / static_cast<double>(std::max<size_t>(1, simplified.size() / 3))));
    for (size_t t = 0; t + 2 < simplified.size(); t += 3) {
        const auto [low, high] = triangleBounds(positions, simplified, t);
        for (int64_t x = bins.cellOf(low.x); x <= bins.cellOf(high.x); ++x) {
            for (int64_t y = bins.cellOf(low.y); y <= bins.cellOf(high.y); ++y) {
                for (int64_t z = bins.cellOf(low.z); z <= bins.cellOf(high.z); ++z) {
                    bins.entries.push_back({cellKey(x, y, z), static_cast<uint32_t>(t)});
                }
            }
        }
    }
    std::sort(bins.entries.begin(), bins.entries.end());
    return bins;
}

// The distance of p from the nearest binned triangle when one lies within
// bound (any such triangle is in the 27 cells around p); with firstWithin the
// first one found within bound ends the search. Infinity when none is within bound.
float nearestWithin(const TriangleBins& bins, std::span<const glm::vec3> positions,
                    std::span<const uint32_t> simplified, const glm::vec3& p, float bound, bool firstWithin) {
    float nearest = std::numeric_limits<float>::infinity();
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dz = -1; dz <= 1; ++dz) {
                const uint64_t key =
                    cellKey(bins.cellOf(p.x) + dx, bins.cellOf(p.y) + dy, bins.cellOf(p.z) + dz);
                auto entry = std::lower_bound(bins.entries.begin(), bins.entries.end(), CellEntry{key, 0});
                for (; entry != bins.entries.end() && entry->cell == key; ++entry) {
                    const uint32_t t = entry->triangle;
                    nearest = std::min(nearest, triangleDistance(p, positions[simplified[t]],
                                                                 positions[simplified[t + 1]],
                                                                 positions[simplified[t + 2]]));
                    if (firstWithin && nearest <= bound) {
                        return nearest;
                    }
                }
            }
        }
    }
    return nearest <= bound ? nearest : std::numeric_limits<float>::infinity();
}

// The largest nearestWithin over the vertices full uses and simplified does
// not (those are on it); infinity as soon as one is out of bound, or with
// beyond, once every vertex out of bound is listed there.
float largestNearest(std::span<const glm::vec3> positions, std::span<const uint32_t> full,
                     std::span<const uint32_t> simplified, float bound, bool firstWithin,
                     std::vector<uint32_t>* beyond = nullptr) {
    // note: a coordinate that is not finite has no cell (its cell index
    // would not be a number) and no distance: such a mesh is never within
    // bound, and no vertex is known to be
    if (!(bound > 0.0f) || !allFinite(positions, full) || !allFinite(positions, simplified)) {
        if (beyond != nullptr) {
            std::vector<bool> listed(positions.size(), false);
            for (uint32_t i : full) {
                if (!listed[i]) {
                    listed[i] = true;
                    beyond->push_back(i);
                }
            }
        }
        return std::numeric_limits<float>::infinity();
    }
    const TriangleBins bins = binTriangles(positions, full, simplified, bound);
    std::vector<bool> onSimplified(positions.size(), false);
    for (uint32_t i : simplified) {
        onSimplified[i] = true;
    }
    std::vector<bool> checked(positions.size(), false);
    float largest = 0.0f;
    for (uint32_t i : full) {
        if (onSimplified[i] || checked[i]) {
            continue;
        }
        checked[i] = true;
        const float nearest = nearestWithin(bins, positions, simplified, positions[i], bound, firstWithin);
        largest = std::max(largest, nearest);
        if (beyond != nullptr) {
            if (std::isinf(nearest)) {
                beyond->push_back(i);
            }
        } else if (std::isinf(largest)) {
            break;
        }
    }
    return largest;
}

} // namespace

bool verticesWithin(std::span<const glm::vec3> positions, std::span<const uint32_t> full,
                    std::span<const uint32_t> simplified, float bound) {
    return largestNearest(positions, full, simplified, bound, true) <= bound;
}

float largestDeviationWithin(std::span<const glm::vec3> positions, std::span<const uint32_t> full,
                             std::span<const uint32_t> simplified, float bound) {
    return largestNearest(positions, full, simplified, bound, false);
}

std::vector<uint32_t> verticesBeyond(std::span<const glm::vec3> positions, std::span<const uint32_t> full,
                                     std::span<const uint32_t> simplified, float bound) {
    std::vector<uint32_t> beyond;
    largestNearest(positions, full, simplified, bound, true, &beyond);
    return beyond;
}
