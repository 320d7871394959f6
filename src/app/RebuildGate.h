// Decides whether a frame rebuilds the mesh: only when the values that shape
// it (after the panel's clamps) differ from those of the last build, or when
// a rebuild is asked for outright (restarting erosion). A widget that reports
// a change but leaves the same value behind, such as a typed "0" that the
// clamp lifts back to 0.01 every frame, starts nothing. No GL, no GUI.
#pragma once

#include <optional>

#include "params/PlanetParameters.h"

class RebuildGate {
public:
    // True when the mesh must be rebuilt for these values.
    bool needsBuild(const PlanetSettings& now) const;
    // The values a finished build used.
    void built(const PlanetSettings& used) { lastBuilt = used; }
    // Forgets the last build, so the next needsBuild is true.
    void forget() { lastBuilt.reset(); }

private:
    std::optional<PlanetSettings> lastBuilt;
};
