// The fast marching-cubes build: the same mesh as the reference build (fill
// the whole grid, polygonise every cube, weld by text), byte for byte, from a
// fraction of the work.
//
// 1. Classify: every sample's sign (density above 0 or not), stored as one
//    bit per sample in rows of 64-bit words. Along each row the radius alone
//    settles all but one or two runs of samples (binary search); the samples
//    of those runs, gathered over several rows, go to DensitySampler in one
//    batch, which proves each sign from as few noise terms as the bound
//    allows, evaluating each term for all the samples at once in SIMD lanes.
// 2. Finish: the polygoniser interpolates only along cut edges, so a sample
//    needs its exact density only when one of its six axis neighbours has the
//    other sign; the neighbour test runs on whole words of sign bits, and only
//    those samples (about one in ten of the classified ones) are evaluated in
//    full, again in batches, into a plane of floats.
// 3. Polygonise: the cut cubes of each slab (the cubes between grid planes
//    i and i + 1) are found from the sign words and emitted in the reference
//    walk order (x, then y, then z), with the same arithmetic; each grid edge
//    remembers its vertex, and new points are welded by VertexWelder. With
//    more than two workers, the slabs of a batch are emitted in chunks at
//    once, about one per worker, and joined in walk order (SlabChunk.h).
// 4. Normals as the reference computes them, in parts at once.
//
// Planes stream through a small ring: while the slabs of one batch of planes
// are polygonised, the next batch is classified and finished on the shared
// TBB worker pool. Memory is a few planes of signs and floats
// plus the mesh, whatever gridDetail is; cancellation and progress are
// checked per batch, the mesh's vertex budget per slab.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "marching/CubeBox.h"
#include "marching/DensitySampler.h"
#include "marching/MarchingCubes.h"
#include "marching/MarchingCubesTables.h"
#include "marching/MeshBudget.h"
#include "marching/SlabChunk.h"
#include "marching/VertexWelder.h"
#include "mesh/BuildStages.h"
#include "terrain/TerrainTerms.h"

namespace {

using terrain::meshHalfExtent;
// How many planes a batch classifies, by the bytes of their exact values
// and at most a count (a cancel waits for at most that many). Few while one
// thread emits every slab beside a classifying one, so that the last batch,
// which nothing overlaps, is short; more once slabs are emitted in chunks,
// about one per worker, so that a batch keeps every worker busy (up to four
// times the bytes, from sixteen workers on).
constexpr size_t batchBytes = size_t{4} << 20;
constexpr int32_t largestBatchInOrder = 8;
constexpr int32_t largestBatchInChunks = 32;
constexpr int32_t fewestChunkedSlabs = 4; // a smaller batch is emitted in order: its join would cost more
// A task's rows share one batch of noise calls (fuller SIMD vectors). Each
// worker keeps buffers sized for the largest task it ran, for as long as it
// lives, so a task holds at most the samples of 64 rows at Mesh Detail 200:
// a large planet's build leaves no more behind than the default's.
constexpr int32_t mostRowsPerTask = 64;
constexpr int32_t mostSamplesPerTask = mostRowsPerTask * 201;

const Vertex newVertex = {
    glm::vec3(0.0f), glm::vec3(0.5f), glm::vec2(0.0f), glm::vec3(0.0f), 0, 0, 0, 0,
};

// The planes of samples alive at once, indexed by x modulo the ring size:
// sign bits, and the exact densities of the samples that need them. A plane
// holds `rows` rows (y) of `side` samples (z).
class PlaneRing {
public:
    PlaneRing(int32_t planeCount, int32_t rowsPerPlane, int32_t samplesPerRow, int32_t ringSize)
        : side(samplesPerRow), rows(rowsPerPlane), words((static_cast<size_t>(samplesPerRow) + 63) / 64),
          planes(ringSize), values(new float[static_cast<size_t>(planes) * rows * side]),
          layers(new uint8_t[static_cast<size_t>(planes) * rows * side]),
          signs(new uint64_t[static_cast<size_t>(planes) * rows * words]),
          runs(new NoiseRuns[static_cast<size_t>(planes) * rows]),
          firstRowOfPlane(static_cast<size_t>(planeCount)) {
        // note: looked up rather than computed: a division per row access
        // cost more than the radius test of the whole row
        for (int32_t i = 0; i < planeCount; ++i) {
            firstRowOfPlane[static_cast<size_t>(i)] = static_cast<size_t>(i % planes) * rows;
        }
    }

    float* valueRow(int32_t i, int32_t j) {
        return &values[(firstRowOfPlane[static_cast<size_t>(i)] + static_cast<size_t>(j)) * side];
    }
    uint64_t* signRow(int32_t i, int32_t j) {
        return &signs[(firstRowOfPlane[static_cast<size_t>(i)] + static_cast<size_t>(j)) * words];
    }
    uint8_t* layerRow(int32_t i, int32_t j) {
        return &layers[(firstRowOfPlane[static_cast<size_t>(i)] + static_cast<size_t>(j)) * side];
    }
    // The samples of row (i, j) the noise classified: [inner, solid) and [outer, empty).
    struct NoiseRuns {
        int32_t inner, solid, outer, empty;
        bool contain(int32_t k) const { return (k >= inner && k < solid) || (k >= outer && k < empty); }
    };
    NoiseRuns& runsOf(int32_t i, int32_t j) {
        return runs[firstRowOfPlane[static_cast<size_t>(i)] + static_cast<size_t>(j)];
    }

    // Debug builds check the ring's two promises: a row is read only once
    // its plane's signs were written into it, and no later plane has
    // replaced it yet (the ring is large enough for every plane in use).
    void noteWritten([[maybe_unused]] int32_t i, [[maybe_unused]] int32_t j) {
#ifndef NDEBUG
        planeOfRow[firstRowOfPlane[static_cast<size_t>(i)] + static_cast<size_t>(j)] = i;
#endif
    }
    void expectHeld([[maybe_unused]] int32_t i, [[maybe_unused]] int32_t j) const {
#ifndef NDEBUG
        assert(planeOfRow[firstRowOfPlane[static_cast<size_t>(i)] + static_cast<size_t>(j)] == i &&
               "a ring row is read before its plane was written, or after a later plane replaced it");
#endif
    }

