// The mesh an export writes, prepared from a generator: cleaned to a closed
// surface (MeshCleaning.h), coloured like the window, put in GPU-friendly
// order and, when asked, given simplified levels of detail (MeshLod.h). The
// generator's own arrays are only read.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

class Planet;

// One simplified level of detail over the export's vertices.
struct LodLevel {
    std::vector<uint32_t> indices; // triangle list into the full level's vertices
    float errorBound = 0.0f;       // the deviation the simplifier was allowed, mesh units
};

struct ExportMesh {
    std::vector<glm::vec3> positions;    // mesh space
    std::vector<glm::vec3> normals;      // unit
    std::vector<glm::vec3> colours;      // display colour 0..1 per vertex, as the window's shader
    std::vector<uint32_t> indices;       // full detail triangle list
    std::vector<LodLevel> coarserLevels; // finest first, each with fewer triangles than the one before
    float radius = 0.0f;                 // largest vertex distance from the centre, mesh units
};

struct ExportOptions {
    bool raw = false;   // the generator's arrays as built: no cleaning, reordering or levels
    int32_t levels = 1; // levels of detail in all, the full mesh included; 1 is none
};

// Levels a bake or the File window may ask for.
constexpr int32_t maxLodLevels = 8;

ExportMesh prepareExport(const Planet& planet, const ExportOptions& options);
