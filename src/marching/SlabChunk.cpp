// Joining chunks of slabs emitted apart; the method is in SlabChunk.h.
#include "marching/SlabChunk.h"

#include <cassert>

#include "marching/MarchingCubes.h"

namespace {

constexpr uint32_t none = UINT32_MAX;

} // namespace

void SlabChunk::begin(int32_t firstSlab) {
    first = firstSlab;
    positions.clear();
    indices.clear();
    welder.reset();
    slabStarts.clear();
    rowEnds.clear();
    planeEdgeVertices.clear();
    earlier.clear();
    earlierCount = 0;
    numberOf.clear();
    slabFirstNumbers.clear();
    firstNewNumber = 0;
}

bool SlabChunk::hasTextKeys() const {
    return welder.textKeyCount() != 0;
}

void findEarlierVertices(SlabChunk& chunk, const SlabChunk* previous) {
    const size_t count = chunk.positions.size();
    chunk.earlier.assign(count, none);
    chunk.earlierCount = 0;
    if (previous == nullptr) {
        return;
    }
    assert(previous->first + static_cast<int32_t>(previous->slabStarts.size()) == chunk.first &&
           "a chunk is joined to the chunk of the slabs just before it");
    for (const SlabChunk::PlaneEdgeVertex& made : chunk.planeEdgeVertices) {
        chunk.earlier[made.vertex] = previous->edgeVertex[made.slot];
        ++chunk.earlierCount;
    }
    const size_t firstSlabEnd = chunk.slabStarts.size() > 1 ? chunk.slabStarts[1].vertex : count;
    for (size_t v = 0; v < firstSlabEnd; ++v) {
        if (chunk.earlier[v] == none) {
            chunk.earlier[v] = previous->welder.findInLastSlab(chunk.positions[v]);
            chunk.earlierCount += chunk.earlier[v] != none ? 1 : 0;
        }
    }
}

uint32_t newVertexCount(const SlabChunk& chunk) {
    return static_cast<uint32_t>(chunk.positions.size() - chunk.earlierCount);
}

uint32_t numberNewVertices(SlabChunk& chunk, uint32_t firstNewNumber, TextKeyNumbers* textKeys) {
    const size_t count = chunk.positions.size();
    chunk.numberOf.resize(count);
    chunk.slabFirstNumbers.clear();
    chunk.firstNewNumber = firstNewNumber;
    uint32_t next = firstNewNumber;
    size_t slab = 0;
    for (size_t v = 0; v < count; ++v) {
        for (; slab < chunk.slabStarts.size() && chunk.slabStarts[slab].vertex <= v; ++slab) {
            chunk.slabFirstNumbers.push_back(next);
        }
        if (chunk.earlier[v] != none) {
            continue;
        }
        if (textKeys != nullptr && !VertexWelder::hasFastKey(chunk.positions[v])) {
            char buffer[MarchingCubes::positionKeyCapacity];
            const auto [entry, inserted] = textKeys->try_emplace(
                std::string(buffer, MarchingCubes::writePositionKey(chunk.positions[v], buffer)), next);
            if (!inserted) {
                chunk.numberOf[v] = entry->second;
                continue;
            }
        }
        chunk.numberOf[v] = next++;
    }
    for (; slab < chunk.slabStarts.size(); ++slab) {
        chunk.slabFirstNumbers.push_back(next);
    }
    return next - firstNewNumber;
}

void numberEarlierVertices(SlabChunk& chunk, const SlabChunk* previous) {
    if (chunk.earlierCount == 0) {
        return;
    }
    for (size_t v = 0; v < chunk.positions.size(); ++v) {
        if (chunk.earlier[v] != none) {
            chunk.numberOf[v] = previous->numberOf[chunk.earlier[v]];
        }
    }
}

void writeNumberedChunk(const SlabChunk& chunk, glm::vec3* positions, uint32_t* indices, size_t firstIndex) {
    for (size_t v = 0; v < chunk.positions.size(); ++v) {
        const uint32_t number = chunk.numberOf[v];
        // a vertex numbered below the chunk's first new one is an earlier chunk's
        if (number >= chunk.firstNewNumber) {
            positions[number] = chunk.positions[v];
        }
    }
    uint32_t* out = indices + firstIndex;
    for (size_t t = 0; t < chunk.indices.size(); ++t) {
        out[t] = chunk.numberOf[chunk.indices[t]];
    }
}
