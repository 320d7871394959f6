// Finds the duplicates along the cube-sphere's face borders by the grid's own
// neighbour rules rather than by position: a step off a face lands on the
// adjacent face's copy of the vertex, and once the erosion has moved the
// copies apart no position test could pair them. A union-find over those
// steps joins the three copies of each cube corner too. Cost: O(n) per face
// border with near-constant union-find steps.
#include "exchange/SphereSeamTwins.h"

#include <algorithm>
#include <numeric>

#include "sphere/Planet.h"
#include "sphere/SphereGrid.h"

namespace {

// Union-find whose root is always the lowest id of its set.
struct LowestRootSets {
    std::vector<uint32_t> parent;

    explicit LowestRootSets(size_t count) : parent(count) { std::iota(parent.begin(), parent.end(), 0u); }
    uint32_t find(uint32_t v) {
        while (parent[v] != v) {
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    }
    void join(uint32_t a, uint32_t b) {
        a = find(a);
        b = find(b);
        if (a != b) {
            parent[std::max(a, b)] = std::min(a, b);
        }
    }
};

} // namespace

std::vector<uint32_t> sphereSeamTwins(const Planet& planet) {
    const int32_t n = planet.meshDetail;
    if (!sphereGrid::validDetail(n) || planet.vertices.size() != sphereGrid::vertexCount(n)) {
        return {};
    }
    LowestRootSets sets(planet.vertices.size());
    for (const Vertex& v : planet.vertices) {
        const bool border = v.row == 0 || v.row == n - 1 || v.column == 0 || v.column == n - 1;
        if (!border) {
            continue;
        }
        const int32_t steps[4] = {planet.upNeighbour(v.id), planet.downNeighbour(v.id),
                                  planet.rightNeighbour(v.id), planet.leftNeighbour(v.id)};
        for (int32_t other : steps) {
            if (planet.vertices[static_cast<size_t>(other)].face != v.face) {
                sets.join(static_cast<uint32_t>(v.id), static_cast<uint32_t>(other));
            }
        }
    }
    std::vector<uint32_t> twins(planet.vertices.size());
    for (size_t v = 0; v < twins.size(); ++v) {
        twins[v] = sets.find(static_cast<uint32_t>(v));
    }
    return twins;
}
