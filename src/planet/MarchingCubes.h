// The generator the application uses: a scalar density sampled on a cubic
// grid (negative is solid ground, positive is empty space), polygonised where
// it crosses zero by marching cubes, with coincident vertices welded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "planet/Planet.h"

// (side)^3 density samples in one block, indexed [x][y][z] with x outermost.
struct DensityGrid {
    std::unique_ptr<float[]> values;
    int32_t side = 0; // samples per axis: gridDetail + 1

    // Makes room for side^3 samples. False when the memory cannot be obtained,
    // in which case the grid keeps its previous size and contents.
    bool resize(int32_t newSide);
    float& at(int32_t i, int32_t j, int32_t k) {
        return values[(static_cast<size_t>(i) * side + j) * side + k];
    }
    float at(int32_t i, int32_t j, int32_t k) const {
        return values[(static_cast<size_t>(i) * side + j) * side + k];
    }
};

class MarchingCubes : public Planet {
public:
    std::unordered_map<std::string, uint32_t> vertexLookup; // welding map: positionKey -> vertex index
    bool capDepth = true;                  // clamp a terrain term above 0.63 (else scale it by 1.5)
    float basePlanetNoiseFrequency = 2.6f; // frequency factor of the large-scale shape noise
    bool enableCaves = false;              // carve caves into the outer shell
    float caveMaskBaseMultiplier = 8.0f;   // frequency factor of the first cave mask
    float caveMaskMultiplier = 8.0f;       // frequency factor of the repeated cave masks
    float caveMultiplier = 5.0f;           // frequency factor of the cave noise
    int32_t caveMaskCount = 5;             // number of repeated cave masks
    int32_t gridDetail = 200;              // cubes along each axis of the grid
    DensityGrid densityGrid;               // the density samples

    // Not part of the parameter set: the grid size that last built successfully,
    // restored when a larger grid cannot be allocated.
    int32_t lastGoodGridDetail = 200;

    // Whether construction builds the first mesh at once (the application's
    // path) or leaves it to the first update (tests and tools set parameters first).
    enum class InitialBuild { Now, Deferred };

    explicit MarchingCubes(InitialBuild initialBuild = InitialBuild::Now);

    void generate() override;
    void update() override;
    void drawControls() override;
    ~MarchingCubes() override;

    // Sample position of grid index i along one axis, in sample units (+-127.5).
    float samplePosition(int32_t index) const;
    // Density at a sample position (caves included when enabled).
    float density(const glm::vec3& p);
    void fillDensityGrid();
    void polygoniseCube(float x, float y, float z);
    void addWeldedVertex(const glm::vec3& point);

    // "%f" of x, y and z concatenated, e.g. "0.500000-1.0000000.250000".
    static std::string positionKey(const glm::vec3& point);
};
