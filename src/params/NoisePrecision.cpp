// Steps through each layer's frequency as the generators do (float products
// in the same order) and tests the largest lattice coordinate of each.
#include "params/NoisePrecision.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "marching/DensityConstants.h"
#include "marching/MarchingCubes.h"
#include "params/ControlEffect.h"
#include "sphere/Planet.h"
#include "terrain/TerrainTerms.h"

namespace {

constexpr double exactIntegers = 16777216.0; // 2^24
constexpr double skewReach = 3.0;            // the simplex skew adds the other two components

double largestComponent(const glm::vec3& v) {
    return std::max({std::fabs(double{v.x}), std::fabs(double{v.y}), std::fabs(double{v.z})});
}

// First and last (1-based) of the layers past precision, 0 when none.
struct LayerRange {
    int first = 0;
    int last = 0;
};

// The layers of a fractal sum starting at frequency and multiplied by factor
// each layer, sampled at points whose components reach extent (plus shift),
// moved by offset.
LayerRange layersPast(int layers, float frequency, float factor, double extent, double shift,
                      const glm::vec3& offset, float noiseFrequency) {
    LayerRange range;
    for (int layer = 1; layer <= layers; ++layer) {
        const double reach = (extent + shift) * std::fabs(double{frequency}) + largestComponent(offset);
        const double lattice = skewReach * reach * std::fabs(double{noiseFrequency});
        if (!(lattice < exactIntegers)) {
            range.first = range.first == 0 ? layer : range.first;
            range.last = layer;
        }
        frequency = frequency * factor;
    }
    return range;
}

std::string describe(const char* kind, const LayerRange& range, int layers) {
    if (range.first == 0) {
        return {};
    }
    std::string text = kind;
    text += range.first == range.last
                ? " layer " + std::to_string(range.first)
                : " layers " + std::to_string(range.first) + " to " + std::to_string(range.last);
    text += " of " + std::to_string(layers) +
            (range.first == range.last ? " passes float precision: it adds spikes, not detail."
                                       : " pass float precision: they add spikes, not detail.");
    return text;
}

} // namespace

std::string noisePrecisionWarning(const Planet& planet) {
    const bool cubes = planet.kind() == GeneratorKind::MarchingCubes;
    // sample points: the grid's half extent in sample units, or the unit sphere
    const double extent = cubes ? density::gridExtent / 2.0 : 1.0;
    const double ridgeShift = cubes ? density::ridgeShift : terrain::mountainShift;
    const float noiseFrequency = planet.noiseSettings.frequency;
    const LayerRange base =
        layersPast(planet.noiseLayers, planet.noiseRoughnessBase, planet.noiseRoughnessScalar, extent, 0.0,
                   planet.baseLayerOffset(), noiseFrequency);
    const LayerRange ridge =
        layersPast(planet.detailLevel, planet.mountainFrequency * terrain::mountainFrequencyScale,
                   planet.detailLacunarity, extent, ridgeShift, planet.mountainOffset, noiseFrequency);
    std::string warning = describe("Noise", base, planet.noiseLayers);
    // mountains that the mask or their height zero out add nothing, spikes or not
    const bool mountainsAct = noEffectNote(planet, "detailLevel").empty();
    const std::string mountains =
        mountainsAct ? describe("Mountain", ridge, planet.detailLevel) : std::string();
    if (!mountains.empty()) {
        warning += (warning.empty() ? "" : " ") + mountains;
    }
    return warning;
}
