// The cube-sphere's face-border duplicates, as a twin map for cleanMesh.
#pragma once

#include <cstdint>
#include <vector>

class Planet;

// For every vertex of the surface generator's mesh, the lowest id among the
// copies of it that the neighbouring faces keep (itself for interior
// vertices). Empty when the mesh is not a whole sphere grid of meshDetail.
std::vector<uint32_t> sphereSeamTwins(const Planet& planet);
