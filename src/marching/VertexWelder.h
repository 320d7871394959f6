// Vertex welding by the "%f" text of a position, without building the text.
//
// For a finite float v with |v| < 2^43, the "%f" text is fixed by the sign bit
// and round-half-even(|v| * 10^6): the product is exact in double (a 24-bit
// significand times 10^6 = 2^6 * 15625 needs 38 bits), llrint rounds it as
// printf rounds the decimal expansion, and every "%f" text has exactly six
// digits after its point, so three concatenated texts are equal exactly when
// the three (sign, micros) pairs are. -0 keeps its own key. Positions with a
// coordinate outside that range (huge, infinite, NaN) take the text key in a
// map of their own; the two kinds of key never describe the same text.
//
// Marching cubes emits slab by slab (the cubes between grid planes x = i and
// i + 1). Every coordinate of a point of slab i lies in [i, i + 1] on the grid
// before the monotone map to mesh space, so two points of slabs two or more
// apart are at least one grid spacing apart and never share a key: only the
// current and the previous slab's keys are kept (open addressing, linear
// probing), so memory stays that of two slabs.
//
// Cost per new point: three roundings to integers and one or two probes of a
// small table.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

class VertexWelder {
public:
    // Appends new positions to positions; the index of a position is its place there.
    explicit VertexWelder(std::vector<glm::vec3>& positions);

    // Starts the next slab: keys of the slab before the previous one are dropped.
    void beginSlab();
    // The index of the vertex with point's key, appending point when the key is new.
    uint32_t weld(const glm::vec3& point);
    // weld for a point of a grid edge along axis whose ends map to lowEnd and
    // highEnd on that axis, when points of parallel grid edges never share a
    // key and no edge is welded twice. Only a point of a perpendicular edge
    // can then share point's key, and it lies on this edge's axis exactly
    // where one of the ends does; so unless point's key on the axis is an
    // end's, no other point shares it and the tables are skipped (almost
    // every point: only a sample that is 0 or within about 1e-4 of a step of
    // it makes points that weld).
    uint32_t weldOnEdge(const glm::vec3& point, int32_t axis, float lowEnd, float highEnd);

    // Forgets every key, as a new welder would.
    void reset();
    // The vertex the slab begun last holds under point's fast key, or
    // UINT32_MAX (none there, or a point outside the fast key range).
    uint32_t findInLastSlab(const glm::vec3& point) const;
    // Whether point takes an integer key; the others take their "%f" text.
    static bool hasFastKey(const glm::vec3& point);
    // Vertices welded by their text since the last reset.
    size_t textKeyCount() const { return textKeys.size(); }

private:
    struct Key {
        uint64_t x, y, z; // (micros << 1) | sign bit, per coordinate
        bool operator==(const Key& other) const = default;
    };
    struct Slot {
        Key key;
        uint32_t vertex; // UINT32_MAX: empty
    };
    class SlabTable {
    public:
        SlabTable();
        // The vertex of key, or UINT32_MAX.
        uint32_t find(const Key& key, uint64_t hash) const;
        void insert(const Key& key, uint64_t hash, uint32_t vertex);
        void clear();

    private:
        void grow();
        std::vector<Slot> slots;
        std::vector<uint32_t> used; // occupied slot numbers, for a clear that costs the entries only
    };

    static bool fastKey(const glm::vec3& point, Key& key);
    static uint64_t hashOf(const Key& key);

    std::vector<glm::vec3>& positions;
    SlabTable tables[2];
    int32_t current = 0;
    std::unordered_map<std::string, uint32_t> textKeys; // positions outside the fast range
};
