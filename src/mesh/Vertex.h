// The one interleaved vertex record, uploaded byte for byte to the GPU.
#pragma once

#include <cstddef>
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

struct Vertex {
    glm::vec3 position; // mesh-space position (attribute 0)
    glm::vec3 colour;   // RGB (attribute 1)
    glm::vec2 texCoord; // always (0, 0) (attribute 2)
    glm::vec3 normal;   // unit normal once computeNormals has run (attribute 3)
    int32_t id;         // sphere grid: own index in the vertex array; marching cubes: 0
    int32_t column;     // sphere grid: column on its face
    int32_t row;        // sphere grid: row on its face
    int32_t face;       // sphere grid: cube face 0..5
};

static_assert(sizeof(Vertex) == 60, "Vertex must be fifteen packed 4-byte words");
static_assert(offsetof(Vertex, colour) == 12 && offsetof(Vertex, texCoord) == 24 &&
                  offsetof(Vertex, normal) == 32 && offsetof(Vertex, id) == 44,
              "Vertex attribute offsets are part of the GPU layout");
