// Polygonisation and welding on hand-made grids with known answers: a ball,
// a single empty sample, uniform grids, two cubes sharing an edge.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "MarchingTestSupport.h"
#include "ReferencePolygonise.h"
#include "marching/MarchingCubesTables.h"
#include "marching/VertexWelder.h"

namespace {

// Mesh-space coordinate of grid coordinate g on a grid of n cubes.
float meshCoordinate(float g, int32_t n) {
    const float half = static_cast<float>(n) * 0.5f;
    return (g - half) / half * 1.15f;
}

// Solid inside radius cells around the grid centre, empty outside.
std::unique_ptr<MarchingCubes> ballGenerator(int32_t n, float radius) {
    const float centre = static_cast<float>(n) * 0.5f;
    return generatorWithGrid(n, [=](int32_t i, int32_t j, int32_t k) {
        const glm::vec3 p(static_cast<float>(i) - centre, static_cast<float>(j) - centre,
                          static_cast<float>(k) - centre);
        return glm::length(p) - radius;
    });
}

void expectMatchesReference(const MarchingCubes& generator, const char* what) {
    const ReferenceMesh reference = referenceMesh(generator);
    ASSERT_EQ(generator.vertices.size(), reference.positions.size()) << what;
    EXPECT_EQ(generator.indices, reference.indices) << what;
    for (size_t v = 0; v < reference.positions.size(); ++v) {
        ASSERT_EQ(std::memcmp(&generator.vertices[v].position, &reference.positions[v], sizeof(glm::vec3)), 0)
            << what << ": vertex " << v;
    }
}

} // namespace

TEST(Polygonise, matchesTheWrittenAlgorithm) {
    auto generator = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    generator->gridDetail = 24;
    generator->enableCaves = true;
    generator->caveMaskCount = 1;
    ASSERT_TRUE(generator->densityGrid.resize(25));
    generator->fillDensityGrid();
    captureStdout([&] { generator->generate(); });
    ASSERT_GT(generator->vertices.size(), 0u);
    expectMatchesReference(*generator, "noise grid");

    // whole-number densities: exact zeros at corners (cut points on grid
    // points, welded across many edges, triangles with repeated indices)
    for (size_t n = 0; n < static_cast<size_t>(25 * 25 * 25); ++n) {
        generator->densityGrid.values[n] = std::round(generator->densityGrid.values[n] * 0.2f);
    }
    captureStdout([&] { generator->generate(); });
    expectMatchesReference(*generator, "rounded grid");
    int32_t collapsed = 0;
    for (size_t t = 0; t < generator->indices.size(); t += 3) {
        const uint32_t* tri = &generator->indices[t];
        collapsed += tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2];
    }
    EXPECT_GT(collapsed, 0) << "the fixture should weld cut points that sit on grid points";

    // polygoniseCube called on every cube by hand, over arrays cleared by
    // hand, with the edge cache still holding the last generate's entries
    generator->vertices.clear();
    generator->indices.clear();
    generator->vertexLookup.clear();
    for (int32_t x = 0; x < 24; ++x) {
        for (int32_t y = 0; y < 24; ++y) {
            for (int32_t z = 0; z < 24; ++z) {
                generator->polygoniseCube(static_cast<float>(x), static_cast<float>(y),
                                          static_cast<float>(z));
            }
        }
    }
    expectMatchesReference(*generator, "cube by cube");
}

TEST(Polygonise, ballIsClosedAndFacesOutward) {
    auto generator = ballGenerator(16, 5.3f);
    captureStdout([&] { generator->generate(); });
    const auto& vertices = generator->vertices;
    const auto& indices = generator->indices;
    ASSERT_GT(indices.size(), 0u);
    ASSERT_EQ(indices.size() % 3, 0u);

    // every directed edge appears once and its reverse once: closed and consistently wound
    std::map<std::pair<uint32_t, uint32_t>, int32_t> directed;
    for (size_t t = 0; t < indices.size(); t += 3) {
        for (size_t k = 0; k < 3; ++k) {
            ++directed[{indices[t + k], indices[t + (k + 1) % 3]}];
        }
    }
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
        EXPECT_EQ(directed.count({edge.second, edge.first}), 1u)
            << edge.first << "-" << edge.second << " is open";
    }
    // a sphere: V - E + F = 2
    const int64_t edges = static_cast<int64_t>(directed.size()) / 2;
    EXPECT_EQ(static_cast<int64_t>(vertices.size()) - edges + static_cast<int64_t>(indices.size() / 3), 2);

    for (size_t t = 0; t < indices.size(); t += 3) {
        const glm::vec3 p0 = vertices[indices[t]].position;
        const glm::vec3 p1 = vertices[indices[t + 1]].position;
        const glm::vec3 p2 = vertices[indices[t + 2]].position;
        EXPECT_GT(glm::dot(glm::cross(p1 - p0, p2 - p0), p0 + p1 + p2), 0.0f) << "triangle " << t / 3;
    }
    for (const Vertex& v : vertices) {
        EXPECT_GT(glm::dot(v.normal, glm::normalize(v.position)), 0.9f);
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-5f);
        EXPECT_EQ(v.colour, glm::vec3(0.5f));
        EXPECT_EQ(v.texCoord, glm::vec2(0.0f));
        EXPECT_EQ(v.id, 0);
        EXPECT_EQ(v.face, 0);
    }
    // the ball's radius, 5.3 of 8 half-cells, in mesh units
    for (const Vertex& v : vertices) {
        EXPECT_NEAR(glm::length(v.position), 5.3f / 8.0f * 1.15f, 0.05f);
    }
}

