// meshoptimizer's error is a quadric estimate weighted by triangle area: it
// can stay under its limit while a removed vertex ends up further than that
// from the simplified surface (sliver triangles, as caves leave them,
// collapse far at almost no estimated cost, and a small pocket can collapse
// to nothing), and around such collapses an edge can be left open or shared
// by more than two triangles. So each round's result is measured: every
// vertex of the full mesh against the bound (exchange/SurfaceDeviation),
// every edge for closedness. The triangles around each vertex found wrong
// join the kept set, and the rest is simplified again with its border to
// them locked, so the two meet edge for edge. The kept set only grows, so the
// result ends right or, after maxRounds, as the last round left it.
// Opposite-wound pairs a collapse folds together are dropped as in cleaning.
// A round costs one simplification, one bound check and one edge sort; the
// full mesh's edges are sorted once per simplifier.
#include "exchange/BoundedSimplify.h"

#include <algorithm>
#include <iterator>

#include <meshoptimizer.h>

#include "exchange/MeshCleaning.h"
#include "exchange/SurfaceDeviation.h"

namespace {

constexpr int maxRounds = 8; // simplifications tried, each keeping more as it is

} // namespace

BoundedSimplifier::BoundedSimplifier(std::span<const glm::vec3> meshPositions,
                                     std::span<const uint32_t> meshIndices)
    : positions(meshPositions), indices(meshIndices), badInFull(verticesOnBadEdges(meshIndices)) {}

bool BoundedSimplifier::simplify(size_t targetIndices, float relativeError, unsigned options, float bound,
                                 std::vector<uint32_t>& result) const {
    const size_t triangleCount = indices.size() / 3;
    std::vector<bool> kept(triangleCount, false);
    std::vector<uint32_t> rest(indices.begin(), indices.end());
    std::vector<uint32_t> keptIndices;
    for (int round = 0; round < maxRounds; ++round) {
        result.resize(rest.size());
        const size_t target = targetIndices > keptIndices.size() ? targetIndices - keptIndices.size() : 0;
        const unsigned roundOptions =
            keptIndices.empty() ? options : options | static_cast<unsigned>(meshopt_SimplifyLockBorder);
        const size_t count =
            rest.empty()
                ? 0
                : meshopt_simplify(result.data(), rest.data(), rest.size(), &positions[0].x, positions.size(),
                                   sizeof(glm::vec3), target, relativeError, roundOptions, nullptr);
        result.resize(count);
        dropCancellingTriangles(result);
        result.insert(result.end(), keptIndices.begin(), keptIndices.end());
        std::vector<uint32_t> wrong = verticesBeyond(positions, indices, result, bound);
        const std::vector<uint32_t> badEdgeEnds = verticesOnBadEdges(result);
        std::set_difference(badEdgeEnds.begin(), badEdgeEnds.end(), badInFull.begin(), badInFull.end(),
                            std::back_inserter(wrong));
        if (wrong.empty()) {
            return true;
        }
        std::vector<bool> isWrong(positions.size(), false);
        for (const uint32_t vertex : wrong) {
            isWrong[vertex] = true;
        }
        rest.clear();
        keptIndices.clear();
        for (size_t t = 0; t < triangleCount; ++t) {
            const uint32_t* corners = &indices[3 * t];
            kept[t] = kept[t] || isWrong[corners[0]] || isWrong[corners[1]] || isWrong[corners[2]];
            std::vector<uint32_t>& list = kept[t] ? keptIndices : rest;
            list.insert(list.end(), corners, corners + 3);
        }
    }
    return false;
}
