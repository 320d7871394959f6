/*
 * Checks the model matrix a mesh builds from its position, rotation and scale, and what upload
 * records while no buffer objects exist. The matrix tests set fields, call updateModelMatrix, then
 * push points through the result, since the matrix is refreshed only by that call.
 */
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "mesh/Vertex.h"
#include "render/Mesh.h"

namespace {

glm::vec3 transformPoint(const glm::mat4& m, const glm::vec3& p) {
    // With w at 1 the translation column applies; 0 would drop it.
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

// The tolerance absorbs float rounding, as the cosine of 90 degrees does not come out as exactly
// 0.
void expectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace

TEST(MeshModelMatrix, ScalesThenTurnsThenTranslates) {
    Mesh mesh;
    mesh.position = glm::vec3(3.0f, -1.0f, 2.0f);
    mesh.rotation = glm::vec3(90.0f, 0.0f, 0.0f);
    mesh.scale = glm::vec3(2.0f, 1.0f, 1.0f);
    mesh.updateModelMatrix();
    // Scale doubles (1,0,0) to (2,0,0), the turn about x leaves it there, and the unturned
    // position is added last.
    expectNear(transformPoint(mesh.modelMatrix, {1, 0, 0}), glm::vec3(2, 0, 0) + mesh.position);
    expectNear(transformPoint(mesh.modelMatrix, {0, 1, 0}), glm::vec3(0, 0, 1) + mesh.position);
}

TEST(MeshModelMatrix, AppliesZThenYThenXRotation) {
    // With z applied first, (1,0,0) turns to (0,1,0) about z, stays there
    // about y, then turns to (0,0,1) about x. Any other order lands elsewhere.
    Mesh mesh;
    mesh.rotation = glm::vec3(90.0f, 90.0f, 90.0f);
    mesh.updateModelMatrix();
    expectNear(transformPoint(mesh.modelMatrix, {1, 0, 0}), glm::vec3(0, 0, 1));
}

TEST(MeshModelMatrix, DefaultsAreTheIdentityAndNothingIsUploaded) {
    Mesh mesh;
    mesh.updateModelMatrix();
    EXPECT_EQ(mesh.modelMatrix, glm::mat4(1.0f));
    EXPECT_EQ(mesh.vao, 0u);
    EXPECT_EQ(mesh.vbo, 0u);
    EXPECT_EQ(mesh.ebo, 0u);
}

TEST(MeshWithoutContext, UploadKeepsCountsAndCreatesNoObjects) {
    Mesh mesh;
    Vertex v{};
    const uint32_t index = 0;
    mesh.upload(&v, 1, &index, 1);
    EXPECT_EQ(mesh.vertexCount, 1u);
    EXPECT_EQ(mesh.indexCount, 1u);
    EXPECT_EQ(mesh.vao, 0u);
    // Both calls run with the handles still 0 and must return normally.
    mesh.refillVertexBuffer(&v);
    mesh.deleteBuffers();
}

TEST(MeshReach, boundsTheUploadedVertices) {
    std::vector<Vertex> vertices(3);
    vertices[0].position = glm::vec3(0.5f, 0.0f, 0.0f);
    vertices[1].position = glm::vec3(1.0f, -2.0f, 2.0f); // length 3
    vertices[2].position = glm::vec3(0.0f, 0.1f, 0.0f);
    const uint32_t indices[] = {0, 1, 2};
    Mesh mesh;
    mesh.upload(vertices.data(), 3, indices, 3);
    // The reach may round up slightly but must not fall below the true length, or it would exclude
    // a vertex.
    EXPECT_GE(mesh.reach, 3.0f);
    EXPECT_LT(mesh.reach, 3.0001f);
    // a NaN position bounds nothing: the reach is infinite
    vertices[2].position.y = NAN;
    mesh.upload(vertices.data(), 3, indices, 3);
    EXPECT_EQ(mesh.reach, INFINITY);
}
