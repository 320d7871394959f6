// Building the flat brush table of a sphere grid (see ErosionTables.h).
#pragma once

#include "sphere/ErosionTables.h"

class Planet;

namespace erosion {

// Builds every vertex's brush for planet.brushRadius on planet's grid: the
// same ids and weights, in the same order, as the per-vertex lists of the
// plain build (sphereReference::buildErosionBrushes). Inside a face the
// brush is the kernel itself; near a face edge each kernel offset is walked
// with the neighbour steps and a vertex reached twice keeps its first weight.
void buildBrushTable(const Planet& planet, BrushTable& table);

} // namespace erosion