    const int32_t side;   // samples per row
    const int32_t rows;   // rows per plane
    const size_t words;   // sign words per row
    const int32_t planes; // ring size

private:
#ifndef NDEBUG
    std::vector<int32_t> planeOfRow = std::vector<int32_t>(static_cast<size_t>(planes) * rows, -1);
#endif
    // note: a classified sample's value holds the base sum its classification
    // reached (layers says over how many layers) until the sample's exact
    // value replaces it; only the ends of cut edges get exact values
    // note: left uninitialised (a row's signs and runs are written before
    // anything reads the row, and values and layers only where they are
    // read), so a build does not first clear megabytes on one thread
    std::unique_ptr<float[]> values;
    std::unique_ptr<uint8_t[]> layers;
    std::unique_ptr<uint64_t[]> signs; // bit k of a row: sample k is above 0
    std::unique_ptr<NoiseRuns[]> runs;
    std::vector<size_t> firstRowOfPlane; // of plane i in the ring: (i % planes) * rows
};

// Bits k of the result: row bit k - 1 (down) or k + 1 (up), with the row's
// own bit standing in past either end.
inline uint64_t shiftedDown(const uint64_t* row, size_t w, const uint64_t* own) {
    const uint64_t carry = w > 0 ? row[w - 1] >> 63 : own[0] & 1u;
    return row[w] << 1 | carry;
}
inline uint64_t shiftedUp(const uint64_t* row, size_t w, size_t words, int32_t side, const uint64_t* own) {
    uint64_t carry;
    if (w + 1 < words) {
        carry = row[w + 1] & 1u;
    } else {
        const int32_t last = side - 1;
        carry = own[last / 64] >> (last % 64) & 1u;
    }
    uint64_t value = row[w] >> 1 | carry << 63;
    // past the last sample the own bit stands in too
    if (w + 1 == words && side % 64 != 0) {
        const int32_t last = side - 1;
        const uint64_t ownLast = own[last / 64] >> (last % 64) & 1u;
        const uint64_t lastBit = uint64_t{1} << (last % 64);
        value = (value & ~lastBit) | (ownLast << (last % 64));
    }
    return value;
}

// Sets bits from .. to - 1 of a row of words.
inline void setBits(uint64_t* words, int32_t from, int32_t to) {
    for (int32_t k = from; k < to;) {
        const int32_t word = k / 64;
        const int32_t end = std::min(to, (word + 1) * 64);
        const int32_t count = end - k;
        const uint64_t run = count == 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1) << (k % 64);
        words[word] |= run;
        k = end;
    }
}

// ORs flags[0 .. length) (each 0 or 1) into bits from .. from + length - 1 of
// a row of words, a word at a time (eight flags per multiply: byte b of v
// lands on bit 56 + b of v * 0x0102040810204080, and no two partial
// products meet).
inline void orFlagsIntoBits(uint64_t* words, int32_t from, const uint8_t* flags, int32_t length) {
    for (int32_t done = 0; done < length;) {
        const int32_t bit = (from + done) % 64;
        const int32_t take = std::min(64 - bit, length - done);
        const uint8_t* f = flags + done;
        uint64_t packed = 0;
        int32_t t = 0;
        for (; t + 8 <= take; t += 8) {
            uint64_t eight;
            std::memcpy(&eight, f + t, sizeof eight);
            packed |= (eight * 0x0102040810204080u) >> 56 << t;
        }
        for (; t < take; ++t) {
            packed |= uint64_t{f[t]} << t;
        }
        words[(from + done) / 64] |= packed << bit;
        done += take;
    }
}

// The sign and value rows (i + di, j + dj) of a row of cubes, [di][dj].
struct CubeRows {
    const uint64_t* signs[2][2];
    const float* values[2][2];
};

// A cube edge as the polygoniser walks it: its lower corner's offset in the
// cube, the axis it runs along and its two corners (a the lower one).
struct EdgeGeometry {
    int32_t di, dj, dk, axis, a, b;
};

// Whether a cube that comes before cube (i, j, k) in the walk (x, then y,
// then z) shares its edge e, in a box of cubes[axis] cubes per axis. A cut edge is
// cut in every cube that shares it, and every cube's triangles use all of
// its cut edges, so such an edge already has its vertex.
bool sharedWithEarlierCube(const EdgeGeometry& e, int32_t i, int32_t j, int32_t k, const int32_t* cubes) {
    const int32_t cube[3] = {i, j, k};
    const int32_t lower[3] = {e.di, e.dj, e.dk};
    // the cubes around the edge step by -1 or 0 (lower corner at 0) or 0 or
    // +1 (at 1) across each axis the edge does not run along
    for (int32_t first = 0; first < 2; ++first) {
        for (int32_t second = 0; second < 2; ++second) {
            int32_t step[3] = {0, 0, 0};
            int32_t across = 0;
            for (int32_t axis = 0; axis < 3; ++axis) {
                if (axis != e.axis) {
                    step[axis] = lower[axis] - 1 + (across++ == 0 ? first : second);
                }
            }
            const bool earlier = step[0] != 0 ? step[0] < 0 : step[1] != 0 ? step[1] < 0 : step[2] < 0;
            bool inside = true;
            for (int32_t axis = 0; axis < 3; ++axis) {
                inside = inside && cube[axis] + step[axis] >= 0 && cube[axis] + step[axis] < cubes[axis];
            }
            if (earlier && inside) {
                return true;
            }
        }
    }
    return false;
}
// For each cube case, its cut edges in the order the triangle list first
// names them, and each corner of the list as a place in that order: a cube
// then costs one edge lookup per cut edge, and vertices are still welded in
// the order the list first reaches each edge.
struct CaseEdges {
    uint8_t edgeCount;
    uint8_t edges[12];
    uint8_t cornerCount;
    uint8_t place[15];
    // away from the grid's faces: the edges (places) an earlier cube already
    // gave a vertex, and those this cube makes, in first-use order
    uint8_t sharedCount;
    uint8_t shared[12];
    uint8_t newCount;
    uint8_t fresh[12];
};
struct PolygoniseTables {
    EdgeGeometry edge[12];
    CaseEdges cases[256];
    // the cube index from the sign bits of samples k and k + 1 of the four
    // rows [di][dj], as bits 2 (2 di + dj) and 2 (2 di + dj) + 1
    uint8_t caseOfRowPairs[256];
};

PolygoniseTables makePolygoniseTables() {
    using namespace marching;
    PolygoniseTables t{};
    for (int32_t e = 0; e < 12; ++e) {
        const int32_t a = edgeCorners[e][0];
        const int32_t b = edgeCorners[e][1];
        const int32_t axis = cornerOffsets[b][0] != cornerOffsets[a][0]   ? 0
                             : cornerOffsets[b][1] != cornerOffsets[a][1] ? 1
                                                                          : 2;
        t.edge[e] = EdgeGeometry{cornerOffsets[a][0], cornerOffsets[a][1], cornerOffsets[a][2], axis, a, b};
    }
    for (uint32_t pairs = 0; pairs < 256; ++pairs) {
        uint32_t cubeIndex = 0;
        for (int32_t corner = 0; corner < 8; ++corner) {
            const int32_t* o = cornerOffsets[corner];
            cubeIndex |= (pairs >> (2 * (2 * o[0] + o[1]) + o[2]) & 1u) << corner;
        }
        t.caseOfRowPairs[pairs] = static_cast<uint8_t>(cubeIndex);
    }
    for (int32_t c = 0; c < 256; ++c) {
        CaseEdges& entry = t.cases[c];
        int8_t placeOf[12];
        std::fill_n(placeOf, 12, int8_t{-1});
        for (int32_t n = 0; n < 15 && triangleTable[c][n] != -1; ++n) {
            const int32_t e = triangleTable[c][n];
            if (placeOf[e] < 0) {
                placeOf[e] = static_cast<int8_t>(entry.edgeCount);
                entry.edges[entry.edgeCount++] = static_cast<uint8_t>(e);
            }
            entry.place[entry.cornerCount++] = static_cast<uint8_t>(placeOf[e]);
        }
        for (int32_t u = 0; u < entry.edgeCount; ++u) {
            // any cube at least one cube away from every face of a grid of 4
            constexpr int32_t box[3] = {4, 4, 4};
            if (sharedWithEarlierCube(t.edge[entry.edges[u]], 1, 1, 1, box)) {
                entry.shared[entry.sharedCount++] = static_cast<uint8_t>(u);
            } else {
                entry.fresh[entry.newCount++] = static_cast<uint8_t>(u);
            }
        }
    }
    return t;
}

