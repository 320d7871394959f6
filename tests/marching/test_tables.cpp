// The marching-cubes tables prove themselves: every row cuts exactly the
// edges whose corners lie on different sides, its triangles close up inside
// the cube with consistent winding, and every triangle faces the empty side.
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include "marching/MarchingCubesTables.h"

using namespace marching;

namespace {

glm::vec3 cornerPosition(int32_t corner) {
    return glm::vec3(cornerOffsets[corner][0], cornerOffsets[corner][1], cornerOffsets[corner][2]);
}

glm::vec3 edgeMidpoint(int32_t edge) {
    return 0.5f * (cornerPosition(edgeCorners[edge][0]) + cornerPosition(edgeCorners[edge][1]));
}

bool cornerEmpty(int32_t cubeIndex, int32_t corner) {
    return (cubeIndex >> corner & 1) != 0;
}

std::vector<int32_t> rowEntries(int32_t cubeIndex) {
    std::vector<int32_t> entries;
    for (int32_t n = 0; n < 16 && triangleTable[cubeIndex][n] != -1; ++n) {
        entries.push_back(triangleTable[cubeIndex][n]);
    }
    return entries;
}

// True when the two edges lie in a common face of the cube, so the segment
// between their cut points runs on the cube's boundary, not through it.
bool edgesShareFace(int32_t e1, int32_t e2) {
    const int32_t corners[4] = {edgeCorners[e1][0], edgeCorners[e1][1], edgeCorners[e2][0],
                                edgeCorners[e2][1]};
    for (int32_t axis = 0; axis < 3; ++axis) {
        for (int32_t side = 0; side <= 1; ++side) {
            bool allOnFace = true;
            for (int32_t corner : corners) {
                allOnFace = allOnFace && cornerOffsets[corner][axis] == side;
            }
            if (allOnFace) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(MarchingCubesTables, cornersAndEdgesFollowTheAxes) {
    std::set<std::pair<int32_t, int32_t>> seen;
    for (int32_t edge = 0; edge < 12; ++edge) {
        const glm::vec3 step = cornerPosition(edgeCorners[edge][1]) - cornerPosition(edgeCorners[edge][0]);
        // one unit along exactly one axis, in its positive direction
        EXPECT_EQ(step.x + step.y + step.z, 1.0f) << "edge " << edge;
        EXPECT_EQ(glm::dot(step, step), 1.0f) << "edge " << edge;
        EXPECT_TRUE(seen.insert({edgeCorners[edge][0], edgeCorners[edge][1]}).second) << "edge " << edge;
    }
    std::set<int32_t> offsets;
    for (int32_t corner = 0; corner < 8; ++corner) {
        offsets.insert(cornerOffsets[corner][0] + 2 * cornerOffsets[corner][1] +
                       4 * cornerOffsets[corner][2]);
    }
    EXPECT_EQ(offsets.size(), 8u);
}

TEST(MarchingCubesTables, knownRowsAndTotal) {
    EXPECT_TRUE(rowEntries(0).empty());
    EXPECT_TRUE(rowEntries(255).empty());
    EXPECT_EQ(rowEntries(1), (std::vector<int32_t>{0, 8, 3}));
    EXPECT_EQ(rowEntries(2), (std::vector<int32_t>{0, 1, 9}));
    EXPECT_EQ(rowEntries(3), (std::vector<int32_t>{1, 8, 3, 9, 8, 1}));
    EXPECT_EQ(rowEntries(4), (std::vector<int32_t>{1, 2, 10}));
    EXPECT_EQ(rowEntries(254), (std::vector<int32_t>{0, 3, 8}));

    size_t triangles = 0;
    for (int32_t cubeIndex = 0; cubeIndex < 256; ++cubeIndex) {
        const std::vector<int32_t> entries = rowEntries(cubeIndex);
        ASSERT_EQ(entries.size() % 3, 0u) << "row " << cubeIndex;
        ASSERT_LE(entries.size(), 15u) << "row " << cubeIndex;
        for (size_t n = entries.size(); n < 16; ++n) {
            EXPECT_EQ(triangleTable[cubeIndex][n], -1) << "row " << cubeIndex << " is not padded with -1";
        }
        triangles += entries.size() / 3;
    }
    EXPECT_EQ(triangles, 820u);
}

TEST(MarchingCubesTables, everyRowCutsExactlyTheEdgesThatChangeSide) {
    for (int32_t cubeIndex = 0; cubeIndex < 256; ++cubeIndex) {
        std::set<int32_t> expected;
        for (int32_t edge = 0; edge < 12; ++edge) {
            if (cornerEmpty(cubeIndex, edgeCorners[edge][0]) !=
                cornerEmpty(cubeIndex, edgeCorners[edge][1])) {
                expected.insert(edge);
            }
        }
        const std::vector<int32_t> entries = rowEntries(cubeIndex);
        EXPECT_EQ(std::set<int32_t>(entries.begin(), entries.end()), expected) << "row " << cubeIndex;
    }
}

// Inside the cube the triangles of a row form a surface whose only border is
// on the cube faces: a segment through the interior is shared by exactly two
// triangles, traversed once in each direction (consistent winding), and a
// segment on a face belongs to one triangle only.
TEST(MarchingCubesTables, everyRowIsAConsistentlyWoundPatch) {
    for (int32_t cubeIndex = 0; cubeIndex < 256; ++cubeIndex) {
        const std::vector<int32_t> entries = rowEntries(cubeIndex);
        std::map<std::pair<int32_t, int32_t>, int32_t> directed;
        for (size_t t = 0; t < entries.size(); t += 3) {
            for (size_t k = 0; k < 3; ++k) {
                ++directed[{entries[t + k], entries[t + (k + 1) % 3]}];
            }
        }
        for (const auto& [segment, count] : directed) {
            const auto reverse = directed.find({segment.second, segment.first});
            const int32_t reverseCount = reverse == directed.end() ? 0 : reverse->second;
            EXPECT_EQ(count, 1) << "row " << cubeIndex << " repeats segment " << segment.first << "-"
                                << segment.second;
            if (edgesShareFace(segment.first, segment.second)) {
                EXPECT_EQ(reverseCount, 0) << "row " << cubeIndex << " doubles face segment " << segment.first
                                           << "-" << segment.second;
            } else {
                EXPECT_EQ(reverseCount, 1) << "row " << cubeIndex << " leaves interior segment "
                                           << segment.first << "-" << segment.second << " open";
            }
        }
    }
}

// Each triangle, cut at the edge midpoints, must face the empty side: its
// counter-clockwise normal summed against the solid-to-empty direction of the
// three edges it cuts is positive.
TEST(MarchingCubesTables, everyTriangleFacesTheEmptySide) {
    for (int32_t cubeIndex = 0; cubeIndex < 256; ++cubeIndex) {
        const std::vector<int32_t> entries = rowEntries(cubeIndex);
        for (size_t t = 0; t < entries.size(); t += 3) {
            const glm::vec3 p0 = edgeMidpoint(entries[t]);
            const glm::vec3 p1 = edgeMidpoint(entries[t + 1]);
            const glm::vec3 p2 = edgeMidpoint(entries[t + 2]);
            const glm::vec3 normal = glm::cross(p1 - p0, p2 - p0);
            float facing = 0.0f;
            for (size_t k = 0; k < 3; ++k) {
                const int32_t a = edgeCorners[entries[t + k]][0];
                const int32_t b = edgeCorners[entries[t + k]][1];
                const glm::vec3 towardEmpty = cornerEmpty(cubeIndex, a)
                                                  ? cornerPosition(a) - cornerPosition(b)
                                                  : cornerPosition(b) - cornerPosition(a);
                facing += glm::dot(normal, towardEmpty);
            }
            EXPECT_GT(facing, 0.0f) << "row " << cubeIndex << " triangle " << t / 3;
        }
    }
}
