// meshoptimizer does the work: meshopt_generateVertexRemap welds by the bytes
// of the vertex (position, normal, colour), meshopt_simplify with
// meshopt_SimplifyLockBorder collapses edges by quadric error and never moves
// a vertex, so the simplified tile's vertices are a subset of its children's;
// exchange/BoundedSimplify holds it to the error limit. The deviation is
// measured at the joined vertices against the simplified triangles
// (exchange/SurfaceDeviation), widening the search until every vertex is
// found. Close to linear in the children's triangles.
#include "tiles/TileSimplify.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <meshoptimizer.h>

#include "exchange/BoundedSimplify.h"
#include "exchange/SurfaceDeviation.h"

namespace {

// Joins child meshes, welds their shared vertices, simplifies the result and measures how far it
// strays. The output of joinMeshes is the input of simplifyLockedBorder, which finishes through
// optimiseTileOrder. Until that last step the simplified triangles still index the joined vertex
// arrays, so unused vertices are dropped only there. Welding compares raw bytes, which is why a
// vertex is gathered into one struct of nine floats: two vertices that differ in colour alone stay
// separate.
struct JoinedVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec3 colour;
};

// The table has one entry per old vertex; entries marked unused are skipped, and kept must be the
// count returned with that table.
template <typename T>
std::vector<T> remapped(const std::vector<T>& values, const std::vector<uint32_t>& remap, size_t kept) {
    std::vector<T> result(kept);
    meshopt_remapVertexBuffer(result.data(), values.data(), values.size(), sizeof(T), remap.data());
    return result;
}

// The mesh over only the vertices its triangles use, in first-use order.
void compact(TileMesh& mesh) {
    if (mesh.indices.empty()) {
        mesh = TileMesh{};
        return;
    }
    std::vector<uint32_t> remap(mesh.positions.size());
    // Indices 7 2 7 5 2 9 give 7 to 0, 2 to 1, 5 to 2 and 9 to 3, so kept is 4.
    const size_t kept = meshopt_optimizeVertexFetchRemap(remap.data(), mesh.indices.data(),
                                                         mesh.indices.size(), mesh.positions.size());
    meshopt_remapIndexBuffer(mesh.indices.data(), mesh.indices.data(), mesh.indices.size(), remap.data());
    mesh.positions = remapped(mesh.positions, remap, kept);
    mesh.normals = remapped(mesh.normals, remap, kept);
    mesh.colours = remapped(mesh.colours, remap, kept);
}

} // namespace

TileMesh joinMeshes(std::span<const TileMesh> children) {
    std::vector<JoinedVertex> vertices;
    std::vector<uint32_t> indices;
    for (const TileMesh& child : children) {
        // Shifts a child's indices past the vertices already gathered: after a child of 100
        // vertices, the next one's index 5 becomes 105.
        const auto base = static_cast<uint32_t>(vertices.size());
        for (size_t i = 0; i < child.positions.size(); ++i) {
            vertices.push_back({child.positions[i], child.normals[i], child.colours[i]});
        }
        for (uint32_t index : child.indices) {
            indices.push_back(base + index);
        }
    }
    TileMesh joined;
    if (indices.empty()) {
        return joined;
    }
    std::vector<uint32_t> remap(vertices.size());
    // Vertices that no index refers to get no slot, so they vanish here along with the duplicates.
    const size_t unique = meshopt_generateVertexRemap(remap.data(), indices.data(), indices.size(),
                                                      vertices.data(), vertices.size(), sizeof(JoinedVertex));
    std::vector<JoinedVertex> welded(unique);
    meshopt_remapVertexBuffer(welded.data(), vertices.data(), vertices.size(), sizeof(JoinedVertex),
                              remap.data());
    meshopt_remapIndexBuffer(indices.data(), indices.data(), indices.size(), remap.data());
    // Welding can give two corners the same index, as in 4 4 9; such a triangle has no area and is
    // left out.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a != b && b != c && c != a) {
            joined.indices.insert(joined.indices.end(), {a, b, c});
        }
    }
    joined.positions.reserve(unique);
    joined.normals.reserve(unique);
    joined.colours.reserve(unique);
    for (const JoinedVertex& v : welded) {
        joined.positions.push_back(v.position);
        joined.normals.push_back(v.normal);
        joined.colours.push_back(v.colour);
    }
    return joined;
}

SimplifiedTile simplifyLockedBorder(const TileMesh& joined, float errorLimit) {
    SimplifiedTile tile;
    if (joined.indices.empty()) {
        return tile;
    }
    const float scale =
        meshopt_simplifyScale(&joined.positions[0].x, joined.positions.size(), sizeof(glm::vec3));
    const size_t target = std::max<size_t>(3, joined.indices.size() / 4 / 3 * 3);
    std::vector<uint32_t> indices;
    // held to errorLimit itself: where a collapse goes further (caves' slivers and pockets), the
    // children's triangles stay
    const bool within = BoundedSimplifier(joined.positions, joined.indices)
                            .simplify(target, scale > 0.0f ? errorLimit / scale : 0.0f,
                                      meshopt_SimplifyLockBorder, errorLimit, indices);

    // the measured deviation, widening the search from the limit until every vertex is found
    float bound = within ? errorLimit : 4.0f * errorLimit;
    float deviation = std::numeric_limits<float>::infinity();
    while (std::isinf(deviation) && bound < 4.0f * scale + 1.0f) {
        deviation = largestDeviationWithin(joined.positions, joined.indices, indices, bound);
        bound *= 4.0f;
    }
    tile.deviation = std::isinf(deviation) ? scale : deviation;
    tile.mesh = TileMesh{joined.positions, joined.normals, joined.colours, std::move(indices)};
    optimiseTileOrder(tile.mesh);
    return tile;
}

void optimiseTileOrder(TileMesh& mesh) {
    if (mesh.indices.empty()) {
        mesh = TileMesh{};
        return;
    }
    // Triangles are ordered first because the vertex order follows from them; the other way round,
    // vertices would no longer lie in first-use order.
    meshopt_optimizeVertexCache(mesh.indices.data(), mesh.indices.data(), mesh.indices.size(),
                                mesh.positions.size());
    compact(mesh);
}
