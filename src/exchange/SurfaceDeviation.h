// Whether every vertex of a mesh lies within a distance of another triangle
// list over the same vertices: the check that holds a simplified level of
// detail to its error bound (a Hausdorff distance sampled at the vertices).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

// True when each vertex that full uses is within bound of some triangle of
// simplified (both index lists into positions). Vertices that simplified
// uses itself are on it, at distance 0.
bool verticesWithin(std::span<const glm::vec3> positions, std::span<const uint32_t> full,
                    std::span<const uint32_t> simplified, float bound);

// The largest distance of a vertex that full uses from the surface of
// simplified (0 for a vertex simplified uses), when every one is within
// bound; infinity when one is not. A caller that does not know the distance
// yet widens bound until the answer is finite.
float largestDeviationWithin(std::span<const glm::vec3> positions, std::span<const uint32_t> full,
                             std::span<const uint32_t> simplified, float bound);

// The vertices full uses that lie further than bound from every triangle of
// simplified (each once): empty exactly when verticesWithin holds.
std::vector<uint32_t> verticesBeyond(std::span<const glm::vec3> positions, std::span<const uint32_t> full,
                                     std::span<const uint32_t> simplified, float bound);
