// Export cleaning: merge twins, drop degenerate and cancelling triangles,
// compact the vertices.
//
// Method: one pass maps every index to its twin's representative and drops
// triangles that lose a corner; the survivors are keyed by their vertex set
// (rotated so the lowest index leads, which keeps the winding) and sorted, so
// opposite-wound pairs over the same vertices sit side by side. Cost: O(T log T)
// for T triangles, plus O(V) for the vertex arrays. Besides its result it holds
// the remapped triangle list (which becomes the result's), the sort keys and a
// few words per vertex; sums are kept only for merged twins.
#include "exchange/MeshCleaning.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace {

constexpr uint32_t unused = std::numeric_limits<uint32_t>::max();

// Every vertex's representative: the end of its twin chain.
std::vector<uint32_t> representatives(size_t vertexCount, std::span<const uint32_t> twinOf) {
    std::vector<uint32_t> rep(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v) {
        uint32_t r = static_cast<uint32_t>(v);
        if (!twinOf.empty()) {
            for (size_t step = 0; step <= vertexCount && twinOf[r] != r; ++step) {
                r = twinOf[r];
                assert(r < vertexCount && "a twin names no vertex");
            }
            assert(twinOf[r] == r && "a twin chain never ends");
        }
        rep[v] = r;
    }
    return rep;
}

// Triangle (a, b, c) rotated so its lowest index leads; the winding is kept.
struct TriangleKey {
    uint32_t low, second, third;
    uint32_t triangle; // position in the kept list
    bool operator<(const TriangleKey& o) const {
        const uint32_t mine[3] = {low, std::min(second, third), std::max(second, third)};
        const uint32_t theirs[3] = {o.low, std::min(o.second, o.third), std::max(o.second, o.third)};
        if (!std::equal(mine, mine + 3, theirs)) {
            return std::lexicographical_compare(mine, mine + 3, theirs, theirs + 3);
        }
        return triangle < o.triangle;
    }
    bool sameVertices(const TriangleKey& o) const {
        return low == o.low && std::min(second, third) == std::min(o.second, o.third) &&
               std::max(second, third) == std::max(o.second, o.third);
    }
    bool forward() const { return second < third; }
};

TriangleKey keyOf(const uint32_t* t, uint32_t triangle) {
    const int lead = t[0] < t[1] ? (t[0] < t[2] ? 0 : 2) : (t[1] < t[2] ? 1 : 2);
    return {t[lead], t[(lead + 1) % 3], t[(lead + 2) % 3], triangle};
}

// Triangles whose corners stay distinct once twins are merged.
std::vector<uint32_t> remapTriangles(std::span<const uint32_t> indices, const std::vector<uint32_t>& rep) {
    std::vector<uint32_t> kept;
    kept.reserve(indices.size());
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const uint32_t a = rep[indices[t]];
        const uint32_t b = rep[indices[t + 1]];
        const uint32_t c = rep[indices[t + 2]];
        if (a != b && b != c && a != c) {
            kept.insert(kept.end(), {a, b, c});
        }
    }
    return kept;
}

} // namespace

void dropCancellingTriangles(std::vector<uint32_t>& triangles) {
    const size_t count = triangles.size() / 3;
    std::vector<TriangleKey> keys;
    keys.reserve(count);
    for (size_t t = 0; t < count; ++t) {
        keys.push_back(keyOf(&triangles[3 * t], static_cast<uint32_t>(t)));
    }
    std::sort(keys.begin(), keys.end());
    std::vector<bool> dropped(count, false);
    bool any = false;
    for (size_t begin = 0; begin < keys.size();) {
        size_t end = begin + 1;
        while (end < keys.size() && keys[end].sameVertices(keys[begin])) {
            ++end;
        }
        if (end - begin > 1) {
            std::vector<uint32_t> forward, backward;
            for (size_t k = begin; k < end; ++k) {
                (keys[k].forward() ? forward : backward).push_back(keys[k].triangle);
            }
            const size_t pairs = std::min(forward.size(), backward.size());
            for (size_t p = 0; p < pairs; ++p) {
                dropped[forward[p]] = dropped[backward[p]] = true;
                any = true;
            }
        }
        begin = end;
    }
    if (!any) {
        return;
    }
    size_t out = 0;
    for (size_t t = 0; t < count; ++t) {
        if (!dropped[t]) {
            std::copy_n(&triangles[3 * t], 3, &triangles[out]);
            out += 3;
        }
    }
    triangles.resize(out);
}

