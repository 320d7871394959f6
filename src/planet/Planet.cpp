// Construction of the generator family's base and the area-weighted vertex
// normals both generators share.
#include "planet/Planet.h"

#include <iomanip>
#include <iostream>

#include <glm/geometric.hpp>

#include "noise/NoiseGenerator.h"

Planet::Planet() {
    // Every later floating-point value on standard output (the timing lines)
    // is written with three decimals.
    std::cout << std::fixed << std::setprecision(3);
    // Every planet construction puts the process-wide noise back to the
    // terrain settings; nothing else writes them.
    // note: only when they differ, so a planet made while a build runs on
    // another thread (which reads them throughout) writes nothing.
    const NoiseGenerator terrain = NoiseGenerator::terrainSettings();
    if (!(noiseGenerator == terrain)) {
        noiseGenerator = terrain;
    }
}

// Members are released in reverse declaration order (brushes, indices,
// vertices), then the Mesh part deletes its GL objects.
Planet::~Planet() = default;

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
    const int64_t cellsPerEdge = static_cast<int64_t>(meshDetail) - 1;
    const size_t count =
        erosionTest != 0 ? indices.size() : static_cast<size_t>(36 * cellsPerEdge * cellsPerEdge);
    // note: the counted range never exceeds the index list, whatever meshDetail says.
    const size_t usable = count < indices.size() ? count : indices.size();
    for (size_t t = 0; t + 2 < usable; t += 3) {
        Vertex& v0 = vertices[indices[t]];
        Vertex& v1 = vertices[indices[t + 1]];
        Vertex& v2 = vertices[indices[t + 2]];
        // Not normalised: each triangle weighs in proportion to its area.
        const glm::vec3 faceNormal = glm::cross(v2.position - v1.position, v0.position - v1.position);
        v0.normal += faceNormal;
        v1.normal += faceNormal;
        v2.normal += faceNormal;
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
