// Normals after erosion batches, recomputed only where they can have changed.
// Without erosionTest a vertex's normal sums the grid triangles around it, all
// on its own face, so it depends only on the positions of its 3 x 3 block;
// the vertices within one step of a moved vertex are gathered and each sums
// its six triangle normals in the order computeNormals adds them (see
// SphereNormals.cpp), giving the same bits. Cost: six cross products per
// gathered vertex, shared out to the worker pool; a refresh that would gather
// a large share of the mesh runs the whole face-parallel pass instead.
#include <algorithm>
#include <cstdint>

#include <glm/geometric.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "sphere/ErosionBatch.h"
#include "sphere/Planet.h"
#include "sphere/SphereGrid.h"
#include "sphere/SphereNormals.h"

namespace {

glm::vec3 triangleNormal(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2) {
    return glm::cross(p2 - p1, p0 - p1);
}

// The normal of the vertex at (row, column) of a face, from the face's vertices.
void gatherNormal(Vertex* face, int32_t n, int32_t row, int32_t column) {
    const auto at = [&](int32_t r, int32_t c) -> const glm::vec3& { return face[r * n + c].position; };
    // the triangles (up, right, self) and (up-right, right, up) of cell (r, c)
    const auto first = [&](int32_t r, int32_t c) {
        return triangleNormal(at(r + 1, c), at(r, c + 1), at(r, c));
    };
    const auto second = [&](int32_t r, int32_t c) {
        return triangleNormal(at(r + 1, c + 1), at(r, c + 1), at(r + 1, c));
    };
    glm::vec3 normal(0.0f);
    if (row > 0) {
        if (column > 0) {
            normal += second(row - 1, column - 1);
        }
        if (column + 1 < n) {
            normal += first(row - 1, column);
            normal += second(row - 1, column);
        }
    }
    if (row + 1 < n) {
        if (column > 0) {
            normal += first(row, column - 1);
            normal += second(row, column - 1);
        }
        if (column + 1 < n) {
            normal += first(row, column);
        }
    }
    Vertex& v = face[row * n + column];
    v.normal = normal;
    Planet::normaliseSummedNormal(v);
}

// Every normal recomputed, face-parallel.
void refreshAll(Planet& planet) {
    for (Vertex& v : planet.vertices) {
        v.normal = glm::vec3(0.0f);
    }
    sphereGrid::computeGridNormals(planet);
    planet.erosionCache.allChanged = true;
}

} // namespace

void erosion::refreshNormals(Planet& planet) {
    DropletCache& cache = planet.erosionCache;
    const int32_t n = planet.meshDetail;
    const size_t count = planet.vertices.size();
    const bool local = !cache.allWritten && planet.erosionTest == 0 && sphereGrid::validDetail(n) &&
                       count == sphereGrid::vertexCount(n) && cache.writtenMark.size() == count;
    if (!local) {
        refreshAll(planet);
    } else {
        // The vertices within one step of a moved one, each once: a second
        // mark value flags them in the same array. Only their normals can
        // have changed.
        std::vector<int32_t>& changed = cache.changed;
        changed.clear();
        const uint32_t gatheredMark = cache.mark + 1;
        const int32_t perFace = n * n;
        for (int32_t v : cache.written) {
            const int32_t faceStart = v / perFace * perFace;
            const int32_t row = (v - faceStart) / n;
            const int32_t column = (v - faceStart) % n;
            for (int32_t r = std::max(row - 1, 0); r <= std::min(row + 1, n - 1); ++r) {
                for (int32_t c = std::max(column - 1, 0); c <= std::min(column + 1, n - 1); ++c) {
                    const int32_t id = faceStart + r * n + c;
                    uint32_t& mark = cache.writtenMark[static_cast<size_t>(id)];
                    if (mark != gatheredMark) {
                        mark = gatheredMark;
                        changed.push_back(id);
                    }
                }
            }
        }
        // marks at or below gatheredMark are spent
        cache.mark = gatheredMark;
        // gathered one by one, a normal costs about three times its share of
        // the whole pass (six cross products, scattered reads)
        if (changed.size() * 3 > count) {
            refreshAll(planet);
        } else {
            Vertex* vertices = planet.vertices.data();
            tbb::parallel_for(tbb::blocked_range<size_t>(0, changed.size(), 2048),
                              [&](const tbb::blocked_range<size_t>& range) {
                                  for (size_t i = range.begin(); i != range.end(); ++i) {
                                      const int32_t v = changed[i];
                                      const int32_t faceStart = v / perFace * perFace;
                                      gatherNormal(vertices + faceStart, n, (v - faceStart) / n,
                                                   (v - faceStart) % n);
                                  }
                              });
        }
        cache.allChanged = false;
    }
    cache.written.clear();
    cache.allWritten = false;
    // a fresh mark for the next writes; on wrap-around every mark is cleared
    cache.mark += 1;
    if (cache.mark >= UINT32_MAX - 4) {
        std::fill(cache.writtenMark.begin(), cache.writtenMark.end(), 0u);
        cache.mark = 1;
    }
}

erosion::ChangedVertices erosion::lastChanged(const Planet& planet) {
    return {planet.erosionCache.allChanged, &planet.erosionCache.changed};
}
