// Welding by integer "%f" keys; the method and why it matches the text keys
// are in VertexWelder.h.
#include "marching/VertexWelder.h"

#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "marching/MarchingCubes.h"

namespace {

constexpr uint32_t emptySlot = UINT32_MAX;
constexpr size_t firstCapacity = 1024; // a power of two

} // namespace

VertexWelder::SlabTable::SlabTable() : slots(firstCapacity, Slot{Key{0, 0, 0}, emptySlot}) {}

uint32_t VertexWelder::SlabTable::find(const Key& key, uint64_t hash) const {
    const size_t mask = slots.size() - 1;
    for (size_t n = hash & mask;; n = (n + 1) & mask) {
        const Slot& slot = slots[n];
        if (slot.vertex == emptySlot) {
            return emptySlot;
        }
        if (slot.key == key) {
            return slot.vertex;
        }
    }
}

void VertexWelder::SlabTable::insert(const Key& key, uint64_t hash, uint32_t vertex) {
    // at most half full, so every probe sequence ends at an empty slot
    if (2 * (used.size() + 1) > slots.size()) {
        grow();
    }
    const size_t mask = slots.size() - 1;
    size_t n = hash & mask;
    while (slots[n].vertex != emptySlot) {
        n = (n + 1) & mask;
    }
    slots[n] = Slot{key, vertex};
    used.push_back(static_cast<uint32_t>(n));
}

void VertexWelder::SlabTable::grow() {
    std::vector<Slot> old(slots.size() * 2, Slot{Key{0, 0, 0}, emptySlot});
    old.swap(slots);
    used.clear();
    for (const Slot& slot : old) {
        if (slot.vertex != emptySlot) {
            insert(slot.key, hashOf(slot.key), slot.vertex);
        }
    }
}

void VertexWelder::SlabTable::clear() {
    for (uint32_t n : used) {
        slots[n].vertex = emptySlot;
    }
    used.clear();
}

VertexWelder::VertexWelder(std::vector<glm::vec3>& positionList) : positions(positionList) {}

void VertexWelder::beginSlab() {
    current ^= 1;
    tables[current].clear();
}

namespace {

// One coordinate's (micros << 1) | sign bit; false outside the fast range.
// note: cvtsd2si rounds by the current mode, round-half-even by default, as
// llrint does; inline, and without the store and reload of an array, it is
// several times cheaper
inline bool coordinateKey(float v, uint64_t& part) {
    const double magnitude = std::fabs(static_cast<double>(v));
    if (!(magnitude < 0x1p43)) {
        return false; // NaN fails too
    }
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int64_t micros = _mm_cvtsd_si64(_mm_set_sd(magnitude * 1e6));
    part = static_cast<uint64_t>(micros) << 1 | (bits >> 31);
    return true;
}

} // namespace

bool VertexWelder::fastKey(const glm::vec3& point, Key& key) {
    return coordinateKey(point.x, key.x) && coordinateKey(point.y, key.y) && coordinateKey(point.z, key.z);
}

bool VertexWelder::hasFastKey(const glm::vec3& point) {
    Key key;
    return fastKey(point, key);
}

void VertexWelder::reset() {
    tables[0].clear();
    tables[1].clear();
    textKeys.clear();
}

uint32_t VertexWelder::findInLastSlab(const glm::vec3& point) const {
    Key key;
    return fastKey(point, key) ? tables[current].find(key, hashOf(key)) : emptySlot;
}

uint64_t VertexWelder::hashOf(const Key& key) {
    uint64_t h = key.x * 0x9E3779B97F4A7C15ull;
    h ^= (key.y + (h << 6) + (h >> 2)) * 0xC2B2AE3D27D4EB4Full;
    h ^= (key.z + (h << 6) + (h >> 2)) * 0x165667B19E3779F9ull;
    return h ^ (h >> 29);
}

uint32_t VertexWelder::weldOnEdge(const glm::vec3& point, int32_t axis, float lowEnd, float highEnd) {
    Key key;
    uint64_t low;
    uint64_t high;
    if (!fastKey(point, key) || !coordinateKey(lowEnd, low) || !coordinateKey(highEnd, high)) {
        return weld(point);
    }
    const uint64_t along = axis == 0 ? key.x : axis == 1 ? key.y : key.z;
    if (along == low || along == high) {
        return weld(point);
    }
    positions.push_back(point);
    return static_cast<uint32_t>(positions.size() - 1);
}

uint32_t VertexWelder::weld(const glm::vec3& point) {
    const uint32_t next = static_cast<uint32_t>(positions.size());
    Key key;
    if (!fastKey(point, key)) {
        char buffer[MarchingCubes::positionKeyCapacity];
        const auto [entry, inserted] =
            textKeys.try_emplace(std::string(buffer, MarchingCubes::writePositionKey(point, buffer)), next);
        if (inserted) {
            positions.push_back(point);
        }
        return entry->second;
    }
    const uint64_t hash = hashOf(key);
    uint32_t found = tables[current].find(key, hash);
    if (found == emptySlot) {
        found = tables[current ^ 1].find(key, hash);
    }
    if (found != emptySlot) {
        return found;
    }
    tables[current].insert(key, hash, next);
    positions.push_back(point);
    return next;
}
