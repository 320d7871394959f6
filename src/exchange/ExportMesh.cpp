// The export pipeline as a chain of named steps: clean, colour, simplify,
// order. Cost is dominated by the simplification when levels are asked for,
// otherwise by the cleaning's sort of the triangles (O(T log T)). Without
// levels the vertex order comes before the attributes, so the ordering's
// buffers never share memory with the positions, normals and colours.
#include "exchange/ExportMesh.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <glm/geometric.hpp>

#include "exchange/MeshCleaning.h"
#include "exchange/MeshLod.h"
#include "exchange/SphereSeamTwins.h"
#include "exchange/SurfaceColour.h"
#include "marching/MarchingCubes.h"
#include "sphere/Planet.h"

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

CleanedMesh cleanPlanet(const Planet& planet) {
    // Only the cube-sphere keeps copies of its border vertices.
    const bool sphere = dynamic_cast<const MarchingCubes*>(&planet) == nullptr;
    const std::vector<uint32_t> twins = sphere ? sphereSeamTwins(planet) : std::vector<uint32_t>{};
    return cleanMesh(planet.vertices, planet.indices, twins);
}

ExportMesh cleanedMesh(CleanedMesh cleaned) {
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

// A kept vertex's position and normal as cleanMesh gives a vertex that
// stands for one generator vertex alone: the position through its double sum
// from zero, the normal as generated.
struct VertexValue {
    glm::vec3 position;
    glm::vec3 normal;
};

VertexValue plainValue(const Vertex& source) {
    return {glm::vec3((glm::dvec3(0.0) + glm::dvec3(source.position)) / 1.0), source.normal};
}

bool sameBits(const glm::vec3& a, const glm::vec3& b) {
    return std::memcmp(&a, &b, sizeof(glm::vec3)) == 0;
}

// The cleaned mesh put in vertex order with its positions and normals set
// aside meanwhile: the ordering's own buffers are the export's largest
// temporary memory, so the attributes are dropped before it, except where a
// value is not its generator vertex's plain one (merged twins), and written
// afterwards straight into their final places. The values are the ones the
// cleaning gave, bit for bit.
void orderWithoutAttributes(const Planet& planet, CleanedMesh& cleaned, ExportMesh& mesh) {
    const size_t vertexCount = cleaned.positions.size();
    std::vector<std::pair<uint32_t, VertexValue>> ownValues;
    for (size_t k = 0; k < vertexCount; ++k) {
        const VertexValue plain = plainValue(planet.vertices[cleaned.sourceVertex[k]]);
        if (!sameBits(plain.position, cleaned.positions[k]) || !sameBits(plain.normal, cleaned.normals[k])) {
            ownValues.push_back({static_cast<uint32_t>(k), {cleaned.positions[k], cleaned.normals[k]}});
        }
    }
    std::vector<glm::vec3>().swap(cleaned.positions);
    std::vector<glm::vec3>().swap(cleaned.normals);
    mesh.indices = std::move(cleaned.indices);

    size_t kept = 0;
    const std::vector<uint32_t> remap = orderVertices(mesh.indices, mesh.coarserLevels, vertexCount, kept);
    mesh.positions.resize(kept);
    mesh.normals.resize(kept);
    for (size_t k = 0; k < vertexCount; ++k) {
        if (remap[k] != ~0u) {
            const VertexValue plain = plainValue(planet.vertices[cleaned.sourceVertex[k]]);
            mesh.positions[remap[k]] = plain.position;
            mesh.normals[remap[k]] = plain.normal;
        }
    }
    for (const auto& [k, value] : ownValues) {
        if (remap[k] != ~0u) {
            mesh.positions[remap[k]] = value.position;
            mesh.normals[remap[k]] = value.normal;
        }
    }
}

} // namespace

ExportMesh prepareExport(const Planet& planet, const ExportOptions& options) {
    if (options.raw) {
        ExportMesh mesh = rawMesh(planet);
        colourVertices(planet, mesh);
        mesh.radius = largestRadius(mesh.positions);
        return mesh;
    }
    const int32_t levels = std::clamp(options.levels, 1, maxLodLevels);
    // merge the sphere's border copies, drop degenerate triangles
    CleanedMesh cleaned = cleanPlanet(planet);
    if (levels == 1 && !cleaned.positions.empty() && !cleaned.indices.empty()) {
        // no levels to simplify from the positions: order the triangles and
        // vertices first, then the attributes and colours in that order
        ExportMesh mesh;
        mesh.radius = largestRadius(cleaned.positions);
        orderWithoutAttributes(planet, cleaned, mesh);
        colourVertices(planet, mesh);
        return mesh;
    }
    ExportMesh mesh = cleanedMesh(std::move(cleaned));
    // colours as the window's shader paints them
    colourVertices(planet, mesh);
    // coarser levels, with error bounds relative to the radius
    mesh.radius = largestRadius(mesh.positions);
    mesh.coarserLevels = simplifyLevels(mesh.positions, mesh.indices, levels, mesh.radius);
    // vertex cache and fetch order over all levels
    optimiseVertexOrder(mesh);
    return mesh;
}