TEST(Polygonise, singleEmptySampleAtTheOriginGivesOneTriangle) {
    auto generator = generatorWithGrid(
        3, [](int32_t i, int32_t j, int32_t k) { return i == 0 && j == 0 && k == 0 ? 1.0f : -1.0f; });
    const std::string out = captureStdout([&] { generator->generate(); });
    EXPECT_EQ(out, "Vertex Count: 3\n");
    ASSERT_EQ(generator->vertices.size(), 3u);
    EXPECT_EQ(generator->indices, (std::vector<uint32_t>{0, 1, 2}));
    // edges 0, 8 and 3 of the first cube, cut halfway
    const float lo = meshCoordinate(0.0f, 3);
    const float mid = meshCoordinate(0.5f, 3);
    EXPECT_EQ(generator->vertices[0].position, glm::vec3(mid, lo, lo));
    EXPECT_EQ(generator->vertices[1].position, glm::vec3(lo, lo, mid));
    EXPECT_EQ(generator->vertices[2].position, glm::vec3(lo, mid, lo));
    // it faces the empty corner
    EXPECT_GT(glm::dot(generator->vertices[0].normal, glm::vec3(-1.0f)), 0.0f);
}

TEST(Polygonise, uniformGridsEmitNothing) {
    for (float value : {1.0f, -1.0f, 0.0f}) {
        auto generator = generatorWithGrid(4, [=](int32_t, int32_t, int32_t) { return value; });
        const std::string out = captureStdout([&] { generator->generate(); });
        EXPECT_EQ(out,
                  "Vertex Count: 0\nThe mesh is empty: with these parameters no surface crosses the grid.\n")
            << "value " << value;
        EXPECT_TRUE(generator->vertices.empty());
        EXPECT_TRUE(generator->indices.empty());
        EXPECT_TRUE(generator->vertexLookup.empty());
    }
}

TEST(Polygonise, cubesSharingAnEdgeShareItsVertex) {
    // grid point (1, 0, 0) is corner 1 of cube (0, 0, 0) and corner 0 of cube (1, 0, 0)
    auto generator = generatorWithGrid(
        2, [](int32_t i, int32_t j, int32_t k) { return i == 1 && j == 0 && k == 0 ? 1.0f : -1.0f; });
    captureStdout([&] { generator->generate(); });
    ASSERT_EQ(generator->indices.size(), 6u);
    ASSERT_EQ(generator->vertices.size(), 4u);
    const std::set<uint32_t> first(generator->indices.begin(), generator->indices.begin() + 3);
    const std::set<uint32_t> second(generator->indices.begin() + 3, generator->indices.end());
    std::set<uint32_t> shared;
    for (uint32_t index : first) {
        if (second.count(index) != 0) {
            shared.insert(index);
        }
    }
    ASSERT_EQ(shared.size(), 2u);
    for (uint32_t index : shared) {
        // the two shared points lie on the grid line x = 1 (mesh x = 0)
        EXPECT_EQ(generator->vertices[index].position.x, 0.0f);
    }
    EXPECT_EQ(generator->vertexLookup.size(), generator->vertices.size());
}