const PolygoniseTables& polygoniseTables() {
    static const PolygoniseTables tables = makePolygoniseTables();
    return tables;
}

// Samples of several rows collected for one DensitySampler batch. For a
// classification, the runs of sign bits they settle; for exact values,
// where each value goes. One per thread, emptied by forThisThread.
struct SampleGather {
    struct Run {
        uint64_t* signs; // the row's sign words
        float* values;   // the row's values (base sums once classified)
        uint8_t* layers; // the row's summed layer counts
        int32_t from;    // first sample index k of the run in the row
        int32_t start;   // its first sample in the batch
        int32_t length;
    };
    std::vector<float> x, y, z;
    std::vector<Run> runs;
    std::vector<uint8_t> above;
    std::vector<float> exactValues;
    std::vector<float*> valueOut;
    std::vector<float> partialSum;      // per sample: its classification's base sum
    std::vector<uint8_t> partialLayers; // and over how many layers

    DensitySampler::PartialSums partial() {
        partialSum.resize(x.size());
        partialLayers.resize(x.size());
        return {partialSum.data(), partialLayers.data()};
    }

    static SampleGather& forThisThread() {
        thread_local SampleGather gather;
        gather.x.clear();
        gather.y.clear();
        gather.z.clear();
        gather.runs.clear();
        gather.valueOut.clear();
        gather.partialSum.clear();
        gather.partialLayers.clear();
        return gather;
    }
    // Samples from .. to - 1 of a row at (px, py), at positions zs[k], whose
    // signs are bits k of signs.
    void addRun(float px, float py, const float* zs, int32_t from, int32_t to, uint64_t* signs, float* values,
                uint8_t* layers) {
        if (to <= from) {
            return;
        }
        const size_t base = x.size();
        runs.push_back(Run{signs, values, layers, from, static_cast<int32_t>(base), to - from});
        const size_t grown = base + static_cast<size_t>(to - from);
        x.resize(grown, px);
        y.resize(grown, py);
        z.insert(z.end(), zs + from, zs + to);
    }
    // A sample whose exact density goes to *value, which has summed its
    // first layers base layers to sum.
    void addExact(float px, float py, float pz, float* value, uint8_t layers, float sum) {
        x.push_back(px);
        y.push_back(py);
        z.push_back(pz);
        valueOut.push_back(value);
        partialLayers.push_back(layers);
        partialSum.push_back(sum);
    }
    int32_t count() const { return static_cast<int32_t>(x.size()); }
    uint8_t* aboveFlags() {
        above.resize(x.size());
        return above.data();
    }
};

class StreamedBuild {
public:
    // Builds the cubes of box (the whole grid or a part of it) into indices
    // and the welded positions; rowEnds, when given, gets where each row of
    // cubes (x, y) of the box ends in indices.
    StreamedBuild(MarchingCubes& target, const BuildControl& steering, const CubeBox& box,
                  std::vector<uint32_t>& indexList, std::vector<uint32_t>* rowEndList = nullptr)
        : planet(target), control(steering), sampler(target, target.noiseSettings),
          n(planet.gridDetail), origin{box.from[0], box.from[1], box.from[2]}, cubes{box.to[0] - box.from[0],
                                                                                     box.to[1] - box.from[1],
                                                                                     box.to[2] - box.from[2]},
          sx(cubes[0] + 1), sy(cubes[1] + 1), sz(cubes[2] + 1), indices(indexList), rowEnds(rowEndList) {}

    BuildStatus run();
    std::vector<glm::vec3> takePositions() { return std::move(positions); }
    // Where each slab's triangles and vertices begin in the mesh arrays.
    using SlabStart = SlabChunk::SlabStart;
    std::vector<SlabStart> takeSlabStarts() { return std::move(slabStarts); }
    // Chunks polygonised at once: about one per worker, and their edge slots
    // within a few tens of megabytes.
    static int32_t chunksFor(int32_t workers, size_t edgeSlotBytes);

private:
    // Rows first .. last - 1 of the planes from `plane` on (row r is plane
    // plane + r / sy, row r % sy), as one batch of samples.
    void classifyRows(PlaneRing& ring, int32_t plane, int32_t first, int32_t last);
    void finishRows(PlaneRing& ring, int32_t plane, int32_t first, int32_t last);
    // Signs from the radius for row (i, j); the undecided samples join `gather`.
    void classifyByRadius(PlaneRing& ring, int32_t i, int32_t j, SampleGather& gather);
    // The samples of row (i, j) that need their exact value join `gather`.
    void gatherExact(PlaneRing& ring, int32_t i, int32_t j, SampleGather& gather);
    void polygoniseSlab(PlaneRing& ring, int32_t i, SlabChunk& chunk) const;
    void emitCube(const CubeRows& rows, int32_t i, int32_t j, int32_t k, SlabChunk& chunk) const;
    // Polygonises slabs from .. to - 1 in chunks at once and appends them to
    // the mesh in walk order; false, with the planet's overBudgetVertices
    // set, when a slab took the mesh past its budget.
    bool polygoniseSlabs(PlaneRing& ring, int32_t from, int32_t to);
    // The same on this thread alone, straight into the mesh: one chunk for
    // the whole walk, which needs no join.
    bool polygoniseSlabsInOrder(PlaneRing& ring, int32_t from, int32_t to);
    // Whether slabs from `slab` on, whose starts are in starts and whose
    // last one ends at vertex end, kept the mesh within its budget; else the
    // planet's overBudgetVertices is the count at the end of the first that
    // crossed it.
    // note: checked per slab, as a walk in order stops: the mesh stops at
    // most one batch of slabs past its budget, well within a second of
    // crossing it
    bool withinBudget(const std::vector<SlabStart>& starts, size_t slab, size_t end) const;
    BuildStatus stream();
    // Planes per batch, and whether one thread emits every slab, for this
    // many workers (with two or fewer, the other one classifies ahead).
    int32_t planesPerBatch(int32_t workers, bool inChunks) const;
    // Appends the chunks used[0 .. count), numbered after previous, to the mesh.
    void joinChunks(SlabChunk* const* used, int32_t count);
    void reportProgress(int32_t planesDone) const;

