// Slabs polygonised apart, on several threads, and joined into the very mesh
// the walk in order makes.
//
// The walk (x, then y, then z) numbers vertices as their keys first occur, so
// the slabs of a grid can be emitted at once only if their vertices are
// numbered again afterwards. A chunk of consecutive slabs a .. b - 1 is
// emitted as if the grid began at plane a: its own welder, edge slots and
// arrays. Its vertices that the walk had already made all lie in its first
// slab, and are found without a search:
// - points of plane a's edges: slab a - 1 made them, and the chunk before
//   names them in its edge slots;
// - points that weld across plane a (a sample that is 0, or within a key's
//   millionth of it): slab a - 1's welder table holds their keys;
// - points outside the fast key range take their "%f" text, which the whole
//   build shares: those are looked up among all earlier chunks.
// Every other vertex is new, and new vertices keep their order, so numbering
// them after the earlier chunks' gives the walk's numbers; the indices are
// renumbered as they are copied into the mesh.
//
// Cost: a few passes over a chunk's vertices and one over its indices, and
// one key lookup for each vertex of its first slab; only a running sum over
// the chunks is not shared out among the workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "marching/VertexWelder.h"

// One chunk's mesh as emitted, in its own numbering, and what joining it needs.
// Not movable: the welder refers to positions.
struct SlabChunk {
    struct SlabStart {
        size_t index;    // the slab's first index in indices
        uint32_t vertex; // the first vertex made while it was emitted
    };
    // A vertex the chunk made for an edge of its first plane, and that edge's slot.
    struct PlaneEdgeVertex {
        uint32_t vertex;
        size_t slot;
    };

    explicit SlabChunk(size_t edgeSlots) : edgeVertex(new uint32_t[edgeSlots]) {}
    SlabChunk(const SlabChunk&) = delete;
    SlabChunk& operator=(const SlabChunk&) = delete;

    // Empties the chunk for slabs from firstSlab on.
    void begin(int32_t firstSlab);
    // Whether a point of the chunk took its "%f" text key.
    bool hasTextKeys() const;

    int32_t first = 0;                      // its first slab (box index)
    std::vector<glm::vec3> positions;       // welded within the chunk, in first-use order
    std::vector<uint32_t> indices;          // into positions
    VertexWelder welder{positions};         // keys of the chunk's last two slabs
    std::unique_ptr<uint32_t[]> edgeVertex; // per grid edge of two planes: its vertex in positions
    std::vector<SlabStart> slabStarts;      // one per slab emitted
    std::vector<uint32_t> rowEnds;          // per row of cubes: where its triangles end in indices
    std::vector<PlaneEdgeVertex> planeEdgeVertices;
    std::vector<uint64_t> cutScratch[2]; // cut-cube bits of two rows of cubes
    // For each vertex, the previous chunk's vertex it is, or UINT32_MAX.
    std::vector<uint32_t> earlier;
    size_t earlierCount = 0;
    // Each vertex's number in the whole mesh, and per slab the number the
    // walk gives the first vertex it makes.
    std::vector<uint32_t> numberOf;
    std::vector<uint32_t> slabFirstNumbers;
    uint32_t firstNewNumber = 0; // the number of its first new vertex
};

using TextKeyNumbers = std::unordered_map<std::string, uint32_t>;

// A chunk is joined in four steps. The first, third and fourth may run for
// every chunk at once; the second is a running sum, in walk order.
// 1. Finds the vertices of chunk that previous (the chunk of the slabs just
//    before, or null when the chunk starts the box) made.
void findEarlierVertices(SlabChunk& chunk, const SlabChunk* previous);
// 2. How many vertices a chunk without text keys adds.
uint32_t newVertexCount(const SlabChunk& chunk);
// 3. Numbers the others from firstNewNumber on, in their order. With
//    textKeys (every earlier text key with its number; the chunk's new ones
//    are added), a point whose text key is there takes that number instead:
//    then every chunk before must be numbered first. Returns how many
//    vertices the chunk adds.
uint32_t numberNewVertices(SlabChunk& chunk, uint32_t firstNewNumber, TextKeyNumbers* textKeys);
// 4. Gives the vertices previous made their numbers there (previous numbered),
//    then writes the chunk's new vertices at their numbers in positions and its
//    indices, renumbered, from indices[firstIndex] on (both already sized).
void numberEarlierVertices(SlabChunk& chunk, const SlabChunk* previous);
void writeNumberedChunk(const SlabChunk& chunk, glm::vec3* positions, uint32_t* indices, size_t firstIndex);
