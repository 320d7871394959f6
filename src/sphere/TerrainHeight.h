// The terrain height function's constants and per-vertex step, shared by the
// plain loop (derived generators, the reference generation) and the batched
// heights of the surface generator itself.
#pragma once

#include "mesh/Vertex.h"
#include "terrain/TerrainTerms.h"

class Planet;

namespace terrain {

// Moves one vertex to its terrain height through planet's (virtual) height
// functions and clears its normal. With mountainsMatter false the masked
// mountain term is taken as 0 * mask, which the caller must have proven is
// what max(mountain, 0) * mask gives at every vertex.
void applyHeightTo(Planet& planet, Vertex& vertex, bool mountainsMatter);

// Whether max(mountain, 0) * mask is 0 * mask at every vertex of the sphere,
// so the ridge need not be evaluated (see TerrainHeight.cpp).
bool mountainsVanish(const Planet& planet);

// The terrain heights of all of planet's vertices, as applyHeightTo gives them
// with Planet's own height functions, bit for bit: vertices in blocks on the
// TBB worker pool, each noise layer evaluated for a whole block at once by
// the vectorised batch noise.
void applyHeightsBatched(Planet& planet, bool mountainsMatter);

} // namespace terrain
