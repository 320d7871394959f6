// The generator family's base. Owns every parameter that shapes and colours
// the planet, the generated mesh as plain arrays (positions, normals and
// indices; the window uploads them, see render/Mesh.h) and the fixed sequence
// of virtual operations by which a generator builds, updates and edits it.
//
// By itself Planet is the surface generator: a cube-sphere of six projected
// face grids, displaced radially by the terrain height function, then eroded a
// batch of droplets per update. MarchingCubes derives from it.
//
// No GL and no GUI: the panels (ui/) edit the parameters, the renderer
// (view/) reads the colours, and the caller of update uploads what it says
// changed. The noise settings are the planet's own (noiseSettings); nothing
// here reads or writes process-wide state.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "mesh/Vertex.h"
#include "noise/NoiseGenerator.h"
#include "sphere/ErosionTables.h"
#include "sphere/GeneratorKind.h"

class BuildStageListener;

// What an update did to the mesh arrays, so the caller uploads only that.
enum class MeshChange {
    None,    // the arrays are as they were
    Rebuilt, // new vertices and indices: upload both
    Moved,   // the same vertices and indices, new positions and normals (erosion)
};

// Height and slope of the bilinearly interpolated surface inside one grid cell.
struct HeightAndGradient {
    float height;
    float gradientX;
    float gradientY;
};

class Planet {
public:
    std::vector<Vertex> vertices;  // the generated mesh's vertices
    std::vector<uint32_t> indices; // triangle list, three indices per triangle
    float planetRadius = 1.0f;     // colouring: "planetRadius"
    int32_t meshDetail = 300;      // vertices along one edge of each face grid

    // Base shape.
    int32_t noiseLayers = 8;           // octaves of the base-shape noise
    float noiseScale = 0.07f;          // base-shape amplitude; also scales the mountain mask
    float noiseRoughnessBase = 100.0f; // starting frequency of the base-shape noise
    float noiseRoughnessScalar = 2.0f; // per-octave frequency factor
    glm::vec3 noiseOffset{0.0f};       // offset of the base-shape sample point
    float noisePersistence = 0.5f;     // per-octave amplitude factor
    // Where on the noise the planet's shape is taken from: added to the
    // argument of every base-shape layer (after noiseOffset) and of the
    // marching cubes' large-scale shape noise. A seed sets it, so that each
    // seed has its own continents; 0 leaves the shape as it was without it.
    glm::vec3 shapeOffset{0.0f};

    // Mountains.
    glm::vec3 mountainOffset{0.0f}; // offset of the mountain sample point
    int32_t detailLevel = 8;        // octaves of the mountain noise
    float detailPersistence = 0.5f; // per-octave weight factor
    float detailLacunarity = 4.0f;  // per-octave frequency factor
    float mountainFrequency = 1.5f; // base frequency factor (times 70)
    float mountainHeight = 0.0f;    // mountain amplitude
    float power = 2.2f;             // exponent of the ridge shaping
    float gain = 0.8f;              // octave weight feedback
    float baseHeight = 0.0f;        // constant added to the mountain term

    // Mountain mask.
    glm::vec3 maskOffset{65.4541015625f}; // offset of the mask sample point
    float mountainRoughness = 0.0f;       // frequency factor of the mask noise
    bool showMountainMask = false;        // show the mask instead of the terrain

    // Colouring, uploaded every frame by setColourUniforms.
    float maxFlatHeight = 0.5f;
    float shoreHeight = 1.015f;  // radius below which the shore colour blends in
    float shoreBlend = 0.025f;   // width of the shore blend
    float steepThreshold = 0.2f; // 1 - dot(normal, radial) above which rock shows
    float steepBlend = 0.15f;    // width of the rock blend
    float oceanBlend = 0.0f;     // width of the deep-to-shallow ocean blend
    glm::vec3 shallowOceanCol{5.0f / 255.0f, 98.0f / 255.0f, 237.0f / 255.0f};
    glm::vec3 deepOceanCol{0.0f / 255.0f, 20.0f / 255.0f, 50.0f / 255.0f};
    glm::vec3 shoreCol{250.0f / 255.0f, 255.0f / 255.0f, 170.0f / 255.0f};
    glm::vec3 grassCol{19.0f / 255.0f, 118.0f / 255.0f, 0.0f / 255.0f};
    glm::vec3 steepCol{38.0f / 255.0f, 17.0f / 255.0f, 0.0f / 255.0f};

    bool regenerate = true; // a generation parameter changed; next update rebuilds
    NoiseGenerator noiseSettings = NoiseGenerator::terrainSettings(); // what every noise term evaluates with
    double lastBuildSeconds = 0.0; // how long the last rebuild that update ran took