TEST(Polygonise, generatingTwiceGivesTheSameArraysAndReportsTheCount) {
    auto generator = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    generator->gridDetail = 24;
    ASSERT_TRUE(generator->densityGrid.resize(25));
    generator->fillDensityGrid();

    const std::string firstOut = captureStdout([&] { generator->generate(); });
    const std::vector<Vertex> firstVertices = generator->vertices;
    const std::vector<uint32_t> firstIndices = generator->indices;
    ASSERT_GT(firstVertices.size(), 0u);
    EXPECT_EQ(firstOut, "Vertex Count: " + std::to_string(firstVertices.size()) + "\n");

    const std::string secondOut = captureStdout([&] { generator->generate(); });
    EXPECT_EQ(secondOut, firstOut);
    EXPECT_TRUE(sameBytes(generator->vertices, firstVertices));
    EXPECT_TRUE(sameBytes(generator->indices, firstIndices));
    EXPECT_EQ(generator->vertexLookup.size(), firstVertices.size());
    for (uint32_t index = 0; index < firstVertices.size(); ++index) {
        EXPECT_EQ(generator->vertexLookup.at(MarchingCubes::positionKey(firstVertices[index].position)),
                  index);
    }
}

TEST(Welding, keysDecideWhatWelds) {
    MarchingCubes generator(MarchingCubes::InitialBuild::Deferred);
    generator.addWeldedVertex(glm::vec3(0.5f, -1.0f, 0.25f));
    generator.addWeldedVertex(glm::vec3(0.5f, -1.0f, 0.25f));
    // equal to six decimals: the same vertex, though the bits differ
    generator.addWeldedVertex(glm::vec3(0.5000001f, -1.0f, 0.25f));
    // zero printed with a minus sign is another key
    generator.addWeldedVertex(glm::vec3(0.0f, 0.0f, 0.0f));
    generator.addWeldedVertex(glm::vec3(-0.0f, 0.0f, 0.0f));
    generator.addWeldedVertex(glm::vec3(-0.0000001f, 0.0f, 0.0f));
    EXPECT_EQ(generator.indices, (std::vector<uint32_t>{0, 0, 0, 1, 2, 2}));
    ASSERT_EQ(generator.vertices.size(), 3u);
    EXPECT_EQ(generator.vertices[0].position, glm::vec3(0.5f, -1.0f, 0.25f));
    EXPECT_EQ(generator.vertexLookup.size(), 3u);
    EXPECT_EQ(generator.vertexLookup.at("0.500000-1.0000000.250000"), 0u);
    EXPECT_EQ(generator.vertexLookup.at("-0.0000000.0000000.000000"), 2u);
}

// The integer keys of the fast build's welder against the text keys, on the
// values where they could part: halves of a millionth in both rounding
// directions (1/128 prints as 0.007812, 3/128 as 0.023438), signed zeros,
// numbers just inside and beyond the integer keys' range, infinities, NaN.
TEST(Welding, integerKeysWeldExactlyAsTheTextKeys) {
    const float up = INFINITY;
    const float awkward[] = {0.0078125f,
                             std::nextafter(0.0078125f, up),
                             std::nextafter(0.0078125f, 0.0f),
                             0.0234375f,
                             std::nextafter(0.0234375f, up),
                             std::nextafter(0.0234375f, 0.0f),
                             -0.0078125f,
                             0.0f,
                             -0.0f,
                             -0.0000001f,
                             0.5000001f,
                             0.5f,
                             8.7e12f,
                             8.8e12f,
                             1e20f,
                             INFINITY,
                             -INFINITY,
                             NAN,
                             1.0f / 3.0f,
                             -2.0f / 3.0f,
                             0x1p43f - 1e6f,
                             0x1p43f};
    constexpr int32_t count = sizeof(awkward) / sizeof(awkward[0]);
    MarchingCubes text(MarchingCubes::InitialBuild::Deferred);
    std::vector<glm::vec3> positions;
    VertexWelder welder(positions);
    std::vector<uint32_t> welded;
    // every coordinate once on each axis, and again, so that equal keys meet
    for (int32_t round = 0; round < 2; ++round) {
        for (int32_t a = 0; a < count; ++a) {
            for (int32_t b = 0; b < count; b += 4) {
                const glm::vec3 point(awkward[a], awkward[b], awkward[(a + b) % count]);
                text.addWeldedVertex(point);
                welded.push_back(welder.weld(point));
            }
        }
    }
    EXPECT_EQ(welded, text.indices);
    ASSERT_EQ(positions.size(), text.vertices.size());
    for (size_t v = 0; v < positions.size(); ++v) {
        EXPECT_EQ(std::memcmp(&positions[v], &text.vertices[v].position, sizeof(glm::vec3)), 0) << v;
    }
}
