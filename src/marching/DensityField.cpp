// The density field: a sphere of radius 116.5 sample units deformed by a
// large-scale shape noise, the layered base shape and masked ridged
// mountains, with optional caves carved into the outer shell. Negative
// density is solid ground, positive is empty space.
//
// Cost: (gridDetail + 1)^3 samples of at least two getNoise calls plus
// baseNoise and mountainNoise each (about 8.1 million samples and 146 million
// noise evaluations at the default grid of 200). Samples are independent, so
// the fill hands whole x-planes to worker threads; every sample is computed by
// the same code in the same order of operations, so the grid is the same as a
// serial fill's, bit for bit.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "marching/DensityConstants.h"
#include "marching/FiniteDensity.h"
#include "marching/MarchingCubes.h"
#include "noise/NoiseGenerator.h"

using namespace density;

size_t DensityGrid::bytesFor(int32_t side) {
    if (side < 1) {
        return 0;
    }
    const size_t s = static_cast<size_t>(side);
    const size_t limit = SIZE_MAX / sizeof(float);
    if (s > limit / s || s * s > limit / s) {
        return 0;
    }
    return s * s * s * sizeof(float);
}

bool DensityGrid::resize(int32_t newSide) {
    if (newSide == side && values) {
        return true;
    }
    const size_t bytes = bytesFor(newSide);
    if (bytes == 0) {
        return false;
    }
    float* block = static_cast<float*>(std::calloc(bytes / sizeof(float), sizeof(float)));
    if (block == nullptr) {
        // note: a smaller grid can still live in the block we already hold.
        if (newSide < side) {
            std::fill_n(values.get(), bytes / sizeof(float), 0.0f);
            side = newSide;
            return true;
        }
        return false;
    }
    values.reset(block);
    side = newSide;
    return true;
}

float MarchingCubes::samplePosition(int32_t index) const {
    const float n = static_cast<float>(gridDetail);
    return (static_cast<float>(index) - n * 0.5f) / n * gridExtent;
}

float MarchingCubes::density(const glm::vec3& p) {
    const float x = p.x;
    const float y = p.y;
    const float z = p.z;

    // large-scale shape, lowered by the base shape and raised by masked ridges
    const float shapeNoise = noiseSettings.getNoise(basePlanetNoiseFrequency * x + shapeOffset.x,
                                                    basePlanetNoiseFrequency * y + shapeOffset.y,
                                                    basePlanetNoiseFrequency * z + shapeOffset.z);
    const float shape = noiseScale * shapeAmplitude * (shapeNoise + 1.0f) * 0.5f;
    float terrain = shape - baseNoise(p);
    const float mask =
        noiseSettings.getNoise(mountainRoughness * x + maskOffset.x, mountainRoughness * y + maskOffset.y,
                               mountainRoughness * z + maskOffset.z) *
        noiseScale * maskAmplitude;
    const float ridge = mountainNoise(glm::vec3(x + ridgeShift, y + ridgeShift, z + ridgeShift));
    terrain = terrain - std::max(0.0f, ridge) * std::max(0.0f, mask);

    // deep basins get a flat floor, or sink further when the cap is off
    if (terrain > terrainCap) {
        terrain = capDepth ? terrainCap : terrain * uncappedDepthFactor;
    }

    const float r = std::sqrt(x * x + y * y + z * z);
    float d = terrain * terrainDepthScale + (r - sphereRadius);

    // caves only in the solid outer shell; the last mask evaluated decides
    if (enableCaves && d < 0.0f && r >= caveShellRadius) {
        terrain::caveStep(
            noiseSettings,
            terrain::CaveSettings{caveMaskBaseMultiplier, caveMaskMultiplier, caveMultiplier, caveMaskCount},
            x, y, z, d);
    }
    return makeDensityFinite(d, nonFiniteCount);
}

void MarchingCubes::fillDensityPlane(int32_t i, const float* positions) {
    const int32_t side = densityGrid.side;
    float* plane = &densityGrid.at(i, 0, 0);
    for (int32_t j = 0; j < side; ++j) {
        for (int32_t k = 0; k < side; ++k) {
            plane[static_cast<size_t>(j) * side + k] =
                density(glm::vec3(positions[i], positions[j], positions[k]));
        }
    }
}

void MarchingCubes::fillDensityGrid() {
    nonFiniteCount = 0;
    const int32_t side = densityGrid.side;
    assert(side == gridDetail + 1 && "densityGrid must be resized for the current gridDetail first");
    // One coordinate table serves all three axes: the position depends only on the index.
    std::vector<float> positions(static_cast<size_t>(side));
    for (int32_t index = 0; index < side; ++index) {
        positions[index] = samplePosition(index);
    }

    // Workers take the next unfilled plane until none is left.
    std::atomic<int32_t> nextPlane{0};
    auto fillPlanes = [&] {
        for (int32_t i = nextPlane.fetch_add(1); i < side; i = nextPlane.fetch_add(1)) {
            fillDensityPlane(i, positions.data());
        }
    };

    const uint32_t wanted =
        fillWorkers != 0 ? fillWorkers : std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    helpers.reserve(wanted - 1);
    for (uint32_t n = 1; n < wanted; ++n) {
        // note: a helper that cannot be started only slows the fill down; the
        // planes it would have taken go to the threads that are running.
        try {
            helpers.emplace_back(fillPlanes);
        } catch (const std::system_error&) {
            break;
        }
    }
    fillPlanes();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    nonFiniteSamples = nonFiniteCount.load();
}
