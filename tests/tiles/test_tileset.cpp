// A small planet's tileset, plain and compressed, read back from its files:
// the leaves are the mesh, levels meet on the leaves' own borders, geometric
// error is measured and falls towards the leaves, every box holds its content
// and its children, compressed tiles decode to the plain ones, and every
// plain tile passes the Khronos glTF validator.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "exchange/SurfaceColour.h"
#include "marching/MarchingCubes.h"
#include "support/ScratchFolder.h"
#include "support/SurfaceDistance.h"
#include "tiles/BrickCut.h"
#include "tiles/TileFiles.h"
#include "tiles/TileSimplify.h"
#include "tiles/TilesetBuilder.h"

namespace {

namespace fs = std::filesystem;
using tilefiles::DecodedTile;
using tilefiles::Json;

using PositionBits = std::array<uint32_t, 3>;
using Triangle = std::array<PositionBits, 3>;

// Builds one small planet mesh, cuts it into bricks and writes them as a plain and a compressed
// tileset, then checks both by decoding the tiles from disk. The fixture is built once and shared,
// so its tests must not change the planet, the builders or the tile files. Each tile numbers its
// own vertices, so triangles from different tiles are matched by the exact bits of their corner
// positions. Those bits are ordered as integers, which serves sorting and sets but says nothing
// about place. The last test uses its own builders to check what is refused.
PositionBits bitsOf(const glm::vec3& p) {
    PositionBits bits;
    std::memcpy(bits.data(), &p, sizeof bits);
    return bits;
}

// A triangle by its corners' bits, turned so its smallest corner is first (winding kept).
Triangle triangleOf(const std::vector<glm::vec3>& positions, const uint32_t* corner) {
    Triangle t = {bitsOf(positions[corner[0]]), bitsOf(positions[corner[1]]), bitsOf(positions[corner[2]])};
    // Turning, unlike sorting, keeps the winding apart: (C, A, B) becomes (A, B, C), but (C, B, A)
    // becomes (A, C, B).
    const size_t first = static_cast<size_t>(std::min_element(t.begin(), t.end()) - t.begin());
    std::rotate(t.begin(), t.begin() + static_cast<long>(first), t.end());
    return t;
}

// The directed edges used once, by undirected count, of triangles with three distinct corners.
std::set<std::pair<PositionBits, PositionBits>> borderEdges(const std::vector<Triangle>& triangles) {
    std::map<std::pair<PositionBits, PositionBits>, int> uses;
    std::set<std::pair<PositionBits, PositionBits>> directed;
    for (const Triangle& t : triangles) {
        // A collapsed triangle (A, A, B) would add two uses to edge A-B, and a border edge there
        // would no longer count as used once.
        if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const PositionBits &a = t[c], &b = t[(c + 1) % 3];
            // Uses are counted per unordered pair, so an edge shared by two triangles reaches 2
            // whichever way each runs along it. The directed set keeps the direction, so comparing
            // two borders also catches a flipped winding.
            ++uses[std::minmax(a, b)];
            directed.insert({a, b});
        }
    }
    std::set<std::pair<PositionBits, PositionBits>> border;
    for (const auto& edge : directed) {
        if (uses[std::minmax(edge.first, edge.second)] == 1) {
            border.insert(edge);
        }
    }
    return border;
}

std::vector<Triangle> trianglesOf(const DecodedTile& tile) {
    std::vector<Triangle> triangles;
    for (size_t t = 0; t + 2 < tile.indices.size(); t += 3) {
        triangles.push_back(triangleOf(tile.positions, &tile.indices[t]));
    }
    return triangles;
}

// The tileset's frame is z up: glTF (x, y, z) is (x, -z, y) there.
glm::dvec3 tilesetFrame(const glm::vec3& p) {
    // This is a quarter turn about x, so lengths and handedness are kept: glTF's up (0, 1, 0)
    // becomes (0, 0, 1).
    return {p.x, -p.z, p.y};
}

// A box is twelve numbers: the centre, then three half-axis vectors. Indices 3, 7 and 11 are the
// diagonal of those vectors, so the test holds for boxes aligned with the axes. A point exactly on
// a face counts as inside.
bool boxHolds(const Json& box, const glm::dvec3& p, double slack) {
    for (int axis = 0; axis < 3; ++axis) {
        const double centre = box[axis].get<double>();
        const double half = box[3 + 4 * axis].get<double>();
        if (std::abs(p[axis] - centre) > half + slack) {
            return false;
        }
    }
    return true;
}