    MarchingCubes& planet;
    const BuildControl& control;
    const DensitySampler sampler;
    const int32_t n;          // cubes per axis of the whole grid
    const int32_t origin[3];  // the box's first cube, in grid indices
    const int32_t cubes[3];   // the box's cubes per axis
    const int32_t sx, sy, sz; // its samples per axis
    // Below, i, j and k count samples and cubes from the box's first one;
    // sample positions and the polygoniser's arithmetic use grid indices.
    std::vector<float> positionsOfIndex[3]; // per axis, of box index
    int32_t firstZeroOrAbove = 0;           // first box index along z whose position is >= 0
    std::vector<uint32_t>& indices;
    std::vector<uint32_t>* rowEnds;
    std::vector<glm::vec3> positions;
    std::vector<SlabStart> slabStarts;
    // a grid step is far more than a key's millionth in mesh space, so points
    // of parallel edges never share a key (2.3 / n > 2e-6 for n up to 10^6)
    const bool keysApartByAStep = n <= 100000;
    // per chunk, per grid edge of two planes, [i & 1][j][k][axis]: its vertex
    // (read only where an earlier cube wrote it, so left uninitialised)
    size_t edgeSlots = 0;
    std::vector<std::unique_ptr<SlabChunk>> chunks; // the ones in use, then spares
    SlabChunk* lastJoined = nullptr; // the chunk of the slab emitted last, kept for the next join
    // with two workers or fewer the slabs are emitted in order, the other
    // worker classifying ahead: a join would cost more than it gains there
    std::unique_ptr<SlabChunk> inOrder; // holds the mesh arrays while they are emitted
    bool inChunks = false;              // chosen by the workers and the batch size
    TextKeyNumbers textKeys;            // every text key of the mesh so far, with its vertex
};

void StreamedBuild::classifyByRadius(PlaneRing& ring, int32_t i, int32_t j, SampleGather& gather) {
    uint64_t* bits = ring.signRow(i, j);
    ring.noteWritten(i, j);
    std::fill_n(bits, ring.words, uint64_t{0});
    const float x = positionsOfIndex[0][i];
    const float y = positionsOfIndex[1][j];
    const double rowRadiusSquared = double{x} * x + double{y} * y;
    // the radius alone settles most samples; along a row r^2 falls until z
    // passes 0 and rises after, so each half is a run of samples above 0, a
    // run of undecided ones and a run of solid ones (in that order walking in
    // from its outer end), found by binary search
    auto sign = [&](int32_t k) {
        const double z = positionsOfIndex[2][k];
        return sampler.signFromRadius(rowRadiusSquared + z * z);
    };
    // note: written with selects rather than branches, which a search
    // mispredicts about every other step
    auto firstWhere = [](int32_t from, int32_t to, auto&& holds) {
        for (int32_t length = to - from; length > 0;) {
            const int32_t half = length / 2;
            const bool found = holds(from + half);
            from = found ? from : from + half + 1;
            length = found ? half : length - half - 1;
        }
        return from;
    };
    const int32_t middle = firstZeroOrAbove;
    // a row whose samples nearest z = 0 lie above 0 lies above 0 all along
    // (about a third of the rows, in the grid's corners)
    const int32_t side = sz;
    const bool allAbove = (middle == 0 || sign(middle - 1) > 0) && (middle == side || sign(middle) > 0);
    const int32_t innerStart =
        allAbove ? middle : firstWhere(0, middle, [&](int32_t k) { return sign(k) <= 0; });
    const int32_t solidStart =
        allAbove ? middle : firstWhere(innerStart, middle, [&](int32_t k) { return sign(k) == 0; });
    const int32_t solidEnd =
        allAbove ? middle : firstWhere(middle, side, [&](int32_t k) { return sign(k) != 0; });
    const int32_t outerStart =
        allAbove ? middle : firstWhere(solidEnd, side, [&](int32_t k) { return sign(k) > 0; });
    setBits(bits, 0, innerStart);
    setBits(bits, outerStart, side);
    ring.runsOf(i, j) = PlaneRing::NoiseRuns{innerStart, solidStart, solidEnd, outerStart};
    float* values = ring.valueRow(i, j);
    uint8_t* layers = ring.layerRow(i, j);
    gather.addRun(x, y, positionsOfIndex[2].data(), innerStart, solidStart, bits, values, layers);
    gather.addRun(x, y, positionsOfIndex[2].data(), solidEnd, outerStart, bits, values, layers);
}

void StreamedBuild::classifyRows(PlaneRing& ring, int32_t plane, int32_t first, int32_t last) {
    SampleGather& gather = SampleGather::forThisThread();
    for (int32_t r = first, i = plane + first / sy, j = first % sy; r < last; ++r) {
        classifyByRadius(ring, i, j, gather);
        if (++j == sy) {
            j = 0;
            ++i;
        }
    }
    uint8_t* above = gather.aboveFlags();
    const DensitySampler::PartialSums partial = gather.partial();
    const int64_t terms = sampler.classifyBatch(gather.x.data(), gather.y.data(), gather.z.data(),
                                                gather.count(), above, &partial);
    for (const SampleGather::Run& run : gather.runs) {
        orFlagsIntoBits(run.signs, run.from, above + run.start, run.length);
        // the base sums, for the exact values of the cut edges' ends
        std::copy_n(&partial.sum[run.start], run.length, run.values + run.from);
        std::copy_n(&partial.layers[run.start], run.length, run.layers + run.from);
    }
    // note: counted once a batch, not once a row: the counters are shared
    // between the workers, and an atomic add per row cost more than the row
    if (control.counts != nullptr) {
        const int64_t samples = int64_t{last - first} * sz;
        control.counts->samples += samples;
        control.counts->signByRadius += samples - gather.count();
        control.counts->signByNoise += gather.count();
        control.counts->terrainNoiseTerms += terms;
    }
}

void StreamedBuild::finishRows(PlaneRing& ring, int32_t plane, int32_t first, int32_t last) {
    SampleGather& gather = SampleGather::forThisThread();
    for (int32_t r = first, i = plane + first / sy, j = first % sy; r < last; ++r) {
        gatherExact(ring, i, j, gather);
        if (++j == sy) {
            j = 0;
            ++i;
        }
    }
    const int32_t count = gather.count();
    gather.exactValues.resize(static_cast<size_t>(count));
    const DensitySampler::PartialSums partial{gather.partialSum.data(), gather.partialLayers.data()};
    const int64_t terms = sampler.exactBatch(gather.x.data(), gather.y.data(), gather.z.data(), count,
                                             gather.exactValues.data(), &partial);
    if (control.counts != nullptr) {
        control.counts->exactValues += count;
        control.counts->terrainNoiseTerms += terms;
    }
    for (int32_t p = 0; p < count; ++p) {
        *gather.valueOut[p] = gather.exactValues[p];
    }
}

void StreamedBuild::gatherExact(PlaneRing& ring, int32_t i, int32_t j, SampleGather& gather) {
    ring.expectHeld(i, j);
    for (const auto& [ni, nj] :
         {std::pair{i - 1, j}, std::pair{i + 1, j}, std::pair{i, j - 1}, std::pair{i, j + 1}}) {
        if (ni >= 0 && ni < sx && nj >= 0 && nj < sy) {
            ring.expectHeld(ni, nj);
        }
    }
    const uint64_t* own = ring.signRow(i, j);
    float* values = ring.valueRow(i, j);
    const uint8_t* layers = ring.layerRow(i, j);
    const PlaneRing::NoiseRuns runs = ring.runsOf(i, j);
    // note: the polygoniser interpolates only along cut edges, so a sample
    // needs its exact value only when one of its six axis neighbours has the
    // other sign; the sign alone classifies the other corners of a cut cube
    const uint64_t* neighbours[4] = {
        i > 0 ? ring.signRow(i - 1, j) : nullptr,
        i + 1 < sx ? ring.signRow(i + 1, j) : nullptr,
        j > 0 ? ring.signRow(i, j - 1) : nullptr,
        j + 1 < sy ? ring.signRow(i, j + 1) : nullptr,
    };
    const int32_t side = sz;
    const float x = positionsOfIndex[0][i];
    const float y = positionsOfIndex[1][j];
    for (size_t w = 0; w < ring.words; ++w) {
        uint64_t differs =
            (shiftedDown(own, w, own) ^ own[w]) | (shiftedUp(own, w, ring.words, side, own) ^ own[w]);
        for (const uint64_t* other : neighbours) {
            if (other != nullptr) {
                differs |= other[w] ^ own[w];
            }
        }
        if (w + 1 == ring.words && side % 64 != 0) {
            differs &= (uint64_t{1} << (side % 64)) - 1;
        }
        while (differs != 0) {
            const int32_t k = static_cast<int32_t>(w * 64) + std::countr_zero(differs);
            differs &= differs - 1;
            // a sample the radius settled has summed nothing
            const bool summed = runs.contain(k);
            gather.addExact(x, y, positionsOfIndex[2][k], &values[k], summed ? layers[k] : uint8_t{0},
                            summed ? values[k] : 0.0f);
        }
    }
}

