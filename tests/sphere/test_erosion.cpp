// Droplet erosion on the sphere grid: brushes, bilinear lookups and deposits,
// the budget, the random source, and the cases that must leave a surface alone
// or stop without spreading NaN.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "sphere/Planet.h"
#include "sphere/SphereGrid.h"

namespace {

int32_t gridId(int32_t n, int32_t face, int32_t row, int32_t column) {
    return n * (n * face + row) + column;
}

float heightOf(const Planet& planet, int32_t id) {
    return glm::length(planet.vertices[static_cast<size_t>(id)].position);
}

// A sphere grid with heights from a function of the unit direction, its
// normals and brushes built, ready for erodeStep; no terrain noise involved.
struct ErosionSurface {
    Planet planet;
    ErosionSurface(int32_t n, const std::function<float(const glm::vec3&)>& height) {
        planet.meshDetail = n;
        planet.regenerate = false;
        planet.buildVertices();
        planet.buildIndices();
        for (Vertex& v : planet.vertices) {
            v.position = glm::normalize(v.position) * height(v.position);
        }
        planet.computeNormals();
        planet.buildErosionBrushes();
    }
};

// A vertex's brush from the planet's brush table, as two lists.
struct Brush {
    std::vector<int32_t> ids;
    std::vector<float> weights;
};

Brush brushOf(const Planet& planet, int32_t id) {
    const Vertex& v = planet.vertices[static_cast<size_t>(id)];
    std::vector<int32_t> scratch;
    const erosion::BrushView view = planet.erosionBrushes.brush(id, v.column, v.row, scratch);
    return {std::vector<int32_t>(view.ids, view.ids + view.size),
            std::vector<float>(view.weights, view.weights + view.size)};
}

std::vector<glm::vec3> positionsOf(const Planet& planet) {
    std::vector<glm::vec3> positions;
    for (const Vertex& v : planet.vertices) {
        positions.push_back(v.position);
    }
    return positions;
}

size_t countOccurrences(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) {
        ++count;
    }
    return count;
}

// A surface that slopes across every face, so droplets run, erode and deposit.
float tilted(const glm::vec3& d) {
    return 1.5f + 0.3f * d.x + 0.2f * d.y - 0.1f * d.z;
}

} // namespace

// ---------------------------------------------------------------------------
// Brushes
// ---------------------------------------------------------------------------

TEST(ErosionBrush, RadiusThreeKernelAwayFromEdges) {
    const int32_t n = 12;
    ErosionSurface surface(n, [](const glm::vec3&) { return 1.0f; });
    const Planet& p = surface.planet;
    const int32_t centre = gridId(n, 2, 5, 6);
    const Brush brush = brushOf(p, centre);
    const std::vector<int32_t>& ids = brush.ids;
    const std::vector<float>& weights = brush.weights;
    ASSERT_EQ(ids.size(), 25u);
    ASSERT_EQ(weights.size(), 25u);
    // Row-major from (-2, -2).
    size_t entry = 0;
    for (int32_t dy = -2; dy <= 2; ++dy) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            EXPECT_EQ(ids[entry], centre + dx + dy * n) << dx << ", " << dy;
            ++entry;
        }
    }
    float sum = 0.0f;
    for (float w : weights) {
        sum += w;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    // Unnormalised weights 1 - d/3 over the 5 x 5 square sum to 9.3802, so the
    // centre keeps 1 / 9.3802 and the far corners (1 - sqrt(8)/3) / 9.3802.
    EXPECT_NEAR(weights[12], 0.10661f, 1e-4f);
    EXPECT_NEAR(weights[0], 0.0061f, 1e-4f);
    EXPECT_EQ(weights[0], weights[24]);
    EXPECT_EQ(weights[7], weights[17]);
}

TEST(ErosionBrush, EveryBrushIsLocalAndDistinct) {
    const int32_t n = 9;
    ErosionSurface surface(n, [](const glm::vec3&) { return 1.0f; });
    const Planet& p = surface.planet;
    const float reach = 6.0f / static_cast<float>(n - 1); // two cells each way, diagonal included
    for (const Vertex& v : p.vertices) {
        const Brush brush = brushOf(p, v.id);
        const std::vector<int32_t>& ids = brush.ids;
        const std::vector<float>& weights = brush.weights;
        ASSERT_EQ(ids.size(), weights.size());
        ASSERT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), ids.size()) << "vertex " << v.id;
        for (int32_t id : ids) {
            ASSERT_GE(id, 0);
            ASSERT_LT(static_cast<size_t>(id), p.vertices.size());
            ASSERT_LT(glm::length(p.vertices[static_cast<size_t>(id)].position - v.position), reach);
        }
        const bool nearEdge = v.row < 2 || v.row > n - 3 || v.column < 2 || v.column > n - 3;
        if (!nearEdge) {
            ASSERT_EQ(ids.size(), 25u) << "vertex " << v.id;
        }
    }
}

