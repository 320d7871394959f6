// The cube-sphere: sizes, projection, triangle winding, and the neighbour
// steps that walk across face edges.
#include <array>
#include <cmath>
#include <map>
#include <set>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "sphere/Planet.h"

namespace {

// A bare sphere grid: vertices and indices only, no terrain.
struct SphereFixture {
    Planet planet;
    explicit SphereFixture(int32_t n) {
        planet.meshDetail = n;
        planet.buildVertices();
        planet.buildIndices();
    }
    const Vertex& at(int32_t id) const { return planet.vertices[static_cast<size_t>(id)]; }
    int32_t id(int32_t face, int32_t row, int32_t column) const {
        const int32_t n = planet.meshDetail;
        return n * (n * face + row) + column;
    }
};

float distance(const Vertex& a, const Vertex& b) {
    return glm::length(a.position - b.position);
}

constexpr float positionTolerance = 1e-5f;

} // namespace

TEST(SphereMesh, SizesFollowTheGridFormulas) {
    for (int32_t n : {2, 3, 9}) {
        SCOPED_TRACE(n);
        SphereFixture sphere(n);
        const size_t gridIndices = 36u * static_cast<size_t>((n - 1) * (n - 1));
        const size_t seamIndices = 144u * static_cast<size_t>(n) - 180u;
        EXPECT_EQ(sphere.planet.vertices.size(), 6u * static_cast<size_t>(n * n));
        EXPECT_EQ(sphere.planet.indices.size(), gridIndices + seamIndices);
        for (uint32_t index : sphere.planet.indices) {
            ASSERT_LT(index, sphere.planet.vertices.size());
        }
    }
    SphereFixture two(2);
    EXPECT_EQ(two.planet.vertices.size(), 24u);
    EXPECT_EQ(two.planet.indices.size(), 36u + 36u * 3u); // 36 grid indices, 36 seam triangles
}

TEST(SphereMesh, RebuildingReplacesTheArrays) {
    SphereFixture sphere(5);
    sphere.planet.meshDetail = 3;
    sphere.planet.buildVertices();
    EXPECT_EQ(sphere.planet.vertices.size(), 54u);
    EXPECT_TRUE(sphere.planet.indices.empty());
}

TEST(SphereMesh, TooSmallDetailBuildsNothing) {
    for (int32_t n : {1, 0, -3}) {
        SphereFixture sphere(n);
        EXPECT_TRUE(sphere.planet.vertices.empty());
        EXPECT_TRUE(sphere.planet.indices.empty());
    }
}

TEST(SphereMesh, VerticesLieOnTheUnitSphereAndKnowTheirGridPlace) {
    const int32_t n = 7;
    SphereFixture sphere(n);
    for (int32_t face = 0; face < 6; ++face) {
        for (int32_t row = 0; row < n; ++row) {
            for (int32_t column = 0; column < n; ++column) {
                const int32_t id = sphere.id(face, row, column);
                const Vertex& v = sphere.at(id);
                ASSERT_NEAR(glm::length(v.position), 1.0f, 1e-6f);
                ASSERT_EQ(v.id, id);
                ASSERT_EQ(v.face, face);
                ASSERT_EQ(v.row, row);
                ASSERT_EQ(v.column, column);
                ASSERT_EQ(v.normal, glm::vec3(0.0f));
                ASSERT_EQ(v.colour, glm::vec3(1.0f));
            }
        }
    }
    // Face 0 is the z = -1 face: its centre projects onto (0, 0, -1).
    EXPECT_NEAR(glm::length(sphere.at(sphere.id(0, 3, 3)).position - glm::vec3(0.0f, 0.0f, -1.0f)), 0.0f,
                1e-6f);
    // Face 4 is y = +1, face 1 is x = +1.
    EXPECT_NEAR(sphere.at(sphere.id(4, 3, 3)).position.y, 1.0f, 1e-6f);
    EXPECT_NEAR(sphere.at(sphere.id(1, 3, 3)).position.x, 1.0f, 1e-6f);
}

TEST(SphereMesh, EachCubeCornerAppearsOncePerFaceMeetingThere) {
    SphereFixture sphere(2);
    std::map<std::array<int, 3>, int> corners;
    for (const Vertex& v : sphere.planet.vertices) {
        const std::array<int, 3> key = {static_cast<int>(std::lround(v.position.x * std::sqrt(3.0f))),
                                        static_cast<int>(std::lround(v.position.y * std::sqrt(3.0f))),
                                        static_cast<int>(std::lround(v.position.z * std::sqrt(3.0f)))};
        ++corners[key];
    }
    EXPECT_EQ(corners.size(), 8u);
    for (const auto& [corner, count] : corners) {
        EXPECT_EQ(count, 3) << corner[0] << ", " << corner[1] << ", " << corner[2];
    }
}