    // Droplet erosion.
    float brushRadius = 3.0f;                       // brush radius in grid cells
    std::vector<std::vector<int32_t>> brushIndices; // per vertex: ids an erosion there takes from
    std::vector<std::vector<float>> brushWeights;   // the matching weights
    int32_t dropletBudget = 5000000;                // droplets per generation in total
    int32_t dropletsPerUpdate = 2000;               // droplets per update call
    float startSpeed = 1.0f;                        // speed of a new droplet
    float startWater = 1.0f;                        // water of a new droplet
    int32_t dropletLifetime = 30;                   // maximum steps of one droplet
    float dropletInertia = 0.05f;                   // share of the old direction kept per step
    float capacityFactor = 4.0f;                    // sediment capacity factor
    float minCapacity = 0.01f;                      // lower bound of the capacity
    float evaporateRate = 0.3f;                     // share of water lost per step
    float depositRate = 0.06f;                      // share of surplus sediment dropped per step
    float erodeRate = 0.02f;                        // share of free capacity taken up per step
    float gravity = 4.0f;                           // height-to-speed conversion factor
    int32_t dropletsDone = 0;                       // droplets simulated since the last generation
    int32_t erosionTest = 0; // 0 or 1; "erosionTest"; 1 counts every index in computeNormals

    // Not part of the parameter set: the erosion's own bookkeeping.
    bool erosionHalted =
        false; // a height was not a number or could not be moved finitely; stop until the next generation
    uint32_t randomState = 1; // droplet random source; never reseeded, so every run erodes alike
    BuildStageListener* stageListener = nullptr; // told as each build stage begins and ends; may be null
    // What the brushes were last built for: generate keeps brushes built for
    // the same grid and radius instead of building the same lists again.
    int32_t brushesDetail = 0;  // meshDetail of the last buildErosionBrushes; 0: none or unknown
    float brushesRadius = 0.0f; // its brushRadius
    // Every vertex's brush as buildErosionBrushes builds them (brushIndices and
    // brushWeights are the plain build's lists, filled by sphereReference only).
    erosion::BrushTable erosionBrushes;
    erosion::DropletCache erosionCache; // the heights and moved vertices the erosion keeps between batches

    Planet();
    Planet(const Planet&) = delete;
    Planet& operator=(const Planet&) = delete;

    // The generator interface, in its fixed order.
    virtual void generate();
    // Rebuilds when a parameter changed, then runs one batch of erosion;
    // says what changed so the caller can upload it.
    virtual MeshChange update();
    virtual void applyHeights();
    virtual void buildVertices();
    virtual void buildIndices();
    virtual float baseNoise(const glm::vec3& point);
    virtual float mountainNoise(const glm::vec3& point);
    virtual ~Planet();
    // Which generator this is; the surface generator unless overridden.
    virtual GeneratorKind kind() const;
    // Builds the mesh on the CPU from the parameters (no GL): what update runs
    // before the upload when regenerate is set. The sphere restarts its
    // erosion. False when the memory for the mesh ran out (marching cubes).
    virtual bool buildMesh();

    // The offset every base-shape layer adds to its scaled point:
    // noiseOffset + shapeOffset, the one sum every evaluator uses.
    glm::vec3 baseLayerOffset() const { return noiseOffset + shapeOffset; }

    // Area-weighted vertex normals; expects the normals cleared beforehand.
    void computeNormals();
    // computeNormals' first step: each triangle's area-weighted normal added
    // to its three vertices, in index order.
    void sumTriangleNormals();
    // The same for the triangles of indices [firstIndex, endIndex), adding
    // only to the vertices [firstVertex, endVertex): each vertex still sums
    // its triangles in index order, so parts with disjoint vertices can run at once.
    void sumTriangleNormals(size_t firstIndex, size_t endIndex, uint32_t firstVertex, uint32_t endVertex);
    // The indices computeNormals counts (all of them for marching cubes).
    size_t countedIndices() const;
    // computeNormals' last step for one vertex whose triangle normals are
    // summed: unit length, or the radial direction when the sum is zero.
    static void normaliseSummedNormal(Vertex& v);
    // Mesh-space radius that colour height 1.0 stands for, the shader's
    // referenceRadius(): planetRadius on the unit sphere; the marching-cubes
    // mesh maps sample radius 114.5 (of a 127.5 half-extent) onto
    // 1.15 * 114.5 / 127.5 mesh units.
    float colourReferenceRadius() const;

    // Sphere grid walks (ids are indices into vertices).
    int32_t upNeighbour(int32_t id) const;
    int32_t downNeighbour(int32_t id) const;
    int32_t rightNeighbour(int32_t id) const;
    int32_t leftNeighbour(int32_t id) const;

    // Droplet erosion.
    void buildErosionBrushes();
    // Whether the brushes are the ones buildErosionBrushes would build now.
    bool brushesCurrent() const;
    void erodeStep();
    HeightAndGradient heightAndGradient(float x, float y, int32_t face);
    void depositAt(int32_t node, float amount, float x, float y);
    void setVertexHeight(int32_t id, float height);
    // Next draw of the droplet random source, uniform in 0..32767.
    int32_t nextRandom();
};
