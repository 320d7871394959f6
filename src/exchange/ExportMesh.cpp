// The export pipeline as a chain of named steps: clean, colour, simplify,
// order. Cost is dominated by the simplification when levels are asked for,
// otherwise by the cleaning's sort of the triangles (O(T log T)).
#include "exchange/ExportMesh.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "exchange/MeshCleaning.h"
#include "exchange/MeshLod.h"
#include "exchange/SphereSeamTwins.h"
#include "exchange/SurfaceColour.h"
#include "planet/MarchingCubes.h"
#include "planet/Planet.h"

namespace {

ExportMesh rawMesh(const Planet& planet) {
    ExportMesh mesh;
    mesh.positions.reserve(planet.vertices.size());
    mesh.normals.reserve(planet.vertices.size());
    for (const Vertex& v : planet.vertices) {
        mesh.positions.push_back(v.position);
        mesh.normals.push_back(v.normal);
    }
    mesh.indices = planet.indices;
    return mesh;
}

ExportMesh cleanedMesh(const Planet& planet) {
    // Only the cube-sphere keeps copies of its border vertices.
    const bool sphere = dynamic_cast<const MarchingCubes*>(&planet) == nullptr;
    const std::vector<uint32_t> twins = sphere ? sphereSeamTwins(planet) : std::vector<uint32_t>{};
    CleanedMesh cleaned = cleanMesh(planet.vertices, planet.indices, twins);
    ExportMesh mesh;
    mesh.positions = std::move(cleaned.positions);
    mesh.normals = std::move(cleaned.normals);
    mesh.indices = std::move(cleaned.indices);
    return mesh;
}

void colourVertices(const Planet& planet, ExportMesh& mesh) {
    mesh.colours.resize(mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        mesh.colours[i] = surfaceColour(planet, mesh.positions[i], mesh.normals[i]);
    }
}

float largestRadius(const std::vector<glm::vec3>& positions) {
    float radius = 0.0f;
    for (const glm::vec3& p : positions) {
        radius = std::max(radius, glm::length(p));
    }
    return radius;
}

} // namespace

ExportMesh prepareExport(const Planet& planet, const ExportOptions& options) {
    if (options.raw) {
        ExportMesh mesh = rawMesh(planet);
        colourVertices(planet, mesh);
        mesh.radius = largestRadius(mesh.positions);
        return mesh;
    }
    // merge the sphere's border copies, drop degenerate triangles
    ExportMesh mesh = cleanedMesh(planet);
    // colours as the window's shader paints them
    colourVertices(planet, mesh);
    // coarser levels, with error bounds relative to the radius
    mesh.radius = largestRadius(mesh.positions);
    mesh.coarserLevels = simplifyLevels(mesh.positions, mesh.indices,
                                        std::clamp(options.levels, 1, maxLodLevels), mesh.radius);
    // vertex cache and fetch order over all levels
    optimiseVertexOrder(mesh);
    return mesh;
}