// Compares the two boxes as intervals on each axis; the inner one may stick out by slack at either
// end. Like boxHolds(), it reads only the diagonal half sizes, so both boxes must be axis-aligned.
bool boxInside(const Json& inner, const Json& outer, double slack) {
    for (int axis = 0; axis < 3; ++axis) {
        const double ic = inner[axis], ih = inner[3 + 4 * axis], oc = outer[axis], oh = outer[3 + 4 * axis];
        if (ic - ih < oc - oh - slack || ic + ih > oc + oh + slack) {
            return false;
        }
    }
    return true;
}

// Holds the state the tests share. The builders stay alive after finish() because the tests still
// ask them for tiles() and contentPath(), and the lattice for its levels and quantisation step.
class SmallTileset : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        planet = new MarchingCubes(MarchingCubes::InitialBuild::Deferred);
        // The detail is set before buildMesh() and copied to the lattice afterwards, so mesh and
        // lattice describe the same grid.
        planet->gridDetail = 48;
        ASSERT_TRUE(planet->buildMesh());
        lattice.gridDetail = planet->gridDetail;
        // Along each axis 48 cells make four bricks of 10 and one of 8.
        lattice.brickCells = 10; // does not divide the grid: the last bricks are partial
        scratch = new testsupport::ScratchFolder();
        for (bool plain : {true, false}) {
            // Each builder goes through begin(), one addLeaf() per brick and finish(), stopping at
            // the first failure with its message.
            TilesetBuilder& builder = plain ? plainBuilder : compressedBuilder;
            std::string error;
            ASSERT_TRUE(builder.begin(folder(plain).string(), lattice, TilesetOptions{plain}, error))
                << error;
            // Cutting the same mesh anew for each builder gives both the same input, and the
            // colours below are written into that pass's own bricks, not into the planet.
            for (LeafBrick& brick : cutIntoBricks(planet->vertices, planet->indices, lattice)) {
                for (Vertex& v : brick.vertices) {
                    v.colour = surfaceColour(*planet, v.position, v.normal);
                }
                ASSERT_TRUE(builder.addLeaf(brick, error)) << error;
            }
            ASSERT_TRUE(builder.finish(error)) << error;
        }
    }
    static void TearDownTestSuite() {
        // Deleting the folder object also removes both tilesets from disk.
        delete scratch;
        delete planet;
    }
    static fs::path folder(bool plain) { return scratch->path / (plain ? "plain" : "compressed"); }
    // Decodes from disk on every call, so a caller that needs several arrays of one tile should
    // keep the result. The caller must check ok, as a failed read is not reported here.
    static DecodedTile tile(bool plain, const TileKey& key) {
        const TilesetBuilder& builder = plain ? plainBuilder : compressedBuilder;
        return tilefiles::decodeTile(folder(plain) / builder.contentPath(key));
    }

    static MarchingCubes* planet;
    static TileLattice lattice;
    static testsupport::ScratchFolder* scratch;
    static TilesetBuilder plainBuilder, compressedBuilder;
};

MarchingCubes* SmallTileset::planet = nullptr;
TileLattice SmallTileset::lattice;
testsupport::ScratchFolder* SmallTileset::scratch = nullptr;
TilesetBuilder SmallTileset::plainBuilder;
TilesetBuilder SmallTileset::compressedBuilder;

TEST_F(SmallTileset, LeavesTogetherAreTheSingleMachineMesh) {
    std::vector<glm::vec3> positions;
    for (const Vertex& v : planet->vertices) {
        positions.push_back(v.position);
    }
    std::vector<Triangle> expected;
    for (size_t t = 0; t + 2 < planet->indices.size(); t += 3) {
        expected.push_back(triangleOf(positions, &planet->indices[t]));
    }
    std::vector<Triangle> leaves;
    size_t leafTiles = 0;
    // Bit-exact matching means a plain leaf must store the mesh's floats unrounded.
    for (const auto& [packed, record] : plainBuilder.tiles()) {
        if (record.key.level == lattice.leafLevel()) {
            const DecodedTile decoded = tile(true, record.key);
            ASSERT_TRUE(decoded.ok);
            const std::vector<Triangle> own = trianglesOf(decoded);
            leaves.insert(leaves.end(), own.begin(), own.end());
            ++leafTiles;
        }
    }
    // A parent has at most 8 children, so more than 8 leaves means the tree needs at least two
    // levels above them.
    EXPECT_GT(leafTiles, 8u);
    // Tiles come in another order than the mesh's triangles, so both lists are sorted. Comparing
    // lists instead of sets also catches a triangle that was lost or written twice.
    std::sort(expected.begin(), expected.end());
    std::sort(leaves.begin(), leaves.end());
    EXPECT_EQ(leaves.size(), expected.size());
    EXPECT_TRUE(leaves == expected) << "the leaves' triangles differ from the mesh's";
}

