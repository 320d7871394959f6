// What a slow marching-cubes build spends its time on, for the panel line
// that tells a designer which terms cost (e.g. "Mountains cost most of the
// build time (ridge terms: 70% at Mesh Detail 100)").
//
// Measured, not guessed: after a slow build the builder times the same
// parameters on a smaller probe grid, once with every term and once without
// each costly kind of term (the base-shape layers, the ridge layers of the
// mountains, the caves) that the parameters switch on, each twice, keeping
// the shorter time. A kind whose removal saves more than half the probe's
// time is said to cost most, with the probe's grid; otherwise nothing is
// said. The share is the probe's, not the full build's: terms of the surface
// (base layers, ridges) and of the solid shell (caves) grow differently with
// the grid, caves faster, so the probe gives a smaller share to caves than a
// full build would. Cost: up to eight builds at a quarter of the grid side,
// each one or two per cent of the build they describe.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class MarchingCubes;

// The kinds of term a build can be timed without.
enum class CostlyTerm { BaseLayers, Mountains, Caves };
inline constexpr std::array<CostlyTerm, 3> costlyTerms{CostlyTerm::BaseLayers, CostlyTerm::Mountains,
                                                       CostlyTerm::Caves};

// The probe builds of one full build.
struct BuildCost {
    uint64_t request = 0;    // the full build described
    int32_t probeDetail = 0; // grid of the probes
    double allSeconds = 0.0; // the probe with every term
    // per CostlyTerm: the probe without it; negative when not probed (the
    // parameters leave that kind out already)
    std::array<double, costlyTerms.size()> withoutSeconds{-1.0, -1.0, -1.0};
};

// Whether the planet's parameters switch this kind of term on.
bool termPresent(CostlyTerm term, const MarchingCubes& planet);
// Leaves this kind of term out of the planet's density.
void switchOff(CostlyTerm term, MarchingCubes& planet);
// Grid of the probes for a build at this grid: about a quarter of its side,
// at least 24 cubes (or the build's own grid when smaller).
int32_t probeDetailFor(int32_t gridDetail);

// The panel's sentence: which kind of term took more than half the probe's
// time, its share and the probe's grid; empty when none did (or nothing was
// timed).
std::string costStatement(const BuildCost& cost);
