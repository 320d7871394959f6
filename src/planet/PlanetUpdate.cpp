// The surface generator's two driving operations: generate builds the eroded
// cube-sphere's starting mesh, update rebuilds it after an edit and then runs
// one batch of droplet erosion per frame.
#include <chrono>
#include <cstdint>
#include <iostream>

#include "planet/Planet.h"

namespace {

int64_t nanosecondsNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void Planet::generate() {
    buildVertices();       // six face grids on the unit sphere
    buildIndices();        // grid triangles, then the seams between faces
    applyHeights();        // radial displacement by the terrain; clears normals
    computeNormals();      // area-weighted, grid triangles only
    buildErosionBrushes(); // per-vertex brushes for the droplets to come
}

void Planet::update() {
    if (regenerate) {
        const int64_t start = nanosecondsNow();
        deleteBuffers();
        dropletsDone = 0;
        erosionHalted = false;
        generate();
        upload(vertices.data(), static_cast<uint32_t>(vertices.size()), indices.data(),
               static_cast<uint32_t>(indices.size()));
        updateModelMatrix();
        regenerate = false;
        const int64_t end = nanosecondsNow();
        std::cout << "Time Taken: " << static_cast<double>(end - start) / 1e9 << std::endl;
    }
    erodeStep();
}