// Levels meet without a crack when a parent's outer border is its children's,
// edge for edge: any mix of levels then shares every border edge.
TEST_F(SmallTileset, ParentsKeepTheirChildrensOuterBorder) {
    size_t parents = 0;
    for (const auto& [packed, record] : plainBuilder.tiles()) {
        if (record.key.level == lattice.leafLevel()) {
            continue;
        }
        std::vector<Triangle> children;
        for (int32_t slot = 0; slot < 8; ++slot) {
            // Bits 0, 1 and 2 of slot pick the upper half in x, y and z: slot 5 is binary 101,
            // giving child (2x + 1, 2y, 2z + 1).
            const TileKey child{record.key.level + 1, 2 * record.key.x + (slot & 1),
                                2 * record.key.y + (slot >> 1 & 1), 2 * record.key.z + (slot >> 2 & 1)};
            // An octant without triangles has no tile, so a missing child is normal and not a
            // failure.
            if (plainBuilder.tiles().count(child.packed()) > 0) {
                const std::vector<Triangle> own = trianglesOf(tile(true, child));
                children.insert(children.end(), own.begin(), own.end());
            }
        }
        const DecodedTile parent = tile(true, record.key);
        EXPECT_LT(parent.indices.size() / 3, children.size()) << plainBuilder.contentPath(record.key);
        // The children's triangles are pooled first, so edges between siblings are used twice and
        // drop out, leaving the outer border. As edges are matched by bits, a border vertex of the
        // parent may not move at all.
        EXPECT_EQ(borderEdges(trianglesOf(parent)), borderEdges(children))
            << plainBuilder.contentPath(record.key);
        ++parents;
    }
    EXPECT_GT(parents, 8u);
}

// Each parent's own error is the largest distance of its children's vertices
// from its surface, found here by an independent closest-point search.
TEST_F(SmallTileset, GeometricErrorIsTheMeasuredDeviationPlusTheChildrens) {
    for (const auto& [packed, record] : plainBuilder.tiles()) {
        if (record.key.level == lattice.leafLevel()) {
            // Leaves are the mesh itself, so their error must be exactly zero.
            EXPECT_EQ(record.geometricError, 0.0);
            continue;
        }
        const DecodedTile parent = tile(true, record.key);
        // The reach is four times the recorded deviation, so a true distance somewhat larger than
        // recorded is still found exactly, and one beyond it comes back as at least the reach;
        // either fails the comparison below. The search keeps only spans, so parent has to outlive
        // surface.
        const surfacedistance::SurfaceDistance surface(parent.positions, parent.indices,
                                                       4.0f * record.ownDeviation);
        double childError = 0.0;
        float deviation = 0.0f;
        for (int32_t slot = 0; slot < 8; ++slot) {
            const TileKey child{record.key.level + 1, 2 * record.key.x + (slot & 1),
                                2 * record.key.y + (slot >> 1 & 1), 2 * record.key.z + (slot >> 2 & 1)};
            const auto found = plainBuilder.tiles().find(child.packed());
            if (found == plainBuilder.tiles().end()) {
                continue;
            }
            // Errors add up along the tree: with a largest child error of 0.5 and an own deviation
            // of 0.2, the parent must record 0.7.
            childError = std::max(childError, found->second.geometricError);
            for (const glm::vec3& p : tile(true, child).positions) {
                deviation = std::max(deviation, surface.distance(p));
            }
        }
        // The tolerance below is relative, so a deviation of zero would leave it no room at all.
        EXPECT_GT(deviation, 0.0f) << plainBuilder.contentPath(record.key);
        EXPECT_NEAR(record.geometricError - childError, deviation, 1e-4 * deviation)
            << plainBuilder.contentPath(record.key);
    }
}

