// Set comparisons walk the parameter table once (a few dozen entries); the
// defaults come from a generator constructed without building anything.
#include "params/ParameterSets.h"

#include <cstring>

#include "marching/MarchingCubes.h"
#include "sphere/Planet.h"

namespace {

// Only these reach the shader and nothing else; every other value is read by
// generation.
constexpr const char* shaderOnly[] = {
    "planetRadius", "maxFlatHeight",   "shoreHeight",  "shoreBlend", "steepThreshold", "steepBlend",
    "oceanBlend",   "shallowOceanCol", "deepOceanCol", "shoreCol",   "grassCol",       "steepCol",
};

template <class Select> bool sameSelected(const PlanetSettings& a, const PlanetSettings& b, Select select) {
    if (a.generator != b.generator) {
        return false;
    }
    for (const PlanetParameter& parameter : planetParameters()) {
        if (appliesTo(parameter, a.generator) && select(parameter) &&
            !(a.valueOf(parameter) == b.valueOf(parameter))) {
            return false;
        }
    }
    return true;
}

} // namespace

bool shapesMesh(const PlanetParameter& parameter) {
    for (const char* name : shaderOnly) {
        if (std::strcmp(name, parameter.name) == 0) {
            return false;
        }
    }
    return true;
}

bool sameValues(const PlanetSettings& a, const PlanetSettings& b) {
    return sameSelected(a, b, [](const PlanetParameter&) { return true; });
}

bool sameShape(const PlanetSettings& a, const PlanetSettings& b) {
    return sameSelected(a, b, shapesMesh);
}

PlanetSettings defaultSettings(GeneratorKind kind) {
    if (kind == GeneratorKind::MarchingCubes) {
        const MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
        return captureSettings(planet);
    }
    const Planet planet;
    return captureSettings(planet);
}
