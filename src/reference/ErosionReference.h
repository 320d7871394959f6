// The droplet erosion as it was first written: one droplet after another on
// the calling thread, every height a length of a vertex position, every brush
// a list of its own (see sphereReference::buildErosionBrushes). Kept as the
// oracle that the fast erosion must match byte for byte (tests) and be timed
// against (benchmarks); nothing else calls it.
#pragma once

class Planet;

namespace erosionReference {

// One batch as Planet::erodeStep runs it, without the vertex buffer refill:
// dropletsPerUpdate droplets (cut to what is left of the budget), then every
// normal recomputed. Reads the brushes from planet.brushIndices and
// planet.brushWeights, which sphereReference::buildErosionBrushes builds.
void erodeStep(Planet& planet);

} // namespace erosionReference