// Grid triangles face outward, and once duplicates are merged by position the
// grid part alone is a closed, consistently wound surface: every directed edge
// has exactly one partner running the other way.
TEST(SphereMesh, GridTrianglesCloseTheSphereFacingOutward) {
    const int32_t n = 6;
    SphereFixture sphere(n);
    const size_t gridCount = 36u * static_cast<size_t>((n - 1) * (n - 1));
    const auto& vertices = sphere.planet.vertices;
    const auto& indices = sphere.planet.indices;

    std::map<std::array<long, 3>, int> weldIds;
    std::vector<int> weld(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const glm::vec3 p = vertices[i].position;
        const std::array<long, 3> key = {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f),
                                         std::lround(p.z * 1e4f)};
        weld[i] = weldIds.emplace(key, static_cast<int>(weldIds.size())).first->second;
    }
    EXPECT_EQ(weldIds.size(), static_cast<size_t>(6 * n * n - 12 * n + 8));

    std::map<std::pair<int, int>, int> directedEdges;
    for (size_t t = 0; t < gridCount; t += 3) {
        const glm::vec3 p0 = vertices[indices[t]].position;
        const glm::vec3 p1 = vertices[indices[t + 1]].position;
        const glm::vec3 p2 = vertices[indices[t + 2]].position;
        const glm::vec3 normal = glm::cross(p2 - p1, p0 - p1);
        ASSERT_GT(glm::dot(normal, p0 + p1 + p2), 0.0f) << "triangle " << t / 3 << " faces inward";
        for (int e = 0; e < 3; ++e) {
            ++directedEdges[{weld[indices[t + e]], weld[indices[t + (e + 1) % 3]]}];
        }
    }
    for (const auto& [edge, count] : directedEdges) {
        ASSERT_EQ(count, 1);
        ASSERT_EQ(directedEdges.count({edge.second, edge.first}), 1u) << "open edge";
    }
}

// Every seam triangle spans a face edge; between the side faces 0..3 each one
// joins duplicates, so at generation it adds no area there.
TEST(SphereMesh, SeamTrianglesJoinFaceBorders) {
    for (const int32_t n : {2, 5, 9}) {
        SphereFixture sphere(n);
        const size_t gridCount = 36u * static_cast<size_t>((n - 1) * (n - 1));
        const auto& indices = sphere.planet.indices;
        for (size_t t = gridCount; t < indices.size(); t += 3) {
            const Vertex& a = sphere.at(static_cast<int32_t>(indices[t]));
            const Vertex& b = sphere.at(static_cast<int32_t>(indices[t + 1]));
            const Vertex& c = sphere.at(static_cast<int32_t>(indices[t + 2]));
            const bool spansFaces = a.face != b.face || b.face != c.face;
            ASSERT_TRUE(spansFaces) << "n " << n << ": seam triangle " << (t - gridCount) / 3
                                    << " lies within one face";
            // At generation a seam only joins duplicates, on every edge of the
            // cube, including those of the top and bottom faces, which turn
            // their columns against the side faces.
            const float area = glm::length(glm::cross(c.position - b.position, a.position - b.position));
            EXPECT_LT(area, 1e-6f) << "n " << n << ": seam triangle " << (t - gridCount) / 3 << " on faces "
                                   << a.face << ", " << b.face << ", " << c.face;
        }
    }
}

TEST(SphereMesh, FirstGridCellIsUpRightSelfThenUpRightRightUp) {
    SphereFixture sphere(2);
    const std::vector<uint32_t> firstCell(sphere.planet.indices.begin(), sphere.planet.indices.begin() + 6);
    EXPECT_EQ(firstCell, (std::vector<uint32_t>{2, 1, 0, 3, 1, 2}));
}

