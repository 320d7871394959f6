// Construction of the generator family's base and the area-weighted vertex
// normals both generators share.
#include "sphere/Planet.h"

#include <glm/geometric.hpp>

#include "terrain/TerrainTerms.h"

Planet::Planet() = default;

Planet::~Planet() = default;

float Planet::colourReferenceRadius() const {
    constexpr float marchingCubesReferenceScale = terrain::meshHalfExtent * 114.5f / 127.5f;
    return kind() == GeneratorKind::MarchingCubes ? planetRadius * marchingCubesReferenceScale : planetRadius;
}

GeneratorKind Planet::kind() const {
    return GeneratorKind::Sphere;
}

void Planet::computeNormals() {
    sumTriangleNormals();
    for (Vertex& v : vertices) {
        normaliseSummedNormal(v);
    }
}

void Planet::sumTriangleNormals() {
    sumTriangleNormals(0, countedIndices(), 0, static_cast<uint32_t>(vertices.size()));
}

size_t Planet::countedIndices() const {
    const int64_t cellsPerEdge = static_cast<int64_t>(meshDetail) - 1;
    const size_t count =
        erosionTest != 0 ? indices.size() : static_cast<size_t>(36 * cellsPerEdge * cellsPerEdge);
    // note: the counted range never exceeds the index list, whatever meshDetail says.
    return count < indices.size() ? count : indices.size();
}

void Planet::sumTriangleNormals(size_t firstIndex, size_t endIndex, uint32_t firstVertex,
                                uint32_t endVertex) {
    auto add = [&](uint32_t v, const glm::vec3& faceNormal) {
        if (v >= firstVertex && v < endVertex) {
            vertices[v].normal += faceNormal;
        }
    };
    for (size_t t = firstIndex; t + 2 < endIndex; t += 3) {
        const uint32_t i0 = indices[t];
        const uint32_t i1 = indices[t + 1];
        const uint32_t i2 = indices[t + 2];
        const glm::vec3& p0 = vertices[i0].position;
        const glm::vec3& p1 = vertices[i1].position;
        const glm::vec3& p2 = vertices[i2].position;
        // Not normalised: each triangle weighs in proportion to its area.
        const glm::vec3 faceNormal = glm::cross(p2 - p1, p0 - p1);
        add(i0, faceNormal);
        add(i1, faceNormal);
        add(i2, faceNormal);
    }
}

void Planet::normaliseSummedNormal(Vertex& v) {
    const float length = glm::length(v.normal);
    if (length > 0.0f) {
        v.normal *= 1.0f / length;
    } else {
        // note: a vertex touched only by zero-area triangles has no normal of
        // its own; the radial direction keeps it lit like its neighbours
        // instead of spreading NaN into the draw and the exported files.
        const float radius = glm::length(v.position);
        v.normal = radius > 0.0f ? v.position * (1.0f / radius) : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}
