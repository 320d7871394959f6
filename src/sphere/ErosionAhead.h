// Droplets of one batch on two threads with exactly the sequential result.
#pragma once

#include <cstdint>

#include "sphere/ErosionDroplet.h"

class Planet;

namespace erosion {

enum class AheadMode {
    // A second thread runs droplets ahead while the calling thread runs the
    // others and takes the second thread's results in order.
    Concurrent,
    // The calling thread alone, in a fixed order: each odd droplet is run
    // ahead just before the even one before it, so every overlap between
    // neighbours is met (for tests of the checks; no faster than one thread).
    Interleaved,
};

// Runs up to `count` droplets as the plain erosion would, one after another;
// stops after a droplet that met a height that is not a number and then sets
// `halted`. Returns the droplets run (the halting one included). Expects the
// planet's height table and version array current (see ErosionBatch.cpp).
int32_t runDropletsAhead(Planet& planet, const DropletParameters& parameters, int32_t count, AheadMode mode,
                         bool& halted);

} // namespace erosion
