// The surface generator's driving operations: generate builds the eroded
// cube-sphere's starting mesh as a chain of named stages, buildMesh starts a
// new generation with it, and update rebuilds after an edit and then runs one
// batch of droplet erosion per frame, saying which of the two changed the mesh.
#include "output/LibraryLog.h"
#include <chrono>
#include <cstdint>
#include <typeinfo>

#include "mesh/BuildStages.h"
#include "sphere/Planet.h"
#include "sphere/SphereNormals.h"

namespace {

int64_t nanosecondsNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void Planet::generate() {
    runStage(stageListener, BuildStage::Mesh, [&] {
        buildVertices(); // six face grids on the unit sphere
        buildIndices();  // grid triangles, then the seams between faces
    });
    // radial displacement by the terrain; clears normals
    runStage(stageListener, BuildStage::Fill, [&] { applyHeights(); });
    // area-weighted, grid triangles only; face by face in parallel where the
    // triangles are known to be the sphere's own (a derived generator may lay
    // out its indices differently)
    runStage(stageListener, BuildStage::Normals, [&] {
        if (typeid(*this) == typeid(Planet)) {
            sphereGrid::computeGridNormals(*this);
        } else {
            computeNormals();
        }
    });
    // per-vertex brushes for the droplets to come; a regeneration of the same
    // grid with the same radius already has them
    runStage(stageListener, BuildStage::Erosion, [&] {
        if (!brushesCurrent()) {
            buildErosionBrushes();
        }
    });
}

bool Planet::buildMesh() {
    dropletsDone = 0;
    erosionHalted = false;
    generate();
    return true;
}

MeshChange Planet::update() {
    MeshChange change = MeshChange::None;
    if (regenerate) {
        const int64_t start = nanosecondsNow();
        buildMesh();
        regenerate = false;
        const int64_t end = nanosecondsNow();
        lastBuildSeconds = static_cast<double>(end - start) / 1e9;
        libraryLine("Time Taken: " + secondsText(lastBuildSeconds));
        change = MeshChange::Rebuilt;
    }
    const int32_t before = dropletsDone;
    erodeStep();
    if (change == MeshChange::None && dropletsDone != before) {
        change = MeshChange::Moved;
    }
    return change;
}
