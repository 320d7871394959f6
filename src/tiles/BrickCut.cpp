// Two passes over the triangles: the first counts each brick's triangles, the
// second fills the bricks with their vertices renumbered by first use (one
// map of the mesh's vertex count per brick being filled is avoided: a stamp
// array marks which brick last numbered a vertex). O(T + V) time, the bricks'
// size in memory.
#include "tiles/BrickCut.h"

#include <map>

namespace {

struct BrickIndex {
    int32_t x, y, z;
    bool operator<(const BrickIndex& o) const { return x != o.x ? x < o.x : (y != o.y ? y < o.y : z < o.z); }
};

BrickIndex brickOf(const TileLattice& lattice, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    const glm::vec3 centroid = (a + b + c) / 3.0f;
    return {lattice.cubeOf(centroid.x) / lattice.brickCells, lattice.cubeOf(centroid.y) / lattice.brickCells,
            lattice.cubeOf(centroid.z) / lattice.brickCells};
}

} // namespace

std::vector<LeafBrick> cutIntoBricks(std::span<const Vertex> vertices, std::span<const uint32_t> indices,
                                     const TileLattice& lattice) {
    std::map<BrickIndex, size_t> slot;
    std::vector<size_t> brickOfTriangle(indices.size() / 3);
    for (size_t t = 0; t < indices.size() / 3; ++t) {
        const BrickIndex brick =
            brickOf(lattice, vertices[indices[3 * t]].position, vertices[indices[3 * t + 1]].position,
                    vertices[indices[3 * t + 2]].position);
        brickOfTriangle[t] = slot.emplace(brick, slot.size()).first->second;
    }
    std::vector<LeafBrick> bricks(slot.size());
    std::vector<size_t> order(slot.size()); // slot -> place in (bx, by, bz) order
    size_t place = 0;
    for (const auto& [brick, s] : slot) {
        order[s] = place;
        bricks[place] = LeafBrick{brick.x, brick.y, brick.z, {}, {}};
        ++place;
    }
    std::vector<size_t> stamp(vertices.size(), SIZE_MAX); // the brick that last numbered the vertex
    std::vector<uint32_t> local(vertices.size(), 0);
    // one brick at a time, so that the stamp tells the brick's own numbering
    std::vector<std::vector<uint32_t>> trianglesOf(bricks.size());
    for (size_t t = 0; t < brickOfTriangle.size(); ++t) {
        trianglesOf[order[brickOfTriangle[t]]].push_back(static_cast<uint32_t>(t));
    }
    for (size_t b = 0; b < bricks.size(); ++b) {
        LeafBrick& brick = bricks[b];
        brick.indices.reserve(3 * trianglesOf[b].size());
        for (uint32_t t : trianglesOf[b]) {
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = indices[3 * size_t{t} + c];
                if (stamp[v] != b) {
                    stamp[v] = b;
                    local[v] = static_cast<uint32_t>(brick.vertices.size());
                    brick.vertices.push_back(vertices[v]);
                }
                brick.indices.push_back(local[v]);
            }
        }
        std::vector<uint32_t>().swap(trianglesOf[b]);
    }
    return bricks;
}
