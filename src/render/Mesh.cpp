/*
 * Keeps one mesh in GL buffers together with the matrix that places it. show is the full path: it
 * deletes the old objects, uploads new ones and rebuilds the matrix, while the two refills later
 * rewrite vertex data in the existing buffer. Uploads and refills also keep reach a bound on the
 * vertices' distance and, like deletions, raise contentVersion so that a change can be noticed.
 */
#include "render/Mesh.h"

#include <algorithm>
#include <cmath>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>

namespace {

// Degrees to radians, the factor every matrix of the program uses.
constexpr float degreesToRadians = 0.017453292f;

// The largest distance of vertices [first, first + count) from the origin,
// rounded up (+inf when a position is not finite).
float reachOf(const Vertex* vertices, uint32_t first, uint32_t count) {
    // Squares are summed in double because a coordinate of 1e30 would overflow a float when
    // squared. An empty range gives 0.
    double largest = 0.0;
    for (uint32_t v = first; v < first + count; ++v) {
        const glm::vec3& p = vertices[v].position;
        const double squared = double{p.x} * p.x + double{p.y} * p.y + double{p.z} * p.z;
        // Needs its own test: std::max(largest, NaN) returns largest, so a NaN would otherwise go
        // unnoticed.
        if (std::isnan(squared)) {
            return INFINITY;
        }
        largest = std::max(largest, squared);
    }
    // note: the float rounding of the square root is far inside the
    // footprint's pixel of room; 1e-6 more rounds up
    return static_cast<float>(std::sqrt(largest) * (1.0 + 1e-6));
}

} // namespace

// Frees the names only while a context is current, so a mesh should go before its context does.
Mesh::~Mesh() {
    deleteBuffers();
}

bool Mesh::gpuAvailable() {
    return glfwGetCurrentContext() != nullptr;
}

// Counts, version and reach are set before the context check, so they hold without GL too. The old
// names are overwritten, not freed, which is why show deletes first.
void Mesh::upload(const Vertex* vertexData, uint32_t newVertexCount, const uint32_t* indexData,
                  uint32_t newIndexCount) {
    ++contentVersion;
    vertexCount = newVertexCount;
    indexCount = newIndexCount;
    reach = reachOf(vertexData, 0, vertexCount);
    if (!gpuAvailable()) {
        return;
    }

    glCreateVertexArrays(1, &vao);
    glBindVertexArray(vao);

    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uint64_t{vertexCount} * sizeof(Vertex)), vertexData,
                 GL_DYNAMIC_DRAW);

    glGenBuffers(1, &ebo);
    // The bound vertex array records this index buffer, so vao must be bound here already.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(uint64_t{indexCount} * sizeof(uint32_t)),
                 indexData, GL_DYNAMIC_DRAW);

    const GLsizei stride = sizeof(Vertex);
    // Each pointer call captures the buffer bound to GL_ARRAY_BUFFER. Locations 0 to 3 must agree
    // with the vertex shader's inputs; the stride steps over the record's other fields.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, colour)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, texCoord)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(3);

    // Unbound so that a later index buffer binding cannot change this vertex array.
    glBindVertexArray(0);
}

void Mesh::show(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices) {
    deleteBuffers();
    upload(vertices.data(), static_cast<uint32_t>(vertices.size()), indices.data(),
           static_cast<uint32_t>(indices.size()));
    // modelMatrix starts as all zeros, so it has to be built before the first draw.
    updateModelMatrix();
}

void Mesh::refillVertexRange(const Vertex* vertexData, uint32_t first, uint32_t count) {
    if (vbo == 0 || !gpuAvailable() || first >= vertexCount) {
        return;
    }
    // With 100 vertices uploaded, first = 90 and count = 20 are cut to 10. The test above keeps
    // the subtraction from wrapping.
    count = std::min(count, vertexCount - first);
    ++contentVersion;
    // Never lowered here, since a vertex outside the range may still be the farthest.
    reach = std::max(reach, reachOf(vertexData, first, count));
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(uint64_t{first} * sizeof(Vertex)),
                    static_cast<GLsizeiptr>(uint64_t{count} * sizeof(Vertex)), vertexData + first);
}

void Mesh::refillVertexBuffer(const Vertex* vertexData) {
    if (vbo == 0 || !gpuAvailable()) {
        return;
    }
    ++contentVersion;
    // All vertices are replaced, so reach is measured anew and may shrink.
    reach = reachOf(vertexData, 0, vertexCount);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uint64_t{vertexCount} * sizeof(Vertex)), vertexData,
                 GL_DYNAMIC_DRAW);
}

// Each call multiplies on the right, so a vertex meets the scale first and the translation last.
// With scale 2, rotation.z 90 and position (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0,
// 2, 0), then (5, 2, 0).
void Mesh::updateModelMatrix() {
    glm::mat4 m(1.0f);
    m = glm::translate(m, position);
    m = glm::rotate(m, rotation.x * degreesToRadians, glm::vec3(1.0f, 0.0f, 0.0f));
    m = glm::rotate(m, rotation.y * degreesToRadians, glm::vec3(0.0f, 1.0f, 0.0f));
    m = glm::rotate(m, rotation.z * degreesToRadians, glm::vec3(0.0f, 0.0f, 1.0f));
    m = glm::scale(m, scale);
    modelMatrix = m;
}

void Mesh::deleteBuffers() {
    // Names are only ever non-zero when a context made them; without one
    // (headless generation) there is nothing to delete.
    if ((vao == 0 && vbo == 0 && ebo == 0) || !gpuAvailable()) {
        return;
    }
    ++contentVersion;
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
    // Zero names make a second deletion do nothing and turn refills away until the next upload.
    vao = vbo = ebo = 0;
}
