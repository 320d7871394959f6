/*
 * Holds a constant table of named parameter sets and applies one to a planet by parsing its
 * assignments, word by word, into a copy of the planet's settings.
 */
#include "params/DesignerSets.h"

#include <sstream>

#include "marching/MarchingCubes.h"
#include "params/PlanetParameters.h"

namespace {

// Assignments are split at whitespace, so none may contain a space. Sets applied in turn to one
// planet accumulate: "caves" after "mountains height 10" keeps the height of 10.
constexpr DesignerSet sets[] = {
    {"default", ""},
    {"mountains roughness 0.5", "mountainRoughness=0.5 mountainHeight=2"},
    {"mountains roughness 1", "mountainRoughness=1 mountainHeight=2"},
    {"mountains roughness 4", "mountainRoughness=4 mountainHeight=2"},
    {"mountains height 10", "mountainRoughness=1 mountainHeight=10"},
    {"mountains height 50", "mountainRoughness=1 mountainHeight=50"},
    {"mountains roughness 4 height 50", "mountainRoughness=4 mountainHeight=50"},
    {"mountains detail 10", "mountainRoughness=1 mountainHeight=2 detailLevel=10"},
    {"mountains power 0.5", "mountainRoughness=1 mountainHeight=2 power=0.5"},
    {"mountains power 10", "mountainRoughness=1 mountainHeight=2 power=10"},
    {"mountains lacunarity 2", "mountainRoughness=1 mountainHeight=10 detailLacunarity=2"},
    {"caves", "enableCaves=1"},
    {"caves with mountains", "enableCaves=1 mountainRoughness=1 mountainHeight=10"},
    {"caves with low mountains", "enableCaves=1 mountainRoughness=1 mountainHeight=2"},
    {"ten layers", "noiseLayers=10"},
    {"roughness scalar 10", "noiseRoughnessScalar=10"},
    {"rough base past precision", "noiseRoughnessBase=368 noiseRoughnessScalar=4.488"},
};

} // namespace

std::span<const DesignerSet> designerSets() {
    // The span refers to the static table without copying it, so it stays valid after the return.
    return sets;
}

bool applyDesignerSet(const DesignerSet& set, MarchingCubes& planet, std::string& error) {
    // Edits go to this copy, so if the second of three assignments is refused, the first never
    // reaches the planet.
    PlanetSettings settings = captureSettings(planet);
    std::istringstream words(set.assignments);
    std::string assignment;
    while (words >> assignment) {
        if (!applyAssignment(assignment, settings, error)) {
            return false;
        }
    }
    applySettings(settings, planet);
    return true;
}
