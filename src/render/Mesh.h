// GPU side of a generated planet: the counts of the last upload, the model
// transform the keyboard edits, and the three GL objects that hold the mesh.
// The generators know nothing of it: whoever runs their update uploads what
// the update says changed.
//
// GL objects are touched only while a GL context is current on this thread;
// without one (tests, the headless tool) upload, deleteBuffers and
// refillVertexBuffer leave the names untouched, so generators run headless.
#pragma once

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <vector>

#include "mesh/Vertex.h"

class Mesh {
public:
    uint32_t vertexCount = 0;    // Vertex records in the last upload
    uint32_t indexCount = 0;     // indices in the last upload; the draw count
    glm::vec3 position{0.0f};    // world translation, moved by the keyboard
    glm::vec3 rotation{0.0f};    // degrees about x, y and z
    glm::vec3 scale{1.0f};       // per-axis scale
    glm::mat4 modelMatrix{0.0f}; // rebuilt by updateModelMatrix
    uint32_t vao = 0;            // vertex array object
    uint32_t vbo = 0;            // vertex buffer
    uint32_t ebo = 0;            // index buffer, uint32 indices
    uint64_t contentVersion = 0; // counts every upload, refill and deletion: what a draw shows changed
    float reach = 0.0f;          // no vertex lies farther from the model origin: set by an upload and
                                 // a whole refill, raised by a range refill (a NaN position makes it +inf)

    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();

    // Creates new GL objects holding the vertices and indices; stores the counts.
    void upload(const Vertex* vertices, uint32_t vertexCount, const uint32_t* indices, uint32_t indexCount);
    // Replaces the GL objects by ones holding these arrays and rebuilds the model matrix.
    void show(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices);
    // Sends records [first, first + count) of vertices (the whole array) into
    // the same place of the vertex buffer; nothing outside the uploaded count.
    void refillVertexRange(const Vertex* vertices, uint32_t first, uint32_t count);
    // Re-specifies the whole vertex buffer in place (vertexCount records).
    void refillVertexBuffer(const Vertex* vertices);
    // modelMatrix = translate(position) * rotX * rotY * rotZ * scale(scale).
    void updateModelMatrix();
    // Deletes vao, vbo and ebo.
    void deleteBuffers();

    // True when a GL context is current on this thread, so GL calls are valid.
    static bool gpuAvailable();
};
