// The generator the application uses: a scalar density sampled on a cubic
// grid (negative is solid ground, positive is empty space), polygonised where
// it crosses zero by marching cubes, with coincident vertices welded.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "noise/NoiseGenerator.h"
#include "sphere/Planet.h"

// (side)^3 density samples in one block, indexed [x][y][z] with x outermost.
struct DensityGrid {
    // The block comes from calloc: zeroed pages are mapped lazily, so a new
    // grid costs nothing until the fill writes it, and a failed request
    // returns null instead of throwing.
    struct FreeBlock {
        void operator()(float* block) const { std::free(block); }
    };
    std::unique_ptr<float[], FreeBlock> values;
    int32_t side = 0; // samples per axis: gridDetail + 1

    // Makes room for side^3 zeroed samples. False when the memory cannot be
    // obtained (or side is below 1), in which case the grid keeps its previous
    // size and contents. A grid already of that side is left as it is.
    bool resize(int32_t newSide);
    // Bytes that side^3 samples take; 0 when that does not fit in size_t.
    static size_t bytesFor(int32_t side);
    float& at(int32_t i, int32_t j, int32_t k) {
        return values[(static_cast<size_t>(i) * side + j) * side + k];
    }
    float at(int32_t i, int32_t j, int32_t k) const {
        return values[(static_cast<size_t>(i) * side + j) * side + k];
    }
};

// What a fast build had to evaluate, for benchmarks and the bake's statistics.
struct BuildCounts {
    std::atomic<int64_t> samples{0};      // grid samples, (gridDetail + 1)^3
    std::atomic<int64_t> signByRadius{0}; // signs proven from the radius alone
    std::atomic<int64_t> signByNoise{0};  // signs that needed noise terms
    std::atomic<int64_t> exactValues{0};  // corners of cut cubes: samples the polygoniser reads exactly
    std::atomic<int64_t> terrainNoiseTerms{
        0}; // shape, base-layer, mask and ridge noise evaluations (no cave terms)
};

// How a caller steers a mesh build that may run on another thread.
struct BuildControl {
    const std::atomic<bool>* cancel = nullptr; // set by another thread; seen every eight planes at most
    std::atomic<float>* progress = nullptr;    // 0..1, written by the build as it goes (may be null)
    BuildCounts* counts = nullptr;             // added to by the fast build when not null
};

// How a mesh build ended. On anything but Built the mesh arrays are empty or
// partial and must not be uploaded.
// OverBudget: the mesh grew past the vertices its build was granted.
enum class BuildStatus { Built, Cancelled, OutOfMemory, OverBudget };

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

    // Not part of the parameter set.
    int32_t lastGoodGridDetail =
        200;                  // grid size of the last build; restored when a larger grid cannot be allocated
    uint32_t fillWorkers = 0; // threads that fill the density grid; 0: one per hardware thread
    std::string weldKey;      // reused key buffer of addWeldedVertex, so a lookup allocates nothing
    std::vector<uint32_t> edgeVertexCache; // per grid edge of two x-planes: the vertex it last produced
    uint64_t nonFiniteSamples = 0;         // density samples of the last build that were NaN or infinite
    size_t vertexBudget = 0;    // vertices a build may make; 0: as many as the free memory holds at its start
    size_t grantedVertices = 0; // the budget the last build ran with
    size_t overBudgetVertices = 0; // vertices made when the last build stopped over its budget; else 0
    mutable std::atomic<uint64_t> nonFiniteCount{0}; // the same, counted while a build runs

    // Whether construction builds the first mesh at once, or leaves it to the
    // first update or build (the window, whose builds run on a worker, and the
    // tools and tests, which set parameters first).
    enum class InitialBuild { Now, Deferred };

    explicit MarchingCubes(InitialBuild initialBuild = InitialBuild::Now);

    void generate() override;
    MeshChange update() override;

    // Builds vertices and indices (fill, polygonise, weld, normals) from the
    // current parameters without any GL call and without printing. Safe on a
    // worker thread while the main thread draws another mesh, as long as
    // nobody edits this object meanwhile. Cancelled when control.cancel is
    // seen set; OutOfMemory when a grid or a mesh array cannot be allocated;
    // OverBudget, within a slab of crossing it, when the mesh outgrows vertexBudget.
    BuildStatus buildMeshArrays(const BuildControl& control = {});
    // The same mesh the straightforward way: fill the whole density grid,
    // polygonise every cube, weld by text key. Kept as the reference the
    // tests and benchmarks hold the fast build to.
    BuildStatus buildReferenceMeshArrays();

    ~MarchingCubes() override;
    GeneratorKind kind() const override;
    // buildMeshArrays without a control; false when the mesh arrays cannot be allocated.
    bool buildMesh() override;

    // Sample position of grid index i along one axis, in sample units (+-127.5).
    float samplePosition(int32_t index) const;
    // Density at a sample position (caves included when enabled). Reads the
    // parameters and the noise settings only, so it may run on several threads.
    float density(const glm::vec3& p);
    // Fills every entry of densityGrid, which must have gridDetail + 1 samples
    // per axis. Planes are shared out to fillWorkers threads; each sample is
    // computed exactly as a serial fill would, so the grid is the same.
    void fillDensityGrid();
    // Reserves the mesh arrays a smooth planet of this gridDetail needs and
    // checks that its welding map would fit; false when the memory cannot be
    // had. Builds call it before any sample is computed.
    bool reserveMeshMemory();
    // The vertices reserveMeshMemory makes room for at a grid size.
    static size_t reservedVertexCount(int32_t gridDetail);
    // The bytes a smooth planet's mesh needs at a grid size.
    static size_t expectedMeshBytes(int32_t gridDetail);
    // Prints, after polygonising, the count of non-finite samples (if any)
    // and a line when the mesh came out empty.
    void reportBuildProblems() const;
    // Fills plane x = i of densityGrid from the per-index sample positions.
    void fillDensityPlane(int32_t i, const float* positions);
    // Appends the triangles of the cube whose corner 0 is grid point (x, y, z).
    void polygoniseCube(float x, float y, float z);
    // Appends one index, and a new vertex when the point's key is new.
    void addWeldedVertex(const glm::vec3& point);

    // "%f" of x, y and z concatenated, e.g. "0.500000-1.0000000.250000".
    static std::string positionKey(const glm::vec3& point);
    // The same text written into buffer (no terminator); returns its length.
    // The buffer must hold positionKeyCapacity characters.
    static size_t writePositionKey(const glm::vec3& point, char* buffer);
    static constexpr size_t positionKeyCapacity = 3 * 48; // "%f" of any float is at most 47 characters

    // polygoniseCube over every cube the surface passes through, x outermost.
    void polygoniseGrid();

private:
    // Empties the mesh arrays and polygonises the filled grid into them.
    void polygoniseFilledGrid();
    // Frees the half-built arrays of a build that ran out of memory.
    void releaseMeshArrays();
};