TEST_F(SmallTileset, ErrorFallsAndBoxesHoldContentAndChildren) {
    for (bool plain : {true, false}) {
        const Json tileset = tilefiles::readJson(folder(plain) / "tileset.json");
        ASSERT_FALSE(tileset.is_discarded());
        EXPECT_EQ(tileset["asset"]["version"], "1.1");
        // The tileset's own error applies before the root is drawn, so it may not be smaller than
        // the root's.
        EXPECT_GE(tileset["geometricError"].get<double>(), tileset["root"]["geometricError"].get<double>());
        // boxes are padded by a quantisation step, more than a quantised position moves
        const double slack = 0.0;
        size_t tiles = 0;
        // A lambda cannot name itself, so it receives itself as self to recurse. A failed ASSERT
        // leaves only the current call: that node's children are skipped, but its siblings are
        // still checked.
        const auto check = [&](const auto& self, const Json& node, const Json* parent) -> void {
            ++tiles;
            EXPECT_EQ(node["refine"], "REPLACE");
            const Json& box = node["boundingVolume"]["box"];
            ASSERT_EQ(box.size(), 12u);
            if (parent != nullptr) {
                EXPECT_LE(node["geometricError"].get<double>(), (*parent)["geometricError"].get<double>());
                // The small slack absorbs rounding in the centres and half sizes; a child box that
                // shares a face with its parent's still counts as inside.
                EXPECT_TRUE(boxInside(box, (*parent)["boundingVolume"]["box"], 1e-6));
            }
            const std::string uri = node["content"]["uri"];
            const DecodedTile content = tilefiles::decodeTile(folder(plain) / uri);
            ASSERT_TRUE(content.ok) << uri;
            for (const glm::vec3& p : content.positions) {
                // Content is stored in glTF's y-up frame and boxes in the z-up frame, so each
                // point is turned before the test.
                ASSERT_TRUE(boxHolds(box, tilesetFrame(p), slack)) << uri;
            }
            if (!node.contains("children")) {
                EXPECT_EQ(node["geometricError"].get<double>(), 0.0) << uri;
            }
            // A leaf has no "children" key; the empty default makes the loop end the recursion
            // there.
            for (const Json& child : node.value("children", Json::array())) {
                self(self, child, &node);
            }
        };
        check(check, tileset["root"], nullptr);
        // Equal counts show that the tiles the builder recorded are reached from the root; one
        // left out of the tree would make the count fall short.
        EXPECT_EQ(tiles, (plain ? plainBuilder : compressedBuilder).tiles().size());
    }
}

TEST_F(SmallTileset, CompressedTilesDecodeToThePlainOnes) {
    const float step = lattice.quantisationStep();
    for (const auto& [packed, record] : plainBuilder.tiles()) {
        const DecodedTile plain = tile(true, record.key);
        const DecodedTile compressed = tile(false, record.key);
        ASSERT_TRUE(plain.ok && compressed.ok) << plainBuilder.contentPath(record.key);
        // the index codec may turn a triangle's corners, never its winding or the order of triangles
        ASSERT_EQ(compressed.indices.size(), plain.indices.size());
        for (size_t t = 0; t + 2 < plain.indices.size(); t += 3) {
            std::array<uint32_t, 3> a = {plain.indices[t], plain.indices[t + 1], plain.indices[t + 2]};
            std::array<uint32_t, 3> b = {compressed.indices[t], compressed.indices[t + 1],
                                         compressed.indices[t + 2]};
            // Turning the smallest index to the front undoes the codec's rotation: (7, 3, 5) and
            // (5, 7, 3) both become (3, 5, 7). Equal triples also show that vertices kept their
            // numbers, which is why the loop below can compare positions and normals by index.
            std::rotate(a.begin(), std::min_element(a.begin(), a.end()), a.end());
            std::rotate(b.begin(), std::min_element(b.begin(), b.end()), b.end());
            ASSERT_EQ(a, b) << plainBuilder.contentPath(record.key) << " triangle " << t / 3;
        }
        ASSERT_EQ(compressed.positions.size(), plain.positions.size());
        for (size_t i = 0; i < plain.positions.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                // Rounding to the nearest step moves a coordinate by at most half of one, for
                // example 0.005 for a step of 0.01. The extra factor allows for float rounding.
                ASSERT_LE(std::abs(compressed.positions[i][c] - plain.positions[i][c]),
                          0.5f * step * 1.0001f);
                // Normals stored as signed bytes have steps of 1/127, so rounding moves a
                // component by at most about 0.0039.
                ASSERT_LE(std::abs(compressed.normals[i][c] - plain.normals[i][c]), 0.5f / 127.0f + 1e-6f);
            }
        }
    }
}

