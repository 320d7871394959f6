// Edge-collapse simplification held to a distance bound and to the full
// mesh's closedness, for the levels of detail and the tiles' parents.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

// Simplifies the triangle list indices (over positions, both held by the
// caller meanwhile) towards a target with meshoptimizer. Where the result
// takes a vertex of the full mesh further than bound from its surface, or
// leaves an edge open or shared by more than two triangles that the full
// mesh has closed, the full mesh's triangles around that vertex are kept as
// they are and the rest is simplified again, in rounds. Made once per full
// mesh, so its closedness is found once for every simplification of it.
class BoundedSimplifier {
public:
    BoundedSimplifier(std::span<const glm::vec3> positions, std::span<const uint32_t> indices);

    // relativeError is meshoptimizer's error limit as a share of its scale of
    // the mesh, options its option bits. result holds the last round's
    // triangles; true when they are within bound and closed wherever the
    // full mesh is.
    bool simplify(size_t targetIndices, float relativeError, unsigned options, float bound,
                  std::vector<uint32_t>& result) const;

private:
    std::span<const glm::vec3> positions;
    std::span<const uint32_t> indices;
    // an open border the full mesh has (a tile's, or where the surface
    // leaves the grid) is no fault of a result's
    std::vector<uint32_t> badInFull;
};