void StreamedBuild::polygoniseSlab(PlaneRing& ring, int32_t i, SlabChunk& chunk) const {
    chunk.welder.beginSlab();
    chunk.slabStarts.push_back(
        SlabChunk::SlabStart{chunk.indices.size(), static_cast<uint32_t>(chunk.positions.size())});
    const int32_t nz = cubes[2];
    // Bit k of word w of a row of cubes: cube k is cut (its eight samples
    // are not all above 0 nor all not).
    auto cutWords = [&](int32_t j, uint64_t* cut) {
        ring.expectHeld(i, j);
        ring.expectHeld(i, j + 1);
        ring.expectHeld(i + 1, j);
        ring.expectHeld(i + 1, j + 1);
        const uint64_t* r00 = ring.signRow(i, j);
        const uint64_t* r01 = ring.signRow(i, j + 1);
        const uint64_t* r10 = ring.signRow(i + 1, j);
        const uint64_t* r11 = ring.signRow(i + 1, j + 1);
        auto allAbove = [&](size_t v) { return r00[v] & r01[v] & r10[v] & r11[v]; };
        auto noneAbove = [&](size_t v) { return ~(r00[v] | r01[v] | r10[v] | r11[v]); };
        for (size_t w = 0; w < ring.words; ++w) {
            const uint64_t all = allAbove(w);
            const uint64_t none = noneAbove(w);
            const uint64_t allNext = all >> 1 | (w + 1 < ring.words ? allAbove(w + 1) << 63 : 0);
            const uint64_t noneNext = none >> 1 | (w + 1 < ring.words ? noneAbove(w + 1) << 63 : 0);
            cut[w] = ~((all & allNext) | (none & noneNext));
            // cubes k = 0 .. nz - 1 only
            const int32_t first = static_cast<int32_t>(w * 64);
            if (nz - first < 64) {
                cut[w] &= nz - first <= 0 ? 0 : (uint64_t{1} << (nz - first)) - 1;
            }
        }
    };
    // note: the exact values were just written by another thread, so a
    // cube's first read of them misses the cache; the lines the next row
    // of cubes reads are fetched while this row is emitted
    auto prefetchValues = [&](int32_t j, const uint64_t* cut) {
        const float* rows[4] = {ring.valueRow(i, j), ring.valueRow(i, j + 1), ring.valueRow(i + 1, j),
                                ring.valueRow(i + 1, j + 1)};
        constexpr int32_t floatsPerLine = 16;
        for (size_t w = 0; w < ring.words; ++w) {
            for (int32_t part = 0; part < 64 / floatsPerLine; ++part) {
                if ((cut[w] >> (part * floatsPerLine) & 0xFFFFu) != 0) {
                    const size_t k = w * 64 + static_cast<size_t>(part * floatsPerLine);
                    for (const float* row : rows) {
                        __builtin_prefetch(row + k);
                    }
                }
            }
        }
    };
    std::vector<uint64_t>& current = chunk.cutScratch[0];
    std::vector<uint64_t>& next = chunk.cutScratch[1];
    current.resize(ring.words);
    next.resize(ring.words);
    cutWords(0, current.data());
    for (int32_t j = 0; j < cubes[1]; ++j) {
        if (j + 1 < cubes[1]) {
            cutWords(j + 1, next.data());
            prefetchValues(j + 1, next.data());
        }
        // the four rows of this row of cubes, indexed [di][dj]
        const CubeRows rows = {{{ring.signRow(i, j), ring.signRow(i, j + 1)},
                                {ring.signRow(i + 1, j), ring.signRow(i + 1, j + 1)}},
                               {{ring.valueRow(i, j), ring.valueRow(i, j + 1)},
                                {ring.valueRow(i + 1, j), ring.valueRow(i + 1, j + 1)}}};
        for (size_t w = 0; w < ring.words; ++w) {
            const int32_t first = static_cast<int32_t>(w * 64);
            for (uint64_t cut = current[w]; cut != 0; cut &= cut - 1) {
                emitCube(rows, i, j, first + std::countr_zero(cut), chunk);
            }
        }
        if (rowEnds != nullptr) {
            chunk.rowEnds.push_back(static_cast<uint32_t>(chunk.indices.size()));
        }
        std::swap(current, next);
    }
}