// At a cube corner, walks that cross two face edges meet; the later entry is
// dropped and the kept weights are not rescaled.
TEST(ErosionBrush, CornerBrushDropsRepeatedVerticesWithoutRescaling) {
    const int32_t n = 9;
    ErosionSurface surface(n, [](const glm::vec3&) { return 1.0f; });
    const Planet& p = surface.planet;
    const std::vector<float> kernel = brushOf(p, gridId(n, 0, 4, 4)).weights;
    ASSERT_EQ(kernel.size(), 25u);

    const int32_t corner = gridId(n, 0, n - 1, n - 1);
    const std::vector<float> weights = brushOf(p, corner).weights;
    EXPECT_LT(weights.size(), 25u);
    float sum = 0.0f;
    for (float w : weights) {
        sum += w;
    }
    EXPECT_LT(sum, 0.999f);
    // The kept weights are the kernel's own, in kernel order.
    size_t k = 0;
    for (float w : weights) {
        while (k < kernel.size() && kernel[k] != w) {
            ++k;
        }
        ASSERT_LT(k, kernel.size()) << "weight " << w << " is not a kernel weight in order";
        ++k;
    }
}

TEST(ErosionBrush, NoUsableRadiusGivesEmptyBrushes) {
    for (float radius : {0.0f, -2.0f, NAN}) {
        ErosionSurface surface(4, [](const glm::vec3&) { return 1.0f; });
        surface.planet.brushRadius = radius;
        surface.planet.buildErosionBrushes();
        for (const Vertex& v : surface.planet.vertices) {
            ASSERT_TRUE(brushOf(surface.planet, v.id).ids.empty());
        }
    }
}

// ---------------------------------------------------------------------------
// Bilinear lookups and deposits
// ---------------------------------------------------------------------------

struct CellFixture : ::testing::Test {
    static constexpr int32_t n = 6;
    ErosionSurface surface{n, [](const glm::vec3&) { return 1.0f; }};
    Planet& p = surface.planet;
    const int32_t a = gridId(n, 1, 2, 3);
    const int32_t r = gridId(n, 1, 2, 4);
    const int32_t u = gridId(n, 1, 3, 3);
    const int32_t ur = gridId(n, 1, 3, 4);
    void SetUp() override {
        p.setVertexHeight(a, 1.2f);
        p.setVertexHeight(r, 1.5f);
        p.setVertexHeight(u, 1.1f);
        p.setVertexHeight(ur, 1.7f);
    }
};

TEST_F(CellFixture, HeightAndGradientAtAGridPoint) {
    const HeightAndGradient h = p.heightAndGradient(3.0f, 2.0f, 1);
    EXPECT_NEAR(h.height, 1.2f, 1e-6f);
    EXPECT_NEAR(h.gradientX, 0.3f, 1e-6f);  // hR - hA
    EXPECT_NEAR(h.gradientY, -0.1f, 1e-6f); // hU - hA
}

TEST_F(CellFixture, HeightAndGradientInsideACell) {
    const HeightAndGradient h = p.heightAndGradient(3.5f, 2.5f, 1);
    EXPECT_NEAR(h.height, (1.2f + 1.5f + 1.1f + 1.7f) / 4.0f, 1e-6f);
    EXPECT_NEAR(h.gradientX, 0.5f * 0.3f + 0.5f * 0.6f, 1e-6f);
    EXPECT_NEAR(h.gradientY, 0.5f * -0.1f + 0.5f * 0.2f, 1e-6f);

    const HeightAndGradient q = p.heightAndGradient(3.25f, 2.75f, 1);
    EXPECT_NEAR(q.height,
                1.2f * 0.75f * 0.25f + 1.5f * 0.25f * 0.25f + 1.1f * 0.75f * 0.75f + 1.7f * 0.25f * 0.75f,
                1e-6f);
}

