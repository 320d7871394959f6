// Levels of detail and vertex order by meshoptimizer: quadric-error edge
// collapse (meshopt_simplify, which keeps the original vertices and never
// moves them), Forsyth-style vertex cache ordering (meshopt_optimizeVertexCache)
// and first-use vertex ordering (meshopt_optimizeVertexFetchRemap). Each is
// close to linear in the triangle count; simplification dominates.
#include "exchange/MeshLod.h"

#include <cmath>

#include <meshoptimizer.h>

#include "exchange/BoundedSimplify.h"

namespace {

constexpr float firstLevelErrorShare = 0.004f; // 0.4 % of the radius, doubled per level

template <typename T>
void remapArray(std::vector<T>& values, const std::vector<uint32_t>& remap, size_t kept) {
    if (values.empty()) {
        return;
    }
    std::vector<T> ordered(kept);
    meshopt_remapVertexBuffer(ordered.data(), values.data(), values.size(), sizeof(T), remap.data());
    values = std::move(ordered);
}

// One level, measured and, where a collapse broke it, kept as the full mesh
// has it (exchange/BoundedSimplify).
bool simplifyWithin(const BoundedSimplifier& simplifier, size_t targetIndices, float relativeError,
                    LodLevel& lod) {
    if (!simplifier.simplify(targetIndices, relativeError, 0, lod.errorBound, lod.indices)) {
        return false;
    }
    lod.indices.shrink_to_fit();
    return !lod.indices.empty();
}

} // namespace

float lodErrorShare(int32_t level) {
    return std::ldexp(firstLevelErrorShare, level - 1);
}

std::vector<LodLevel> simplifyLevels(std::span<const glm::vec3> positions, std::span<const uint32_t> indices,
                                     int32_t levels, float radius) {
    std::vector<LodLevel> result;
    if (positions.empty() || indices.size() < 3) {
        return result;
    }
    // meshoptimizer's error is relative to its own scale of the mesh (its extent).
    const float scale = meshopt_simplifyScale(&positions[0].x, positions.size(), sizeof(glm::vec3));
    size_t previous = indices.size();
    const BoundedSimplifier simplifier(positions, indices);
    for (int32_t level = 1; level < levels; ++level) {
        LodLevel lod;
        lod.errorBound = lodErrorShare(level) * radius;
        if (!simplifyWithin(simplifier, (indices.size() >> level) / 3 * 3, lod.errorBound / scale, lod) ||
            lod.indices.size() >= previous) {
            break; // note: no simplification within the bound has fewer triangles
        }
        previous = lod.indices.size();
        result.push_back(std::move(lod));
    }
    return result;
}

std::vector<uint32_t> orderVertices(std::vector<uint32_t>& indices, std::vector<LodLevel>& coarserLevels,
                                    size_t vertexCount, size_t& kept) {
    // triangles of each level in vertex cache order
    meshopt_optimizeVertexCache(indices.data(), indices.data(), indices.size(), vertexCount);
    for (LodLevel& level : coarserLevels) {
        meshopt_optimizeVertexCache(level.indices.data(), level.indices.data(), level.indices.size(),
                                    vertexCount);
    }
    // vertices by first use, the coarsest level first
    std::vector<uint32_t> remap(vertexCount);
    if (coarserLevels.empty()) {
        // note: one level needs no joined copy of the triangle list
        kept = meshopt_optimizeVertexFetchRemap(remap.data(), indices.data(), indices.size(), vertexCount);
    } else {
        std::vector<uint32_t> allLevels;
        for (auto level = coarserLevels.rbegin(); level != coarserLevels.rend(); ++level) {
            allLevels.insert(allLevels.end(), level->indices.begin(), level->indices.end());
        }
        allLevels.insert(allLevels.end(), indices.begin(), indices.end());
        kept =
            meshopt_optimizeVertexFetchRemap(remap.data(), allLevels.data(), allLevels.size(), vertexCount);
    }
    meshopt_remapIndexBuffer(indices.data(), indices.data(), indices.size(), remap.data());
    for (LodLevel& level : coarserLevels) {
        meshopt_remapIndexBuffer(level.indices.data(), level.indices.data(), level.indices.size(),
                                 remap.data());
    }
    return remap;
}

void optimiseVertexOrder(ExportMesh& mesh) {
    const size_t vertexCount = mesh.positions.size();
    if (vertexCount == 0 || mesh.indices.empty()) {
        return;
    }
    size_t kept = 0;
    const std::vector<uint32_t> remap = orderVertices(mesh.indices, mesh.coarserLevels, vertexCount, kept);
    remapArray(mesh.positions, remap, kept);
    remapArray(mesh.normals, remap, kept);
    remapArray(mesh.colours, remap, kept);
}