void StreamedBuild::emitCube(const CubeRows& rows, int32_t i, int32_t j, int32_t k, SlabChunk& chunk) const {
    using namespace marching;
    // the sign bits give the cube's case: two bits (samples k and k + 1)
    // from each of the four rows, then a table
    const size_t word = static_cast<size_t>(k >> 6);
    const int32_t bit = k & 63;
    auto pairOf = [&](const uint64_t* row) {
        uint64_t bits = row[word] >> bit;
        if (bit == 63) {
            // k + 1 <= nz, so the row has the next word
            bits |= row[word + 1] << 1;
        }
        return static_cast<uint32_t>(bits & 3u);
    };
    const uint32_t pairs = pairOf(rows.signs[0][0]) | pairOf(rows.signs[0][1]) << 2 |
                           pairOf(rows.signs[1][0]) << 4 | pairOf(rows.signs[1][1]) << 6;
    const PolygoniseTables& tables = polygoniseTables();
    const CaseEdges& cut = tables.cases[tables.caseOfRowPairs[pairs]];

    // the reference polygoniseCube's arithmetic, step for step, once per
    // cut edge; exact values are read only at the ends of cut edges
    const float x = static_cast<float>(origin[0] + i);
    const float y = static_cast<float>(origin[1] + j);
    const float z = static_cast<float>(origin[2] + k);
    const float half = static_cast<float>(n) * 0.5f;
    auto slotNumber = [&](const EdgeGeometry& edge) {
        return ((static_cast<size_t>((i + edge.di) & 1) * sy + static_cast<size_t>(j + edge.dj)) * sz +
                static_cast<size_t>(k + edge.dk)) *
                   3 +
               static_cast<size_t>(edge.axis);
    };
    auto slotOf = [&](const EdgeGeometry& edge) -> uint32_t& { return chunk.edgeVertex[slotNumber(edge)]; };
    // the edges of the chunk's first plane: the slab before made their
    // vertices, unless the chunk starts the box
    const bool onFirstPlane = i == chunk.first && i > 0;
    auto makeVertex = [&](const EdgeGeometry& edge) {
        const int32_t a = edge.a;
        const int32_t b = edge.b;
        const glm::vec3 pa(x + static_cast<float>(cornerOffsets[a][0]),
                           y + static_cast<float>(cornerOffsets[a][1]),
                           z + static_cast<float>(cornerOffsets[a][2]));
        const glm::vec3 pb(x + static_cast<float>(cornerOffsets[b][0]),
                           y + static_cast<float>(cornerOffsets[b][1]),
                           z + static_cast<float>(cornerOffsets[b][2]));
        // both ends of a cut edge have their exact values (see gatherExact)
        const float va = rows.values[cornerOffsets[a][0]][cornerOffsets[a][1]][k + cornerOffsets[a][2]];
        const float vb = rows.values[cornerOffsets[b][0]][cornerOffsets[b][1]][k + cornerOffsets[b][2]];
        const float s = -va / (vb - va);
        const glm::vec3 p(pa.x + s * (pb.x - pa.x), pa.y + s * (pb.y - pa.y), pa.z + s * (pb.z - pa.z));
        const glm::vec3 point((p.x - half) / half * meshHalfExtent, (p.y - half) / half * meshHalfExtent,
                              (p.z - half) / half * meshHalfExtent);
        // the edge's ends mapped as the point is (s = 0 or 1), along its axis
        const int32_t axis = edge.axis;
        const float lowEnd = (pa[axis] - half) / half * meshHalfExtent;
        const float highEnd = (pb[axis] - half) / half * meshHalfExtent;
        const size_t made = chunk.positions.size();
        const uint32_t vertex = keysApartByAStep ? chunk.welder.weldOnEdge(point, axis, lowEnd, highEnd)
                                                 : chunk.welder.weld(point);
        if (onFirstPlane && edge.di == 0 && axis != 0 && vertex == made) {
            chunk.planeEdgeVertices.push_back(SlabChunk::PlaneEdgeVertex{vertex, slotNumber(edge)});
        }
        slotOf(edge) = vertex;
        return vertex;
    };
    uint32_t vertexAt[12] = {};
    // the chunk's walk begins at its first slab, as a box's does
    const bool interior =
        i > chunk.first && j > 0 && k > 0 && i + 1 < cubes[0] && j + 1 < cubes[1] && k + 1 < cubes[2];
    const int32_t walked[3] = {cubes[0] - chunk.first, cubes[1], cubes[2]};
    if (interior) {
        // note: which edges an earlier cube made is fixed by the case here,
        // so there is no branch on each edge
        for (int32_t u = 0; u < cut.sharedCount; ++u) {
            vertexAt[cut.shared[u]] = slotOf(tables.edge[cut.edges[cut.shared[u]]]);
        }
        for (int32_t u = 0; u < cut.newCount; ++u) {
            vertexAt[cut.fresh[u]] = makeVertex(tables.edge[cut.edges[cut.fresh[u]]]);
        }
    } else {
        for (int32_t u = 0; u < cut.edgeCount; ++u) {
            const EdgeGeometry& edge = tables.edge[cut.edges[u]];
            vertexAt[u] =
                sharedWithEarlierCube(edge, i - chunk.first, j, k, walked) ? slotOf(edge) : makeVertex(edge);
        }
    }
    // note: all fifteen places are written and the list then cut back, so
    // the copy has no exit that depends on the case
    std::vector<uint32_t>& list = chunk.indices;
    const size_t end = list.size();
    list.resize(end + 15);
    for (int32_t c = 0; c < 15; ++c) {
        list[end + static_cast<size_t>(c)] = vertexAt[cut.place[c]];
    }
    list.resize(end + cut.cornerCount);
}

int32_t StreamedBuild::planesPerBatch(int32_t workers, bool chunked) const {
    const size_t planeBytes = static_cast<size_t>(sy) * sz * sizeof(float);
    const size_t bytes =
        chunked ? batchBytes * static_cast<size_t>(std::clamp(workers / 4, 1, 4)) : batchBytes;
    return static_cast<int32_t>(std::clamp<size_t>(bytes / std::max<size_t>(planeBytes, 1), 2,
                                                   chunked ? largestBatchInChunks : largestBatchInOrder));
}

int32_t StreamedBuild::chunksFor(int32_t workers, size_t edgeSlotBytes) {
    constexpr size_t slotMemory = size_t{64} << 20;
    const size_t affordable = slotMemory / std::max<size_t>(edgeSlotBytes, 1);
    return static_cast<int32_t>(std::clamp<size_t>(affordable, 1, static_cast<size_t>(std::max(workers, 1))));
}

bool StreamedBuild::polygoniseSlabsInOrder(PlaneRing& ring, int32_t from, int32_t to) {
    if (!inOrder) {
        inOrder = std::make_unique<SlabChunk>(edgeSlots);
        inOrder->begin(0);
        inOrder->positions.swap(positions);
        inOrder->indices.swap(indices);
    }
    for (int32_t i = from; i < to; ++i) {
        polygoniseSlab(ring, i, *inOrder);
        if (!withinBudget(inOrder->slabStarts, inOrder->slabStarts.size() - 1, inOrder->positions.size())) {
            return false;
        }
    }
    return true;
}

bool StreamedBuild::withinBudget(const std::vector<SlabStart>& starts, size_t slab, size_t end) const {
    for (; slab < starts.size(); ++slab) {
        const size_t made = slab + 1 < starts.size() ? starts[slab + 1].vertex : end;
        if (made > planet.grantedVertices) {
            planet.overBudgetVertices = made;
            return false;
        }
    }
    return true;
}

bool StreamedBuild::polygoniseSlabs(PlaneRing& ring, int32_t from, int32_t to) {
    if (!inChunks) {
        return polygoniseSlabsInOrder(ring, from, to);
    }
    const int32_t workers = tbb::this_task_arena::max_concurrency();
    const int32_t slabs = to - from;
    const int32_t count = std::min(slabs, chunksFor(workers, edgeSlots * sizeof(uint32_t)));
    // the chunk joined last stays as it is: the first new chunk is joined to it
    std::vector<SlabChunk*> used;
    for (const std::unique_ptr<SlabChunk>& chunk : chunks) {
        if (chunk.get() != lastJoined && static_cast<int32_t>(used.size()) < count) {
            used.push_back(chunk.get());
        }
    }
    while (static_cast<int32_t>(used.size()) < count) {
        chunks.push_back(std::make_unique<SlabChunk>(edgeSlots));
        used.push_back(chunks.back().get());
    }
    auto emitChunk = [&](int32_t c) {
        const int32_t first = from + slabs * c / count;
        const int32_t end = from + slabs * (c + 1) / count;
        used[c]->begin(first);
        for (int32_t i = first; i < end; ++i) {
            polygoniseSlab(ring, i, *used[c]);
        }
    };
    tbb::parallel_for(0, count, emitChunk);
    const size_t slabsBefore = slabStarts.size();
    joinChunks(used.data(), count);
    return withinBudget(slabStarts, slabsBefore, positions.size());
}

