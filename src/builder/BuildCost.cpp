// The probe grid, the switches and the sentence of a build's cost.
#include "builder/BuildCost.h"

#include <algorithm>
#include <cmath>

#include "marching/MarchingCubes.h"

namespace {

// The enumerators count from 0 in the order of costlyTerms, so this index reaches the same slot of
// withoutSeconds that the probes fill by position in that array.
size_t indexOf(CostlyTerm term) {
    return static_cast<size_t>(term);
}

// "Mountains cost most of the build time (ridge terms: 70% at Mesh Detail 100)"
const char* sentenceStart(CostlyTerm term) {
    // Each text leaves its parenthesis open; costStatement appends the share and the grid and
    // closes it.
    switch (term) {
    case CostlyTerm::BaseLayers:
        return "Base-shape layers cost most of the build time (noise layers";
    case CostlyTerm::Mountains:
        return "Mountains cost most of the build time (ridge terms";
    case CostlyTerm::Caves:
        return "Caves cost most of the build time (cave masks and noise";
    }
    return "";
}

} // namespace

bool termPresent(CostlyTerm term, const MarchingCubes& planet) {
    switch (term) {
    case CostlyTerm::BaseLayers:
        return planet.noiseLayers > 0;
    case CostlyTerm::Mountains:
        return planet.detailLevel > 0;
    case CostlyTerm::Caves:
        return planet.enableCaves;
    }
    return false;
}

// Clears the very parameter termPresent reads and keeps no old value, so settings must be applied
// again before the next probe.
void switchOff(CostlyTerm term, MarchingCubes& planet) {
    switch (term) {
    case CostlyTerm::BaseLayers:
        planet.noiseLayers = 0;
        break;
    case CostlyTerm::Mountains:
        planet.detailLevel = 0;
        break;
    case CostlyTerm::Caves:
        planet.enableCaves = false;
        break;
    }
}

int32_t probeDetailFor(int32_t gridDetail) {
    constexpr int32_t smallest = 24;
    // Grid 200 gives 50, grid 60 gives 24 rather than 15, and grid 16 stays 16.
    return std::min(gridDetail, std::max(smallest, gridDetail / 4));
}

std::string costStatement(const BuildCost& cost) {
    // Written as a negation so that NaN is turned away along with zero, before the division below.
    if (!(cost.allSeconds > 0.0)) {
        return {};
    }
    double largestShare = 0.0;
    const CostlyTerm* costliest = nullptr;
    for (const CostlyTerm& term : costlyTerms) {
        const double without = cost.withoutSeconds[indexOf(term)];
        // Without this skip, the -1 of an unprobed kind would count as a share above 1 and win.
        if (without < 0.0) {
            continue;
        }
        // With 2.0 s for all terms and 0.6 s without mountains, the share is 0.7, printed as 70%.
        const double share = 1.0 - without / cost.allSeconds;
        if (share > largestShare) {
            largestShare = share;
            costliest = &term;
        }
    }
    if (costliest == nullptr || !(largestShare > 0.5)) {
        return {};
    }
    const long percent = std::lround(std::min(largestShare, 1.0) * 100.0);
    return std::string(sentenceStart(*costliest)) + ": " + std::to_string(percent) + "% at Mesh Detail " +
           std::to_string(cost.probeDetail) + ")";
}
