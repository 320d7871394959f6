// The fixed numbers of the marching-cubes density, shared by the exact field
// and by the sampler that proves signs from bounds.
#pragma once

#include "terrain/TerrainTerms.h"

namespace density {

constexpr float gridExtent = 255.0f;        // the grid spans -127.5 .. +127.5 on each axis
constexpr float sphereRadius = 116.5f;      // the surface when the terrain term is 0
constexpr float terrainDepthScale = 25.5f;  // sample units per unit of terrain term
constexpr float terrainCap = 0.63f;         // deepest terrain term when capDepth is set
constexpr float uncappedDepthFactor = 1.5f; // what a terrain term above the cap becomes otherwise
constexpr float caveShellRadius = 101.355f; // 0.87 * 116.5: caves stay in the outer shell
constexpr float ridgeShift = 51156.21f;     // decorrelates the ridges from the base shape
constexpr float maskAmplitude = 5.0f;
constexpr float shapeAmplitude = 3.0f;
// the terrain terms' constants, shared with the sphere
using terrain::caveNoiseShift;
using terrain::caveShiftStep;
using terrain::firstCaveMaskShift;
using terrain::mountainFrequencyScale;
using terrain::mountainSumScale;
using terrain::negativeBaseFactor;

} // namespace density
