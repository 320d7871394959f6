// Steps through each layer's frequency as the generators do (float products
// in the same order) and tests the largest lattice coordinate of each.
#include "params/NoisePrecision.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "marching/DensityConstants.h"
#include "marching/MarchingCubes.h"
#include "noise/ZeroNoiseBox.h"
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

// Where a fractal sum's points lie: components within +-extent, plus shift,
// times the layer's frequency, plus offset.
struct LayerPoints {
    double extent;
    double shift;
    glm::vec3 offset;
};

// Whether the layer's noise is 0 at every point it samples: the points'
// box, from the float operations the layers use, lies where the lattice
// coordinates are whole numbers (noise/ZeroNoiseBox.h).
bool flatLayer(const LayerPoints& points, float frequency, const NoiseGenerator& noise) {
    float low[3];
    float high[3];
    for (int a = 0; a < 3; ++a) {
        const float from =
            (static_cast<float>(-points.extent) + static_cast<float>(points.shift)) * frequency +
            points.offset[a];
        const float to = (static_cast<float>(points.extent) + static_cast<float>(points.shift)) * frequency +
                         points.offset[a];
        low[a] = std::min(from, to);
        high[a] = std::max(from, to);
    }
    return noise::noiseIsZeroOverBox(noise, low, high);
}

// The layers of a fractal sum starting at frequency and multiplied by factor
// each layer that pass precision: those that may add spikes, and (when
// flatAllowed) those whose noise is 0 at every point.
struct PastLayers {
    LayerRange spikes;
    LayerRange flat;
};

void include(LayerRange& range, int layer) {
    range.first = range.first == 0 ? layer : range.first;
    range.last = layer;
}

PastLayers layersPast(int layers, float frequency, float factor, const LayerPoints& points,
                      const NoiseGenerator& noise, bool flatAllowed) {
    PastLayers past;
    for (int layer = 1; layer <= layers; ++layer) {
        const double reach =
            (points.extent + points.shift) * std::fabs(double{frequency}) + largestComponent(points.offset);
        const double lattice = skewReach * reach * std::fabs(double{noise.frequency});
        if (!(lattice < exactIntegers)) {
            include(flatAllowed && flatLayer(points, frequency, noise) ? past.flat : past.spikes, layer);
        }
        frequency = frequency * factor;
    }
    return past;
}

std::string layerNames(const char* kind, const LayerRange& range, int layers) {
    std::string text = kind;
    text += range.first == range.last
                ? " layer " + std::to_string(range.first)
                : " layers " + std::to_string(range.first) + " to " + std::to_string(range.last);
    return text + " of " + std::to_string(layers);
}

std::string describe(const char* kind, const PastLayers& past, int layers) {
    std::string text;
    if (past.spikes.first != 0) {
        text =
            layerNames(kind, past.spikes, layers) +
            (past.spikes.first == past.spikes.last ? " passes float precision: it adds spikes, not detail."
                                                   : " pass float precision: they add spikes, not detail.");
    }
    if (past.flat.first != 0) {
        if (!text.empty()) {
            text += ' ';
        }
        text += layerNames(kind, past.flat, layers);
        text += past.flat.first == past.flat.last
                    ? " passes float precision: its noise is 0 there, so it adds no detail."
                    : " pass float precision: their noise is 0 there, so they add no detail.";
    }
    return text;
}

} // namespace

std::string noisePrecisionWarning(const Planet& planet) {
    const bool cubes = planet.kind() == GeneratorKind::MarchingCubes;
    // sample points: the grid's half extent in sample units, or the unit
    // sphere (with room for a normalised component just above 1)
    const double extent = cubes ? density::gridExtent / 2.0 : 1.001;
    const double ridgeShift = cubes ? density::ridgeShift : terrain::mountainShift;
    const PastLayers base =
        layersPast(planet.noiseLayers, planet.noiseRoughnessBase, planet.noiseRoughnessScalar,
                   LayerPoints{extent, 0.0, planet.baseLayerOffset()}, planet.noiseSettings, false);
    const PastLayers ridge =
        layersPast(planet.detailLevel, planet.mountainFrequency * terrain::mountainFrequencyScale,
                   planet.detailLacunarity, LayerPoints{extent, ridgeShift, planet.mountainOffset},
                   planet.noiseSettings, true);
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
