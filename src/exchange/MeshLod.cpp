// Levels of detail and vertex order by meshoptimizer: quadric-error edge
// collapse (meshopt_simplify, which keeps the original vertices and never
// moves them), Forsyth-style vertex cache ordering (meshopt_optimizeVertexCache)
// and first-use vertex ordering (meshopt_optimizeVertexFetchRemap). Each is
// close to linear in the triangle count; simplification dominates.
#include "exchange/MeshLod.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <meshoptimizer.h>

#include "exchange/MeshCleaning.h"
#include "exchange/SurfaceDeviation.h"

namespace {

constexpr float firstLevelErrorShare = 0.004f; // 0.4 % of the radius, doubled per level
constexpr int maxRounds = 8;                   // simplifications tried per level, each keeping more whole

template <typename T>
void remapArray(std::vector<T>& values, const std::vector<uint32_t>& remap, size_t kept) {
    if (values.empty()) {
        return;
    }
    std::vector<T> ordered(kept);
    meshopt_remapVertexBuffer(ordered.data(), values.data(), values.size(), sizeof(T), remap.data());
    values = std::move(ordered);
}

// One level. meshoptimizer's error is a quadric estimate weighted by
// triangle area: it can stay under its target while a removed vertex ends up
// further than that from the simplified surface (sliver triangles, as caves
// leave them, collapse far at almost no estimated cost, and a small pocket
// can collapse to nothing), and around such collapses an edge can be left
// open or shared by more than two triangles. So each result is measured:
// every vertex of the full mesh against the bound, every edge for
// closedness. The triangles around each vertex found wrong are kept as the
// full mesh has them in the next round, and the rest is simplified again
// with its border to them locked, so the two meet edge for edge. The kept
// set only grows, so a level ends right or, after maxRounds, not at all.
// Opposite-wound pairs a collapse folds together are dropped as in cleaning.
bool simplifyWithin(std::span<const glm::vec3> positions, std::span<const uint32_t> indices,
                    size_t targetIndices, float relativeError, LodLevel& lod) {
    const size_t triangleCount = indices.size() / 3;
    std::vector<bool> kept(triangleCount, false);
    std::vector<uint32_t> rest(indices.begin(), indices.end());
    std::vector<uint32_t> keptIndices;
    // an open border the full mesh has (where the surface leaves the grid) is no fault of a level's
    const std::vector<uint32_t> badInFull = verticesOnBadEdges(indices);
    for (int round = 0; round < maxRounds; ++round) {
        lod.indices.resize(rest.size());
        const size_t target = targetIndices > keptIndices.size() ? targetIndices - keptIndices.size() : 0;
        const size_t count = meshopt_simplify(
            lod.indices.data(), rest.data(), rest.size(), &positions[0].x, positions.size(),
            sizeof(glm::vec3), target, relativeError,
            keptIndices.empty() ? 0u : static_cast<unsigned>(meshopt_SimplifyLockBorder), nullptr);
        lod.indices.resize(count);
        dropCancellingTriangles(lod.indices);
        lod.indices.insert(lod.indices.end(), keptIndices.begin(), keptIndices.end());
        // out of bound, or on an edge the collapses left open or shared by
        // more than two triangles
        std::vector<uint32_t> wrong = verticesBeyond(positions, indices, lod.indices, lod.errorBound);
        const std::vector<uint32_t> badEdgeEnds = verticesOnBadEdges(lod.indices);
        std::set_difference(badEdgeEnds.begin(), badEdgeEnds.end(), badInFull.begin(), badInFull.end(),
                            std::back_inserter(wrong));
        if (wrong.empty()) {
            lod.indices.shrink_to_fit();
            return !lod.indices.empty();
        }
        std::vector<bool> outOfBound(positions.size(), false);
        for (const uint32_t vertex : wrong) {
            outOfBound[vertex] = true;
        }
        rest.clear();
        keptIndices.clear();
        for (size_t t = 0; t < triangleCount; ++t) {
            const uint32_t* corners = &indices[3 * t];
            kept[t] = kept[t] || outOfBound[corners[0]] || outOfBound[corners[1]] || outOfBound[corners[2]];
            std::vector<uint32_t>& list = kept[t] ? keptIndices : rest;
            list.insert(list.end(), corners, corners + 3);
        }
    }
    return false;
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
    for (int32_t level = 1; level < levels; ++level) {
        LodLevel lod;
        lod.errorBound = lodErrorShare(level) * radius;
        if (!simplifyWithin(positions, indices, (indices.size() >> level) / 3 * 3, lod.errorBound / scale,
                            lod) ||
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
