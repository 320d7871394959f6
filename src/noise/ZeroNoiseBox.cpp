// Why OpenSimplex2S is +-0 at a whole-number lattice point, and when every
// point of a box lands on one.
//
// At a point whose three lattice coordinates are whole numbers the offsets
// inside the cell are 0, so the nearest first-lattice vertex is the point
// itself (a0 = 0.75, d = 0: its gradient dot is +-0) and the nearest
// second-lattice vertex lies at (-0.5, -0.5, -0.5) (a1 = 0.75 - 3 * 0.25 = 0
// exactly: its kernel is 0). Every other vertex's kernel base is -0.25, -1.25
// or 0 (the flip terms are -1 for the first lattice and 0 for the second), so
// none passes the a > 0 test. The sum, times the scale, is +-0.
//
// A float of magnitude 2^23 or more is a whole number. getNoise scales by a
// positive frequency, clamps and skews: r = (x + y + z) * 2/3, then r - x and
// so on. Each of those float operations is monotone in its inputs (rounding
// to nearest never reverses an order), so over a box the skewed coordinate
// r - x is at least (r at the box's low corner) - (x at its high end), both
// computed with the same float operations. When that is at least 2^23 on all
// three axes (and the clamp keeps coordinates whole), every point of the box
// lands on whole numbers. Negative coordinates are left out: their lattice
// floor can leave an offset of 1 or 2 there.
//
// Cost: a few float operations per box.
#include "noise/ZeroNoiseBox.h"

#include <cmath>

#include "noise/NoiseLattice.h"
#include "noise/NoiseLayering.h"

namespace noise {

namespace {

constexpr float wholeNumbersFrom = 8388608.0f; // 2^23: floats this large are whole numbers

bool finiteBox(const float low[3], const float high[3]) {
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(low[a]) || !std::isfinite(high[a]) || low[a] > high[a]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool noiseIsZeroOverBox(const NoiseGenerator& settings, const float low[3], const float high[3]) {
    const bool plainOpenSimplex2S = settings.noiseType == OpenSimplex2S && settings.fractalType != 1 &&
                                    settings.fractalType != 2 && settings.fractalType != 3 &&
                                    settings.rotation3D != 1 && settings.rotation3D != 2;
    if (!plainOpenSimplex2S || !(settings.frequency > 0.0f) || !std::isfinite(settings.frequency) ||
        !finiteBox(low, high)) {
        return false;
    }
    // getNoise's steps at the box's corners: scale, clamp
    float scaledLow[3];
    float scaledHigh[3];
    for (int a = 0; a < 3; ++a) {
        scaledLow[a] = clampCoordinate(low[a] * settings.frequency);
        scaledHigh[a] = clampCoordinate(high[a] * settings.frequency);
    }
    // the skew's r, least at the low corner
    const float lowestR = (scaledLow[0] + scaledLow[1] + scaledLow[2]) * skewScale;
    for (int a = 0; a < 3; ++a) {
        if (!(lowestR - scaledHigh[a] >= wholeNumbersFrom)) {
            return false;
        }
    }
    return true;
}

} // namespace noise
