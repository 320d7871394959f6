// The surface generator's generation as it was first written: plain loops, one
// vertex, index and brush at a time, every noise term evaluated on the calling
// thread. Kept as the oracle that the fast generation must match byte for
// byte (tests) and be timed against (benchmarks); nothing else calls it.
#pragma once

class Planet;

namespace sphereReference {

// Generates planet's mesh the plain way: the same vertices, indices, normals
// and erosion brushes as planet.generate() when planet is a Planet itself
// (whose height functions are its own), but single-threaded and unvectorised.
void generate(Planet& planet);

// The stages, for per-stage comparisons.
void buildVertices(Planet& planet);
void buildIndices(Planet& planet);
void applyHeights(Planet& planet); // every ridge evaluated, through the virtual height functions
void buildErosionBrushes(Planet& planet);

} // namespace sphereReference