TEST_F(CellFixture, EdgeCellReadsTheNeighbouringFace) {
    // Face 0's last column: its right-hand corners are face 1's first column.
    p.setVertexHeight(gridId(n, 0, 2, n - 1), 1.2f);
    p.setVertexHeight(gridId(n, 1, 2, 0), 1.4f);
    const HeightAndGradient h = p.heightAndGradient(static_cast<float>(n) - 0.5f, 2.0f, 0);
    EXPECT_NEAR(h.height, 1.3f, 1e-6f);
    EXPECT_NEAR(h.gradientX, 0.2f, 1e-6f);
    // A coordinate rounded onto n itself still reads that cell, at its far side.
    const HeightAndGradient far = p.heightAndGradient(static_cast<float>(n), 2.0f, 0);
    EXPECT_NEAR(far.height, 1.4f, 1e-6f);
}

TEST_F(CellFixture, DepositSpreadsBilinearlyOverTheCell) {
    const std::vector<glm::vec3> before = positionsOf(p);
    p.depositAt(a, 0.4f, 3.25f, 2.5f);
    EXPECT_NEAR(heightOf(p, a), 1.2f + 0.15f, 1e-6f);
    EXPECT_NEAR(heightOf(p, r), 1.5f + 0.05f, 1e-6f);
    EXPECT_NEAR(heightOf(p, u), 1.1f + 0.15f, 1e-6f);
    EXPECT_NEAR(heightOf(p, ur), 1.7f + 0.05f, 1e-6f);
    for (int32_t id = 0; id < static_cast<int32_t>(before.size()); ++id) {
        if (id != a && id != r && id != u && id != ur) {
            ASSERT_EQ(p.vertices[static_cast<size_t>(id)].position, before[static_cast<size_t>(id)]);
        }
    }
}

TEST_F(CellFixture, SetVertexHeightMovesAlongTheRadius) {
    const glm::vec3 direction = glm::normalize(p.vertices[static_cast<size_t>(a)].position);
    p.setVertexHeight(a, 0.25f);
    EXPECT_NEAR(heightOf(p, a), 0.25f, 1e-6f);
    EXPECT_NEAR(glm::dot(glm::normalize(p.vertices[static_cast<size_t>(a)].position), direction), 1.0f,
                1e-6f);
}