CleanedMesh cleanMesh(std::span<const Vertex> vertices, std::span<const uint32_t> indices,
                      std::span<const uint32_t> twinOf) {
    assert((twinOf.empty() || twinOf.size() == vertices.size()) && "one twin per vertex");
    const size_t vertexCount = vertices.size();
    // merge twins; triangles that lose a corner go
    const std::vector<uint32_t> rep = representatives(vertexCount, twinOf);
    std::vector<uint32_t> triangles = remapTriangles(indices, rep);
    // opposite-wound duplicates enclose nothing
    dropCancellingTriangles(triangles);

    // compact: representatives that a triangle uses, in vertex order
    std::vector<uint32_t> newIndex(vertexCount, unused);
    for (uint32_t i : triangles) {
        newIndex[i] = 0;
    }
    CleanedMesh mesh;
    mesh.sourceVertex.reserve(static_cast<size_t>(std::count(newIndex.begin(), newIndex.end(), 0u)));
    for (size_t v = 0; v < vertexCount; ++v) {
        if (newIndex[v] != unused) {
            newIndex[v] = static_cast<uint32_t>(mesh.sourceVertex.size());
            mesh.sourceVertex.push_back(static_cast<uint32_t>(v));
        }
    }
    // note: renumbered in place, so the list is not held twice
    for (uint32_t& i : triangles) {
        i = newIndex[i];
    }
    mesh.indices = std::move(triangles);

    // how many generator vertices each kept vertex stands for; only those
    // with more than one (merged twins) get a slot for their sums
    const size_t kept = mesh.sourceVertex.size();
    std::vector<uint32_t> members(kept, 0);
    for (size_t v = 0; v < vertexCount; ++v) {
        const uint32_t target = newIndex[rep[v]];
        if (target != unused) {
            ++members[target];
        }
    }
    constexpr uint32_t single = unused;
    std::vector<uint32_t> mergedSlot(kept, single);
    size_t mergedCount = 0;
    for (size_t k = 0; k < kept; ++k) {
        if (members[k] > 1) {
            mergedSlot[k] = static_cast<uint32_t>(mergedCount++);
        }
    }

    // positions: the mean of each vertex's twins, summed in double in vertex
    // order from zero (so a lone vertex's -0 comes out +0, as the sum makes it)
    std::vector<glm::dvec3> sums(mergedCount, glm::dvec3(0.0));
    for (size_t v = 0; v < vertexCount; ++v) {
        const uint32_t target = newIndex[rep[v]];
        if (target != unused && mergedSlot[target] != single) {
            sums[mergedSlot[target]] += glm::dvec3(vertices[v].position);
        }
    }
    mesh.positions.resize(kept);
    mesh.normals.resize(kept);
    for (size_t k = 0; k < kept; ++k) {
        const glm::dvec3 sum = mergedSlot[k] != single
                                   ? sums[mergedSlot[k]]
                                   : glm::dvec3(0.0) + glm::dvec3(vertices[mesh.sourceVertex[k]].position);
        mesh.positions[k] = glm::vec3(sum / static_cast<double>(members[k]));
        mesh.normals[k] = vertices[mesh.sourceVertex[k]].normal;
    }

    // normals of merged vertices: area-weighted over the cleaned triangles,
    // since each twin's own normal saw only its face's side of the border
    std::vector<glm::vec3> merged(mergedCount, glm::vec3(0.0f));
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        const uint32_t* corner = &mesh.indices[t];
        if (mergedSlot[corner[0]] == single && mergedSlot[corner[1]] == single &&
            mergedSlot[corner[2]] == single) {
            continue;
        }
        const glm::vec3& p0 = mesh.positions[corner[0]];
        const glm::vec3& p1 = mesh.positions[corner[1]];
        const glm::vec3& p2 = mesh.positions[corner[2]];
        const glm::vec3 area = glm::cross(p2 - p1, p0 - p1);
        for (int c = 0; c < 3; ++c) {
            if (mergedSlot[corner[c]] != single) {
                merged[mergedSlot[corner[c]]] += area;
            }
        }
    }
    for (size_t k = 0; k < kept; ++k) {
        if (mergedSlot[k] == single) {
            continue;
        }
        const glm::vec3& sum = merged[mergedSlot[k]];
        const float length = glm::length(sum);
        if (length > 0.0f) {
            mesh.normals[k] = sum / length;
        }
    }
    return mesh;
}

std::vector<uint32_t> verticesOnBadEdges(std::span<const uint32_t> indices) {
    // directed edges (from << 32 | to), sorted: each must appear once, and its reverse once
    std::vector<uint64_t> directed;
    directed.reserve(indices.size());
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        for (size_t c = 0; c < 3; ++c) {
            directed.push_back(uint64_t{indices[t + c]} << 32 | indices[t + (c + 1) % 3]);
        }
    }
    std::sort(directed.begin(), directed.end());
    std::vector<uint32_t> bad;
    for (size_t i = 0; i < directed.size(); ++i) {
        const bool repeated = (i > 0 && directed[i - 1] == directed[i]) ||
                              (i + 1 < directed.size() && directed[i + 1] == directed[i]);
        const uint64_t reverse = directed[i] << 32 | directed[i] >> 32;
        if (repeated || !std::binary_search(directed.begin(), directed.end(), reverse)) {
            bad.push_back(static_cast<uint32_t>(directed[i] >> 32));
            bad.push_back(static_cast<uint32_t>(directed[i]));
        }
    }
    std::sort(bad.begin(), bad.end());
    bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
    return bad;
}