// Face 0's seam strips at n = 3 (ids 9f + 3r + k), worked out by hand from
// the neighbour tables: bottom row into faces 3 and 5, right column into face
// 1, left column into face 3, top row into faces 3 and 4. Each quad's fourth
// corner is the duplicate across the face edge of the vertex's neighbour
// along it, so the corner strips at (0, 0) and (2, 0) fold onto duplicates.
TEST(SphereMesh, SeamPartStartsWithFaceZerosStrips) {
    const int32_t n = 3;
    SphereFixture sphere(n);
    const size_t gridCount = 36u * static_cast<size_t>((n - 1) * (n - 1));
    const std::vector<uint32_t> expected = {
        0,  29, 51, 29, 51, 51, // (0, 0): bottom edge
        1,  0,  52, 0,  51, 52, // (0, 1): bottom edge
        9,  2,  5,  5,  12, 9,  // (0, 2): right edge, corner with the bottom
        3,  32, 6,  6,  32, 35, // (1, 0): left edge
        12, 5,  8,  8,  15, 12, // (1, 2): right edge
        36, 35, 6,  36, 36, 35, // (2, 0): top edge
        37, 6,  7,  37, 36, 6,  // (2, 1): top edge
    };
    ASSERT_GE(sphere.planet.indices.size(), gridCount + expected.size());
    const std::vector<uint32_t> seams(sphere.planet.indices.begin() + static_cast<std::ptrdiff_t>(gridCount),
                                      sphere.planet.indices.begin() +
                                          static_cast<std::ptrdiff_t>(gridCount + expected.size()));
    EXPECT_EQ(seams, expected);
}

// Every step off a face, in all four directions from all six faces, lands on
// the duplicate of the vertex it started from; inside a face it moves one
// grid place.
TEST(SphereMesh, NeighbourStepsCrossFaceEdgesWithoutMoving) {
    const int32_t n = 6;
    SphereFixture sphere(n);
    const Planet& p = sphere.planet;
    struct Direction {
        const char* name;
        int32_t (Planet::*step)(int32_t) const;
        int32_t dRow;
        int32_t dColumn;
    };
    const Direction directions[] = {{"up", &Planet::upNeighbour, 1, 0},
                                    {"down", &Planet::downNeighbour, -1, 0},
                                    {"right", &Planet::rightNeighbour, 0, 1},
                                    {"left", &Planet::leftNeighbour, 0, -1}};
    for (const Direction& d : directions) {
        std::set<int32_t> facesReached;
        for (int32_t face = 0; face < 6; ++face) {
            int crossings = 0;
            for (int32_t row = 0; row < n; ++row) {
                for (int32_t column = 0; column < n; ++column) {
                    const int32_t from = sphere.id(face, row, column);
                    const int32_t to = (p.*d.step)(from);
                    ASSERT_GE(to, 0);
                    ASSERT_LT(static_cast<size_t>(to), p.vertices.size());
                    const int32_t row2 = row + d.dRow;
                    const int32_t column2 = column + d.dColumn;
                    if (row2 >= 0 && row2 < n && column2 >= 0 && column2 < n) {
                        ASSERT_EQ(to, sphere.id(face, row2, column2)) << d.name;
                    } else {
                        ++crossings;
                        ASSERT_NE(sphere.at(to).face, face) << d.name << " from face " << face;
                        ASSERT_LT(distance(sphere.at(from), sphere.at(to)), positionTolerance)
                            << d.name << " from face " << face << " row " << row << " column " << column;
                        facesReached.insert(sphere.at(to).face);
                    }
                }
            }
            EXPECT_EQ(crossings, n) << d.name << " from face " << face;
        }
        EXPECT_GE(facesReached.size(), 3u) << d.name;
    }
}

TEST(SphereMesh, StepsAndTheirReverseReturnHome) {
    const int32_t n = 5;
    SphereFixture sphere(n);
    const Planet& p = sphere.planet;
    for (const Vertex& v : p.vertices) {
        // Within a face, and across the edges whose grids run the same way
        // (face 0 into 4, face 5 into 0, around the ring of faces 0..3).
        if (v.row < n - 1 || v.face == 0 || v.face == 5) {
            ASSERT_EQ(p.downNeighbour(p.upNeighbour(v.id)), v.id) << "face " << v.face << " row " << v.row;
        }
        if (v.column < n - 1 || v.face < 4) {
            ASSERT_EQ(p.leftNeighbour(p.rightNeighbour(v.id)), v.id) << "face " << v.face;
        }
    }
    // The named crossings: face 0's top row to face 4's bottom row, face 3's
    // last column to face 0's first.
    for (int32_t k = 0; k < n; ++k) {
        EXPECT_EQ(p.upNeighbour(sphere.id(0, n - 1, k)), sphere.id(4, 0, k));
        EXPECT_EQ(p.rightNeighbour(sphere.id(3, k, n - 1)), sphere.id(0, k, 0));
    }
}