void StreamedBuild::joinChunks(SlabChunk* const* used, int32_t count) {
    auto forEachChunk = [&](auto&& step) {
        tbb::parallel_for(0, count, [&](int32_t c) { step(c, c > 0 ? used[c - 1] : lastJoined); });
    };
    forEachChunk([&](int32_t c, const SlabChunk* previous) { findEarlierVertices(*used[c], previous); });
    // each chunk's new vertices are numbered after the chunks' before it
    std::vector<size_t> firstIndex(static_cast<size_t>(count));
    uint32_t vertexCount = static_cast<uint32_t>(positions.size());
    size_t indexCount = indices.size();
    bool textKeysMet = false;
    for (int32_t c = 0; c < count; ++c) {
        textKeysMet = textKeysMet || used[c]->hasTextKeys();
    }
    for (int32_t c = 0; c < count; ++c) {
        SlabChunk& chunk = *used[c];
        if (textKeysMet) {
            // note: a point far outside the grid's range (a huge grid, say)
            // welds by its text with any earlier one, so the chunks are
            // numbered one after the other
            vertexCount += numberNewVertices(chunk, vertexCount, &textKeys);
            numberEarlierVertices(chunk, c > 0 ? used[c - 1] : lastJoined);
        } else {
            chunk.firstNewNumber = vertexCount;
            vertexCount += newVertexCount(chunk);
        }
        firstIndex[static_cast<size_t>(c)] = indexCount;
        indexCount += chunk.indices.size();
    }
    if (!textKeysMet) {
        forEachChunk([&](int32_t c, const SlabChunk*) {
            numberNewVertices(*used[c], used[c]->firstNewNumber, nullptr);
        });
    }
    // then every chunk is written into the mesh at once
    positions.resize(vertexCount);
    indices.resize(indexCount);
    forEachChunk([&](int32_t c, const SlabChunk* previous) {
        if (!textKeysMet) {
            numberEarlierVertices(*used[c], previous);
        }
        writeNumberedChunk(*used[c], positions.data(), indices.data(), firstIndex[static_cast<size_t>(c)]);
    });
    for (int32_t c = 0; c < count; ++c) {
        const SlabChunk& chunk = *used[c];
        const size_t base = firstIndex[static_cast<size_t>(c)];
        for (size_t slab = 0; slab < chunk.slabStarts.size(); ++slab) {
            slabStarts.push_back(
                SlabStart{base + chunk.slabStarts[slab].index, chunk.slabFirstNumbers[slab]});
        }
        if (rowEnds != nullptr) {
            for (const uint32_t end : chunk.rowEnds) {
                rowEnds->push_back(static_cast<uint32_t>(base + end));
            }
        }
    }
    lastJoined = used[count - 1];
}

void StreamedBuild::reportProgress(int32_t planesDone) const {
    if (control.progress != nullptr) {
        control.progress->store(static_cast<float>(planesDone) / static_cast<float>(sx));
    }
}

BuildStatus StreamedBuild::run() {
    const BuildStatus status = stream();
    if (inOrder) {
        positions.swap(inOrder->positions);
        indices.swap(inOrder->indices);
        slabStarts = std::move(inOrder->slabStarts);
        if (rowEnds != nullptr) {
            rowEnds->insert(rowEnds->end(), inOrder->rowEnds.begin(), inOrder->rowEnds.end());
        }
        inOrder.reset();
    }
    return status;
}

BuildStatus StreamedBuild::stream() {
    for (int32_t axis = 0; axis < 3; ++axis) {
        std::vector<float>& list = positionsOfIndex[axis];
        list.resize(static_cast<size_t>(cubes[axis]) + 1);
        for (int32_t index = 0; index <= cubes[axis]; ++index) {
            list[static_cast<size_t>(index)] = planet.samplePosition(origin[axis] + index);
        }
    }
    const std::vector<float>& zs = positionsOfIndex[2];
    firstZeroOrAbove = static_cast<int32_t>(
        std::partition_point(zs.begin(), zs.end(), [](float p) { return p < 0.0f; }) - zs.begin());
    edgeSlots = static_cast<size_t>(2) * sy * sz * 3;
    // as much room as the mesh arrays have, so that the points are not
    // copied and their pages touched twice as the array doubles (a part of
    // the grid grows its own)
    if (cubes[0] == n && cubes[1] == n && cubes[2] == n) {
        positions.reserve(std::max(planet.vertices.capacity(), MarchingCubes::reservedVertexCount(n)));
    }

    const int32_t workers = tbb::this_task_arena::max_concurrency();
    inChunks = workers > 2 && planesPerBatch(workers, true) >= fewestChunkedSlabs;
    const int32_t batch = planesPerBatch(workers, inChunks);
    // planes in use at once: the slabs being polygonised (a batch and one
    // plane) while the next batch is classified and finished ahead of them
    PlaneRing ring(sx, sy, sz, 2 * batch + 3);

    struct Batch {
        int32_t from, to;             // planes to classify
        int32_t finishFrom, finishTo; // planes to finish
    };
    int32_t classified = 0;  // planes 0 .. classified - 1 have their signs
    int32_t finished = 0;    // planes 0 .. finished - 1 have every needed exact value
    int32_t polygonised = 0; // slabs 0 .. polygonised - 1 are emitted
    auto nextBatch = [&] {
        Batch next;
        next.from = classified;
        next.to = std::min(sx, classified + batch);
        // a plane can be finished once both its neighbours have their signs
        next.finishFrom = finished;
        next.finishTo = next.to == sx ? sx : next.to - 1;
        return next;
    };
    // classify, then finish, row by row on the worker pool
    const int32_t rowsPerTask = std::clamp(mostSamplesPerTask / sz, 1, mostRowsPerTask);
    auto produce = [&](const Batch& work) {
        const int32_t rows = (work.to - work.from) * sy;
        tbb::parallel_for(tbb::blocked_range<int32_t>(0, rows, rowsPerTask),
                          [&](const tbb::blocked_range<int32_t>& range) {
                              classifyRows(ring, work.from, range.begin(), range.end());
                          });
        const int32_t rowsToFinish = (work.finishTo - work.finishFrom) * sy;
        tbb::parallel_for(tbb::blocked_range<int32_t>(0, rowsToFinish, rowsPerTask),
                          [&](const tbb::blocked_range<int32_t>& range) {
                              finishRows(ring, work.finishFrom, range.begin(), range.end());
                          });
    };

    const Batch first = nextBatch();
    produce(first);
    classified = first.to;
    finished = first.finishTo;
    tbb::task_group ahead;
    while (polygonised < cubes[0]) {
        if (control.cancel != nullptr && control.cancel->load()) {
            return BuildStatus::Cancelled;
        }
        // the next batch runs on the pool while this thread emits the slabs
        // whose two planes are finished, in walk order
        const int32_t ready = finished;
        const bool producing = classified < sx;
        const Batch next = producing ? nextBatch() : Batch{};
        if (producing) {
            assert(next.to - polygonised <= ring.planes &&
                   "the ring holds every plane from the slab being emitted to the last one classified");
            ahead.run([&produce, next] { produce(next); });
        }
        const int32_t emittable = std::min(ready - 1, cubes[0]);
        if (polygonised < emittable) {
            const bool withinBudget = polygoniseSlabs(ring, polygonised, emittable);
            polygonised = emittable;
            if (!withinBudget) {
                ahead.wait();
                return BuildStatus::OverBudget;
            }
        }
        ahead.wait();
        if (producing) {
            classified = next.to;
            finished = next.finishTo;
        }
        reportProgress(polygonised);
    }
    return BuildStatus::Built;
}