TEST_F(SmallTileset, EveryPlainTilePassesTheGltfValidator) {
    const fs::path source = VELTRANE_SOURCE_DIR;
    // A missing validator fails the test instead of skipping it, so the check cannot silently drop
    // out.
    ASSERT_TRUE(fs::exists(source / "tests/gltf/node_modules/gltf-validator"))
        << "run scripts/test-setup.sh to install the glTF validator";
    std::string command = "node " + (source / "tests/gltf/validate.js").string();
    // All tiles go to a single validator run as arguments, so one exit status covers them all.
    for (const auto& [packed, record] : plainBuilder.tiles()) {
        command.push_back(' ');
        command.append((folder(true) / plainBuilder.contentPath(record.key)).string());
    }
    const fs::path report = scratch->path / "validator.txt";
    // Both output streams go to the report file, so the failure messages below can show whatever
    // the run printed.
    const int status = std::system((command + " > " + report.string() + " 2>&1").c_str());
    const std::string text = testsupport::readText(report);
    EXPECT_EQ(status, 0) << text;
    size_t lines = 0;
    // One match is expected per tile, so a run that ends with status 0 without reporting on each
    // tile still fails.
    for (size_t at = text.find("\"errors\":0,"); at != std::string::npos;
         at = text.find("\"errors\":0,", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, plainBuilder.tiles().size()) << text;
}

// Caves leave sliver triangles and small pockets that edge collapse takes
// far past its error limit; a parent keeps its children's triangles there,
// so its deviation (its share of the geometric error) stays within the limit.
TEST(TileSimplify, AParentOfCavesStaysWithinItsErrorLimit) {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.gridDetail = 120;
    planet.enableCaves = true;
    ASSERT_TRUE(planet.buildMesh());
    TileMesh joined;
    for (const Vertex& v : planet.vertices) {
        joined.positions.push_back(v.position);
        joined.normals.push_back(v.normal);
        joined.colours.push_back(glm::vec3(0.5f));
    }
    joined.indices = planet.indices;
    const float errorLimit = 2.0f * 2.3f / 120.0f; // two cubes, as a parent above the leaves has
    const SimplifiedTile tile = simplifyLockedBorder(joined, errorLimit);
    EXPECT_LT(tile.mesh.indices.size(), joined.indices.size() / 2);
    EXPECT_GT(tile.deviation, 0.0f);
    EXPECT_LE(tile.deviation, errorLimit);
    const surfacedistance::SurfaceDistance surface(tile.mesh.positions, tile.mesh.indices, 2.0f * errorLimit);
    float deviation = 0.0f;
    for (const glm::vec3& p : joined.positions) {
        deviation = std::max(deviation, surface.distance(p));
    }
    EXPECT_LE(deviation, errorLimit);
}

TEST(TilesetBuilder, RefusesBadBricksAndAnEmptyTileset) {
    testsupport::ScratchFolder scratch;
    TileLattice lattice;
    // 40 cells in bricks of 10 give coordinates 0 to 3 on each axis, so the 4 used below is the
    // first one outside.
    lattice.gridDetail = 40;
    lattice.brickCells = 10;
    Vertex v{};
    struct Case {
        const char* name;
        LeafBrick brick;
        const char* message;
    };
    // Each case breaks one rule and is otherwise valid. The last has three vertices, so index 3 is
    // one past the end.
    const Case cases[] = {
        {"outside the lattice", LeafBrick{4, 0, 0, {v, v, v}, {0, 1, 2}}, "outside the lattice"},
        {"negative coordinate", LeafBrick{0, -1, 0, {v, v, v}, {0, 1, 2}}, "outside the lattice"},
        {"index out of range", LeafBrick{0, 0, 0, {v, v, v}, {0, 1, 3}}, "index out of range"},
    };
    for (const Case& c : cases) {
        // A new builder per case keeps one refusal from affecting the next.
        TilesetBuilder builder;
        std::string error;
        ASSERT_TRUE(builder.begin(scratch.path.string(), lattice, {}, error)) << error;
        EXPECT_FALSE(builder.addLeaf(c.brick, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
    TilesetBuilder empty;
    std::string error;
    ASSERT_TRUE(empty.begin(scratch.path.string(), lattice, {}, error)) << error;
    EXPECT_TRUE(empty.addLeaf(LeafBrick{1, 1, 1, {}, {}}, error)); // a brick with no triangle adds no tile
    // The accepted brick left no tile, so finish() has nothing to write and must refuse.
    EXPECT_FALSE(empty.finish(error));
    EXPECT_NE(error.find("empty"), std::string::npos) << error;
    // The folder is shared with the cases above, but none of them calls finish(), so a
    // tileset.json here could come only from the empty builder.
    EXPECT_FALSE(fs::exists(scratch.path / "tileset.json"));
}

} // namespace
