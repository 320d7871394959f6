// Per-vertex colouring that follows Resources/Shaders/fragment.glsl step for
// step (same constants, same order of blends), in single precision. One pass
// over the vertices.
#include "exchange/SurfaceColour.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "sphere/Planet.h"

namespace {

glm::vec3 mix(const glm::vec3& a, const glm::vec3& b, float t) {
    return a * (1.0f - t) + b * t;
}

} // namespace

float shaderSmoothstep(float edge0, float edge1, float x) {
    if (!(edge1 > edge0)) {
        return x < edge1 ? 0.0f : 1.0f;
    }
    const float ratio = (x - edge0) / (edge1 - edge0);
    if (std::isnan(ratio)) {
        // note: x is not a number (a vertex at the centre of a planet of
        // radius 0), or edge0 overflowed to -inf (a waterline shoreHeight -
        // shoreBlend beyond the float range), where the ratio tends to 1.
        return std::isnan(x) ? 0.0f : 1.0f;
    }
    const float t = std::clamp(ratio, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

glm::vec3 surfaceColour(const Planet& planet, const glm::vec3& position, const glm::vec3& normal) {
    const float distance = glm::length(position);
    const glm::vec3 radial = distance > 0.0f ? position / distance : glm::vec3(0.0f, 1.0f, 0.0f);
    const float height = distance / planet.colourReferenceRadius();
    // The waterline lies shoreBlend below shoreHeight.
    const float seaLevel = planet.shoreHeight - planet.shoreBlend;

    const float depth = seaLevel - height;
    const glm::vec3 ocean = mix(planet.shallowOceanCol, planet.deepOceanCol,
                                shaderSmoothstep(0.0f, 0.02f + planet.oceanBlend, depth));

    glm::vec3 land = mix(planet.shoreCol, planet.grassCol,
                         shaderSmoothstep(seaLevel, std::max(planet.shoreHeight, seaLevel + 1e-4f), height));

    const float steepness = 1.0f - std::max(glm::dot(normal, radial), 0.0f);
    float rock = shaderSmoothstep(planet.steepThreshold,
                                  planet.steepThreshold + std::max(planet.steepBlend, 1e-4f), steepness);
    const float elevation = (height - seaLevel) * 10.0f;
    rock = std::max(rock, shaderSmoothstep(planet.maxFlatHeight, planet.maxFlatHeight + 0.1f, elevation));
    land = mix(land, planet.steepCol, rock);

    return height < seaLevel ? ocean : land;
}

std::vector<glm::vec3> surfaceColours(const Planet& planet) {
    std::vector<glm::vec3> colours;
    colours.reserve(planet.vertices.size());
    for (const Vertex& v : planet.vertices) {
        colours.push_back(surfaceColour(planet, v.position, v.normal));
    }
    return colours;
}