// sumTriangleNormals in parts at once, about one per worker. A triangle of
// slab s uses only vertices made while slabs s - 1 and s were emitted (the
// edges it shares lie on plane s; keys of points two slabs apart never meet),
// so the vertices are split at slab starts into runs of about equal size:
// the run from slab a's first vertex to slab b's takes the triangles of
// slabs a .. b. Each vertex sums its triangles in index order, as
// sumTriangleNormals does.
void sumNormalsInParts(MarchingCubes& planet, const std::vector<StreamedBuild::SlabStart>& slabs) {
    const size_t counted = planet.countedIndices();
    const uint32_t vertexCount = static_cast<uint32_t>(planet.vertices.size());
    const size_t parts =
        std::min<size_t>(static_cast<size_t>(tbb::this_task_arena::max_concurrency()), slabs.size() / 2);
    if (parts < 2 || counted != planet.indices.size()) {
        planet.sumTriangleNormals();
        return;
    }
    // splits[p]: the slab the part p's vertices start at (part 0 at vertex 0)
    std::vector<size_t> splits{0};
    for (size_t slab = 1; slab < slabs.size() && splits.size() < parts; ++slab) {
        if (slabs[slab].vertex >= vertexCount / parts * splits.size()) {
            splits.push_back(slab);
        }
    }
    tbb::parallel_for(size_t{0}, splits.size(), [&](size_t p) {
        const bool last = p + 1 == splits.size();
        const size_t from = splits[p];
        const size_t to = last ? slabs.size() : splits[p + 1];
        const size_t firstIndex = p == 0 ? 0 : slabs[from].index;
        const size_t endIndex = to + 1 < slabs.size() ? slabs[to + 1].index : counted;
        planet.sumTriangleNormals(firstIndex, endIndex, p == 0 ? 0 : slabs[from].vertex,
                                  last ? vertexCount : slabs[to].vertex);
    });
}

} // namespace

BuildStatus MarchingCubes::buildMeshArrays(const BuildControl& control) {
    // note: the last build's vertex records stay until the new ones are
    // written over them, so the resize below zeroes only what the mesh grew
    // by (megabytes, on one thread); every early end empties them
    indices.clear();
    vertexLookup.clear();
    nonFiniteCount = 0;
    grantedVertices = vertexBudget != 0 ? vertexBudget : meshBudget::affordableVertexCount();
    overBudgetVertices = 0;
    if (gridDetail < 1) {
        vertices.clear();
        return BuildStatus::OutOfMemory;
    }
    // note: the standard containers and TBB report exhaustion by throwing; it
    // is caught here, where the caller can still keep the last mesh.
    try {
        std::optional<tbb::task_arena> arena;
        if (fillWorkers != 0) {
            arena.emplace(static_cast<int>(fillWorkers));
        }
        // every stage runs on the build's workers
        auto onWorkers = [&](auto&& work) {
            if (arena) {
                arena->execute(work);
            } else {
                work();
            }
        };
        std::vector<glm::vec3> positions;
        std::vector<StreamedBuild::SlabStart> slabStarts;
        {
            const CubeBox whole = {{0, 0, 0}, {gridDetail, gridDetail, gridDetail}};
            StreamedBuild build(*this, control, whole, indices);
            BuildStatus status = BuildStatus::Built;
            // note: signs, exact corners and the cut cubes' triangles are one
            // streamed pass, reported as the fill stage
            runStage(stageListener, BuildStage::Fill, [&] { onWorkers([&] { status = build.run(); }); });
            if (status != BuildStatus::Built) {
                vertices.clear();
                return status;
            }
            positions = build.takePositions();
            slabStarts = build.takeSlabStarts();
        }
        runStage(stageListener, BuildStage::Mesh, [&] {
            // the vertex records, numbered as their keys first occurred
            vertices.resize(positions.size());
            onWorkers([&] {
                tbb::parallel_for(tbb::blocked_range<size_t>(0, positions.size(), 8192),
                                  [&](const tbb::blocked_range<size_t>& range) {
                                      for (size_t v = range.begin(); v < range.end(); ++v) {
                                          Vertex record = newVertex;
                                          record.position = positions[v];
                                          vertices[v] = record;
                                      }
                                  });
            });
            positions = std::vector<glm::vec3>();
            // note: after a much larger grid the index array would keep its capacity; give it back
            if (indices.capacity() > 2 * indices.size()) {
                indices.shrink_to_fit();
            }
        });
        // every normal starts at zero: each vertex was just created; the sums
        // follow the triangle order, and then each vertex is normalised on
        // its own, so that step runs in parallel
        runStage(stageListener, BuildStage::Normals, [&] {
            onWorkers([&] { sumNormalsInParts(*this, slabStarts); });
            onWorkers([&] {
                tbb::parallel_for(tbb::blocked_range<size_t>(0, vertices.size(), 8192),
                                  [&](const tbb::blocked_range<size_t>& range) {
                                      for (size_t v = range.begin(); v < range.end(); ++v) {
                                          normaliseSummedNormal(vertices[v]);
                                      }
                                  });
            });
        });
    } catch (const std::bad_alloc&) {
        vertices = std::vector<Vertex>();
        indices = std::vector<uint32_t>();
        return BuildStatus::OutOfMemory;
    }
    nonFiniteSamples = nonFiniteCount.load();
    if (control.progress != nullptr) {
        control.progress->store(1.0f);
    }
    return BuildStatus::Built;
}

Vertex marchingCubesVertex(const glm::vec3& position) {
    Vertex record = newVertex;
    record.position = position;
    return record;
}

BuildStatus buildCubeBox(MarchingCubes& planet, const CubeBox& box, BoxMesh& mesh,
                         const BuildControl& control) {
    mesh = BoxMesh();
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (box.from[axis] < 0 || box.to[axis] > planet.gridDetail || box.from[axis] >= box.to[axis]) {
            return BuildStatus::OutOfMemory;
        }
    }
    planet.nonFiniteCount = 0;
    // a brick is held to the same budget as a whole build: what memory holds, or the one asked for
    planet.grantedVertices =
        planet.vertexBudget != 0 ? planet.vertexBudget : meshBudget::affordableVertexCount();
    planet.overBudgetVertices = 0;
    try {
        std::optional<tbb::task_arena> arena;
        if (planet.fillWorkers != 0) {
            arena.emplace(static_cast<int>(planet.fillWorkers));
        }
        StreamedBuild build(planet, control, box, mesh.indices, &mesh.rowEnds);
        BuildStatus status = BuildStatus::Built;
        auto work = [&] { status = build.run(); };
        if (arena) {
            arena->execute(work);
        } else {
            work();
        }
        if (status != BuildStatus::Built) {
            mesh = BoxMesh();
            return status;
        }
        mesh.positions = build.takePositions();
    } catch (const std::bad_alloc&) {
        mesh = BoxMesh();
        return BuildStatus::OutOfMemory;
    }
    planet.nonFiniteSamples = planet.nonFiniteCount.load();
    return BuildStatus::Built;
}
