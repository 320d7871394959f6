// A few name lists and two exact tests of the current values: the mask test
// evaluates the one noise value the mask takes at zero roughness, as both
// generators compute it.
#include "params/ControlEffect.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "marching/MarchingCubes.h"
#include "sphere/Planet.h"

namespace {

bool named(const char* parameter, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return std::strcmp(name, parameter) == 0; });
}

// With no roughness the mask reads the noise at its offset alone, at every
// point; at or below 0 it zeroes every mountain term.
bool maskZeroEverywhere(const Planet& planet) {
    if (planet.mountainRoughness != 0.0f) {
        return false;
    }
    const glm::vec3& offset = planet.maskOffset;
    const float mask = planet.noiseSettings.getNoise(offset.x, offset.y, offset.z) * planet.noiseScale;
    return !(mask > 0.0f);
}

} // namespace

std::string noEffectNote(const Planet& planet, const char* parameter) {
    if (parameter == nullptr) {
        return {};
    }
    const bool ridgeShape = named(parameter, {"detailLevel", "detailPersistence", "detailLacunarity",
                                              "mountainFrequency", "mountainOffset", "power", "gain"});
    if ((ridgeShape || named(parameter, {"mountainHeight", "baseHeight"})) && maskZeroEverywhere(planet)) {
        return "no effect above: Mountain Roughness 0 leaves a mask of 0";
    }
    if (ridgeShape && planet.mountainHeight == 0.0f) {
        return "no effect above: the mountain Height is 0";
    }
    if (planet.kind() == GeneratorKind::MarchingCubes &&
        !static_cast<const MarchingCubes&>(planet).enableCaves &&
        named(parameter,
              {"caveMultiplier", "caveMaskMultiplier", "caveMaskCount", "caveMaskBaseMultiplier"})) {
        return "no effect above: caves are off";
    }
    return {};
}
