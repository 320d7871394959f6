// Boxes of points where the terrain noise is exactly +-0, known without
// evaluating it. Far from the origin the float lattice coordinates are whole
// numbers, and OpenSimplex2S is 0 at every whole-number point; the ridged
// mountains' upper layers sit there, so their noise need not be evaluated.
#pragma once

#include "noise/NoiseGenerator.h"

namespace noise {

// Whether settings.getNoise(x, y, z) is +0 or -0 for every float point with
// low[a] <= (x, y, z)[a] <= high[a] on each axis. False whenever that is not
// proven (other kinds, fractal modes and rotations included).
bool noiseIsZeroOverBox(const NoiseGenerator& settings, const float low[3], const float high[3]);

} // namespace noise
