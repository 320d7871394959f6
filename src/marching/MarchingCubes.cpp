// The marching-cubes generator's life: construction with its own defaults,
// the rebuild that update runs whenever a generation parameter changed
// (build the mesh arrays, report the count and the time) and the reference
// build the fast one is held to (fill the whole density grid, then polygonise).
//
// A mesh whose memory cannot be obtained never costs the planet: update says
// Rebuilt only once the new mesh exists (the caller keeps what it uploaded
// before), and gridDetail goes back to the last size that built.
#include <chrono>
#include <cstdint>
#include <new>
#include <string>

#include "marching/MarchingCubes.h"
#include "mesh/BuildStages.h"
#include "output/LibraryLog.h"

namespace {

// Samples per axis for a grid of gridDetail cubes; 0 (no grid) below one cube.
int32_t gridSide(int32_t gridDetail) {
    return gridDetail >= 1 && gridDetail < INT32_MAX ? gridDetail + 1 : 0;
}

int64_t monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

MarchingCubes::MarchingCubes(InitialBuild initialBuild) {
    gridDetail = 200;

    // the volumetric planet is sampled in units of 255 across, not on the unit sphere
    noiseRoughnessBase = 2.0f;
    mountainFrequency = 0.015f;
    // normals accumulate over the whole index list
    erosionTest = 1;

    regenerate = true;
    if (initialBuild == InitialBuild::Now) {
        update();
    }
}

// Members go in reverse declaration order: the density grid, then the
// welding map, then the Planet part.
MarchingCubes::~MarchingCubes() = default;

GeneratorKind MarchingCubes::kind() const {
    return GeneratorKind::MarchingCubes;
}

MeshChange MarchingCubes::update() {
    if (!regenerate) {
        return MeshChange::None;
    }
    // note: the build streams the grid plane by plane, so no whole grid is
    // allocated here; only a size below one cube cannot be built at all
    if (gridSide(gridDetail) == 0) {
        libraryLine("Mesh Detail " + std::to_string(gridDetail) +
                    " cannot be built; keeping the previous mesh at Mesh Detail " +
                    std::to_string(lastGoodGridDetail) + ".");
        gridDetail = lastGoodGridDetail;
        regenerate = false;
        return MeshChange::None;
    }

    const int64_t start = monotonicNanoseconds();
    // note: a mesh over its vertex budget is a mesh that does not fit, and
    // is handled as one (the threaded window names its vertex count)
    if (buildMeshArrays() != BuildStatus::Built) {
        // note: what the caller uploaded still holds the last mesh, so the
        // planet stays on screen; the arrays are rebuilt at the last size that worked.
        releaseMeshArrays();
        if (gridDetail == lastGoodGridDetail) {
            libraryLine("Not enough memory for the mesh at Mesh Detail " + std::to_string(gridDetail) +
                        "; the last mesh stays on screen.");
            regenerate = false;
            return MeshChange::None;
        }
        libraryLine("Not enough memory for the mesh at Mesh Detail " + std::to_string(gridDetail) +
                    "; rebuilding at Mesh Detail " + std::to_string(lastGoodGridDetail) + ".");
        gridDetail = lastGoodGridDetail;
        return update();
    }
    libraryLine("Vertex Count: " + std::to_string(vertices.size()));
    reportBuildProblems();
    regenerate = false;
    lastGoodGridDetail = gridDetail;

    const int64_t end = monotonicNanoseconds();
    lastBuildSeconds = static_cast<double>(end - start) / 1e9;
    libraryLine("Time Taken: " + secondsText(lastBuildSeconds));
    return MeshChange::Rebuilt;
}

bool MarchingCubes::buildMesh() {
    // the mesh's memory is asked for first, so a size that cannot be had
    // fails before any sample is computed
    return reserveMeshMemory() && buildMeshArrays() == BuildStatus::Built;
}

BuildStatus MarchingCubes::buildReferenceMeshArrays() {
    if (!densityGrid.resize(gridSide(gridDetail))) {
        return BuildStatus::OutOfMemory;
    }
    // note: the standard containers report exhaustion by throwing; it is
    // caught here, where the caller can still keep the last mesh.
    try {
        runStage(stageListener, BuildStage::Fill, [&] { fillDensityGrid(); });
        polygoniseFilledGrid();
        runStage(stageListener, BuildStage::Normals, [&] { computeNormals(); });
    } catch (const std::bad_alloc&) {
        return BuildStatus::OutOfMemory;
    }
    return BuildStatus::Built;
}

void MarchingCubes::releaseMeshArrays() {
    vertices = std::vector<Vertex>();
    indices = std::vector<uint32_t>();
    vertexLookup = decltype(vertexLookup)();
    edgeVertexCache = std::vector<uint32_t>();
}