// A droplet crossing a face edge lands in the cell of the vertex that the
// neighbour step from the edge vertex reaches, in all four directions from all
// six faces.
TEST(ErosionTransition, CrossingsLandWhereTheNeighbourStepsDo) {
    const int32_t n = 7;
    ErosionSurface surface(n, [](const glm::vec3&) { return 1.0f; });
    const Planet& p = surface.planet;
    struct Crossing {
        const char* name;
        int32_t (Planet::*step)(int32_t) const;
    };
    const Crossing crossings[] = {{"top", &Planet::upNeighbour},
                                  {"bottom", &Planet::downNeighbour},
                                  {"left", &Planet::leftNeighbour},
                                  {"right", &Planet::rightNeighbour}};
    const float size = static_cast<float>(n);
    for (const Crossing& c : crossings) {
        for (int32_t face = 0; face < 6; ++face) {
            for (int32_t along = 0; along < n - 1; ++along) {
                SCOPED_TRACE(testing::Message() << c.name << " from face " << face << " at " << along);
                const std::string name = c.name;
                int32_t row = along;
                int32_t column = along;
                float x = static_cast<float>(along);
                float y = static_cast<float>(along);
                if (name == "top") {
                    row = n - 1;
                    y = size + 0.25f;
                } else if (name == "bottom") {
                    row = 0;
                    y = -0.25f;
                } else if (name == "left") {
                    column = 0;
                    x = -0.25f;
                } else {
                    column = n - 1;
                    x = size + 0.25f;
                }
                const Vertex& target =
                    p.vertices[static_cast<size_t>((p.*c.step)(gridId(n, face, row, column)))];
                int32_t landedFace = face;
                sphereGrid::crossFaceEdge(n, x, y, landedFace);
                ASSERT_EQ(landedFace, target.face);
                ASSERT_GE(x, 0.0f);
                ASSERT_GE(y, 0.0f);
                ASSERT_LT(x, size);
                ASSERT_LT(y, size);
                ASSERT_EQ(static_cast<int32_t>(x), target.column);
                ASSERT_EQ(static_cast<int32_t>(y), target.row);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Whole batches
// ---------------------------------------------------------------------------

TEST(Erosion, ConstantSurfaceStaysUnchanged) {
    ErosionSurface surface(10, [](const glm::vec3&) { return 1.5f; });
    Planet& p = surface.planet;
    p.dropletsPerUpdate = 500;
    const std::vector<glm::vec3> before = positionsOf(p);
    const uint32_t stateBefore = p.randomState;
    p.erodeStep();
    p.erodeStep();
    EXPECT_EQ(p.dropletsDone, 1000);
    EXPECT_NE(p.randomState, stateBefore);
    // Descents are 0 up to rounding, so nothing is taken; re-scaling a vertex
    // to its own height only rounds its last bits. (Eroding without the
    // descent bound would take 2e-5 from a brush centre at every step.)
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_NEAR(glm::length(p.vertices[i].position), 1.5f, 1e-5f) << "vertex " << i;
        ASSERT_NEAR(glm::length(p.vertices[i].position - before[i]), 0.0f, 1e-5f) << "vertex " << i;
    }
}

TEST(Erosion, SurfaceAtOrBelowSeaBandStaysUnchanged) {
    ErosionSurface surface(10, [](const glm::vec3& d) { return d.x > 0.0f ? 1.0f : 1.004f + 0.005f * d.y; });
    Planet& p = surface.planet;
    const std::vector<glm::vec3> before = positionsOf(p);
    p.erodeStep();
    EXPECT_EQ(p.dropletsDone, 2000);
    EXPECT_EQ(positionsOf(p), before);
}

TEST(Erosion, BudgetStopsExactlyAndLaterUpdatesChangeNothing) {
    struct Case {
        int32_t budget;
        int32_t perUpdate;
        std::vector<int32_t> doneAfterEachUpdate;
    };
    const Case cases[] = {{300, 100, {100, 200, 300, 300}}, {250, 100, {100, 200, 250, 250}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        ErosionSurface surface(12, tilted);
        Planet& p = surface.planet;
        p.dropletBudget = c.budget;
        p.dropletsPerUpdate = c.perUpdate;
        const std::vector<glm::vec3> start = positionsOf(p);
        for (int32_t expected : c.doneAfterEachUpdate) {
            p.update();
            EXPECT_EQ(p.dropletsDone, expected);
        }
        EXPECT_NE(positionsOf(p), start) << "the tilted surface should erode";
        const std::vector<glm::vec3> spent = positionsOf(p);
        const uint32_t state = p.randomState;
        p.update();
        p.update();
        EXPECT_EQ(positionsOf(p), spent);
        EXPECT_EQ(p.randomState, state);
    }
}

// Tiny grids put every droplet next to a face edge or corner and long lives
// carry it across many faces; every index must stay inside the arrays (the
// sanitizer build checks the reads) and every height stays finite.
TEST(Erosion, SmallGridsAndLongLivesStayInside) {
    for (int32_t n : {2, 3, 4}) {
        SCOPED_TRACE(n);
        ErosionSurface surface(n, tilted);
        Planet& p = surface.planet;
        p.dropletLifetime = 200;
        for (int batch = 0; batch < 5; ++batch) {
            p.erodeStep();
        }
        EXPECT_EQ(p.dropletsDone, 10000);
        EXPECT_FALSE(p.erosionHalted);
        for (const Vertex& v : p.vertices) {
            const float h = glm::length(v.position);
            ASSERT_TRUE(std::isfinite(h));
            ASSERT_GE(h, 0.0f);
        }
    }
}

TEST(Erosion, EditedDetailWithoutRebuildErodesNothing) {
    ErosionSurface surface(6, tilted);
    Planet& p = surface.planet;
    const std::vector<glm::vec3> before = positionsOf(p);
    p.meshDetail = 40; // the arrays still belong to a 6 x 6 grid
    p.erodeStep();
    EXPECT_EQ(p.dropletsDone, 0);
    EXPECT_EQ(positionsOf(p), before);
}

// A droplet on a flat spot draws its direction; two zero draws give no
// direction at all, and that droplet ends instead of moving as NaN.
TEST(Erosion, ZeroLengthReplacementDirectionEndsTheDroplet) {
    ErosionSurface surface(8, [](const glm::vec3&) { return 1.5f; });
    Planet& p = surface.planet;
    // The erosion reads only heights: one shared position makes every height
    // exactly 1.5, so wherever the droplet starts its gradient is exactly 0.
    for (Vertex& v : p.vertices) {
        v.position = glm::vec3(0.0f, 1.5f, 0.0f);
    }
    // From this state the fourth and fifth draws are both 0: the droplet's
    // start takes three draws and its flat first step the next two.
    p.randomState = 545525559u;
    Planet reference;
    reference.randomState = p.randomState;
    for (int draw = 0; draw < 5; ++draw) {
        const int32_t value = reference.nextRandom();
        if (draw >= 3) {
            ASSERT_EQ(value, 0);
        }
    }
    p.dropletsPerUpdate = 1;
    const std::vector<glm::vec3> before = positionsOf(p);
    testing::internal::CaptureStdout();
    p.erodeStep();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p.randomState, reference.randomState) << "the droplet should end in its first step";
    EXPECT_EQ(positionsOf(p), before);
    EXPECT_EQ(output, "");
    EXPECT_FALSE(p.erosionHalted);
}

TEST(Erosion, NotANumberHeightHaltsWithoutSpreading) {
    const int32_t n = 6;
    ErosionSurface surface(n, tilted);
    Planet& p = surface.planet;
    for (Vertex& v : p.vertices) {
        if (v.face == 2) {
            v.position = glm::vec3(NAN);
        }
    }
    testing::internal::CaptureStdout();
    p.erodeStep();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOccurrences(output, "Error in calculating heights!"), 1u);
    EXPECT_EQ(output.find('\n'), std::string::npos);
    EXPECT_TRUE(p.erosionHalted);
    for (const Vertex& v : p.vertices) {
        if (v.face != 2) {
            ASSERT_TRUE(std::isfinite(glm::length(v.position))) << "vertex " << v.id;
        }
        ASSERT_TRUE(std::isfinite(v.normal.x) && std::isfinite(v.normal.y) && std::isfinite(v.normal.z))
            << "vertex " << v.id;
    }

    // Halted: later batches neither run nor report.
    const std::vector<glm::vec3> halted = positionsOf(p);
    const int32_t done = p.dropletsDone;
    testing::internal::CaptureStdout();
    p.erodeStep();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(p.dropletsDone, done);
    const std::vector<glm::vec3> after = positionsOf(p);
    for (size_t i = 0; i < after.size(); ++i) {
        if (p.vertices[i].face != 2) {
            ASSERT_EQ(after[i], halted[i]);
        }
    }
}

// A vertex eroded onto the centre has no radius left: setting it to a height
// other than 0 (a deposit) would be 0 * inf. The vertex stays where it is and
// the erosion halts with its line; setting it to 0 again changes nothing.
TEST(Erosion, VertexAtTheCentreIsNeverMovedToNaN) {
    const int32_t n = 6;
    ErosionSurface surface(n, tilted);
    Planet& p = surface.planet;
    const int32_t centre = gridId(n, 1, 2, 2);
    p.vertices[static_cast<size_t>(centre)].position = glm::vec3(0.0f);

    testing::internal::CaptureStdout();
    p.setVertexHeight(centre, 0.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(p.erosionHalted);

    struct Write {
        const char* what;
        std::function<void(Planet&)> apply;
    };
    const std::vector<Write> writes = {
        {"a height above the centre", [&](Planet& q) { q.setVertexHeight(centre, 0.25f); }},
        {"a deposit on its cell", [&](Planet& q) { q.depositAt(centre, 0.5f, 2.0f, 2.0f); }},
        {"an overflowing height", [&](Planet& q) { q.setVertexHeight(gridId(n, 1, 3, 3), INFINITY); }},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(write.what);
        ErosionSurface fresh(n, tilted);
        Planet& q = fresh.planet;
        q.vertices[static_cast<size_t>(centre)].position = glm::vec3(0.0f);
        testing::internal::CaptureStdout();
        write.apply(q);
        write.apply(q);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in calculating heights!");
        EXPECT_TRUE(q.erosionHalted);
        for (const Vertex& v : q.vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                        std::isfinite(v.position.z))
                << "vertex " << v.id;
        }
    }
}

// The densest panel terrain grows spikes to several radii; droplets running
// off them dig vertices down to the centre and later drop material there.
// Whatever the erosion does, no height becomes a non-finite number.
TEST(Erosion, SpikyPanelMaximumTerrainStaysFinite) {
    Planet p;
    p.meshDetail = 60;
    p.noiseLayers = 10;
    p.noiseRoughnessScalar = 10.0f;
    testing::internal::CaptureStdout();
    p.generate();
    while (p.dropletsDone < 1200000 && !p.erosionHalted) {
        p.erodeStep();
    }
    testing::internal::GetCapturedStdout();
    for (const Vertex& v : p.vertices) {
        ASSERT_TRUE(std::isfinite(glm::length(v.position))) << "vertex " << v.id;
        ASSERT_TRUE(std::isfinite(v.normal.x) && std::isfinite(v.normal.y) && std::isfinite(v.normal.z))
            << "vertex " << v.id;
    }
}

// ---------------------------------------------------------------------------
// The random source
// ---------------------------------------------------------------------------

TEST(ErosionRandom, ClassicSequenceInZeroTo32767) {
    Planet p;
    // The C standard's sample generator from its default state 1.
    EXPECT_EQ(p.nextRandom(), 16838);
    EXPECT_EQ(p.nextRandom(), 5758);
    EXPECT_EQ(p.nextRandom(), 10113);

    Planet q;
    int32_t low = 32767;
    int32_t high = 0;
    double sum = 0.0;
    const int draws = 1000000;
    for (int i = 0; i < draws; ++i) {
        const int32_t v = q.nextRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
        low = std::min(low, v);
        high = std::max(high, v);
        sum += v;
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
    EXPECT_NEAR(sum / draws, 16383.5, 100.0);
}

// ---------------------------------------------------------------------------
// The surface generator's update on real terrain
// ---------------------------------------------------------------------------

TEST(SurfaceGenerator, FirstUpdateGeneratesThenErodesEachFrame) {
    Planet p;
    p.meshDetail = 8;
    testing::internal::CaptureStdout();
    EXPECT_EQ(p.update(), MeshChange::Rebuilt);
    const std::string first = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(p.regenerate);
    EXPECT_EQ(p.vertices.size(), 6u * 8u * 8u);
    EXPECT_TRUE(p.brushesCurrent());
    EXPECT_EQ(p.dropletsDone, 2000);
    EXPECT_EQ(countOccurrences(first, "Time Taken: "), 1u);
    const size_t at = first.find("Time Taken: ");
    ASSERT_NE(at, std::string::npos);
    const std::string value = first.substr(at + 12);
    ASSERT_GE(value.size(), 6u);
    EXPECT_EQ(value.back(), '\n');
    EXPECT_EQ(value[value.size() - 5], '.') << "three decimals: " << value;

    testing::internal::CaptureStdout();
    EXPECT_EQ(p.update(), MeshChange::Moved);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Time Taken: "), std::string::npos);
    EXPECT_EQ(p.dropletsDone, 4000);

    // An edit regenerates, restarts the budget and lifts an earlier halt.
    p.regenerate = true;
    p.erosionHalted = true;
    testing::internal::CaptureStdout();
    p.update();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Time Taken: "), std::string::npos);
    EXPECT_FALSE(p.erosionHalted);
    EXPECT_EQ(p.dropletsDone, 2000);
}

TEST(SurfaceGenerator, LongErosionOfDefaultTerrainStaysFiniteAndDeterministic) {
    Planet p;
    Planet twin;
    for (Planet* planet : {&p, &twin}) {
        planet->meshDetail = 40;
        testing::internal::CaptureStdout();
        planet->update();
        testing::internal::GetCapturedStdout();
    }
    const std::vector<glm::vec3> generated = positionsOf(p);
    for (int frame = 0; frame < 20; ++frame) {
        p.update();
        twin.update();
    }
    EXPECT_EQ(p.dropletsDone, 42000);
    EXPECT_FALSE(p.erosionHalted);
    int moved = 0;
    for (size_t i = 0; i < p.vertices.size(); ++i) {
        const Vertex& v = p.vertices[i];
        const float h = glm::length(v.position);
        ASSERT_TRUE(std::isfinite(h)) << "vertex " << i;
        ASSERT_GT(h, 0.5f) << "vertex " << i;
        ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << "vertex " << i;
        moved += v.position != generated[i] ? 1 : 0;
    }
    EXPECT_GT(moved, 100) << "the default terrain should erode";
    EXPECT_EQ(positionsOf(p), positionsOf(twin)) << "erosion is the same in every run";
}
