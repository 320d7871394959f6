// Droplet erosion on the cube-sphere grid. Each droplet starts at a random
// grid position, follows the downhill gradient of the bilinearly interpolated
// heights for at most dropletLifetime steps, takes material up through a
// precomputed brush where it speeds downhill and drops it bilinearly where it
// slows or climbs, and crosses face edges onto the neighbouring face grid.
//
// Material is a change of a vertex's distance from the centre, so vertices only
// ever move along their own radius. Brushes are built once per generation
// (O(vertices x kernel), vertices shared out to the TBB worker pool), so a
// droplet step costs two bilinear lookups and at most one pass over a brush of
// 25 stored ids; a batch then recomputes the normals and refills the vertex
// buffer once. Droplets themselves run one after another on the calling
// thread, each seeing the heights the previous one left.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <iostream>
#include <vector>

#include <glm/geometric.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "planet/ErosionKernel.h"
#include "planet/Planet.h"
#include "planet/SphereGrid.h"

namespace {

// Largest random draw; also the divisor that maps a draw onto [0, 1].
constexpr int32_t randomMax = 32767;
// A droplet that arrives at this height or below has reached the sea band.
constexpr float seaLevel = 1.01f;

// Grid cell of one droplet coordinate: trunc(v), kept inside 0..n-1 so that a
// coordinate rounded onto n (a left-edge crossing) or any stray value still
// names a real vertex.
int32_t cellCoordinate(float v, int32_t n) {
    if (!(v >= 0.0f)) {
        return 0;
    }
    if (v >= static_cast<float>(n - 1)) {
        return n - 1;
    }
    return static_cast<int32_t>(v);
}

// Position of a droplet coordinate within its cell: v - trunc(v) on the grid.
float cellFraction(float v, int32_t n) {
    return v - static_cast<float>(cellCoordinate(v, n));
}

// Vertex at the lower-left corner of the droplet's cell.
int32_t cellNode(int32_t n, float x, float y, int32_t face) {
    return sphereGrid::vertexId(n, face, cellCoordinate(y, n), cellCoordinate(x, n));
}

float vertexHeight(const std::vector<Vertex>& vertices, int32_t id) {
    return glm::length(vertices[static_cast<size_t>(id)].position);
}

// Moves a position whose length is already known to a new length, along its
// radius. False, leaving the position as it was, when the result would not be
// a finite point: a vertex eroded onto the centre has no radius left to move
// along (a height of 0 keeps it there, anything else would be 0 * inf), and a
// length or height that overflowed cannot be scaled to.
bool rescale(glm::vec3& position, float length, float height) {
    if (length == 0.0f && height == 0.0f) {
        return true;
    }
    const glm::vec3 moved = position * (1.0f / length) * height;
    if (!std::isfinite(moved.x) || !std::isfinite(moved.y) || !std::isfinite(moved.z)) {
        return false;
    }
    position = moved;
    return true;
}

// A height that cannot be written soundly stops the erosion until the next
// generation, with the same line as a corner height that is not a number, so
// no vertex is ever given a non-finite position.
void haltErosion(Planet& planet) {
    if (!planet.erosionHalted) {
        std::cout << "Error in calculating heights!" << std::flush;
        planet.erosionHalted = true;
    }
}

// One droplet from a random start until it ends, runs dry of steps or the
// erosion halts on a height that is not a number.
void simulateDroplet(Planet& planet, int32_t n) {
    const int32_t r1 = planet.nextRandom();
    const int32_t r2 = planet.nextRandom();
    const int32_t r3 = planet.nextRandom();
    float x = (static_cast<float>(n) - 0.001f) * (static_cast<float>(r1) / static_cast<float>(randomMax));
    float y = (static_cast<float>(n - 1) - 0.001f) * (static_cast<float>(r2) / static_cast<float>(randomMax));
    int32_t face = r3 % sphereGrid::faceCount;

    float dirX = 0.0f;
    float dirY = 0.0f;
    float speed = planet.startSpeed;
    float water = planet.startWater;
    float sediment = 0.0f;
    const float inertia = planet.dropletInertia;
    const float last = static_cast<float>(n - 1);

    for (int32_t step = 0; step < planet.dropletLifetime; ++step) {
        const int32_t node = cellNode(n, x, y, face);
        const HeightAndGradient here = planet.heightAndGradient(x, y, face);
        if (planet.erosionHalted) {
            return;
        }

        // Turn towards the downhill gradient, keeping a share of the old direction.
        dirX = dirX * inertia - here.gradientX * (1.0f - inertia);
        dirY = dirY * inertia - here.gradientY * (1.0f - inertia);
        float length = std::sqrt(dirX * dirX + dirY * dirY);
        if (length == 0.0f) {
            dirX = static_cast<float>(planet.nextRandom());
            dirY = static_cast<float>(planet.nextRandom());
            length = std::sqrt(dirX * dirX + dirY * dirY);
        }
        dirX /= length;
        dirY /= length;
        // note: two zero draws (0 / 0) or an overflowing gradient leave no
        // direction to follow; the droplet ends instead of wandering off as NaN.
        if (!std::isfinite(dirX) || !std::isfinite(dirY)) {
            return;
        }

        float nextX = x + dirX;
        float nextY = y + dirY;
        int32_t nextFace = face;
        const int32_t outside = (nextX < 0.0f) + (nextY < 0.0f) + (nextX >= last) + (nextY >= last);
        if (outside >= 2) {
            return; // across a face corner
        }
        if (outside == 1) {
            sphereGrid::crossFaceEdge(n, nextX, nextY, nextFace);
        }

        const HeightAndGradient there = planet.heightAndGradient(nextX, nextY, nextFace);
        if (planet.erosionHalted) {
            return;
        }
        if (there.height <= seaLevel) {
            return;
        }

        const float deltaHeight = there.height - here.height;
        if (deltaHeight > 0.0f) {
            // Uphill: fill the climb with what the droplet carries.
            const float amount = std::min(sediment, deltaHeight);
            planet.depositAt(node, amount, x, y);
            if (planet.erosionHalted) {
                return;
            }
            sediment -= amount;
        } else {
            const float capacity =
                std::max(-deltaHeight * speed * water * planet.capacityFactor, planet.minCapacity);
            if (!std::isfinite(capacity)) {
                return;
            }
            if (sediment > capacity) {
                const float amount = (sediment - capacity) * planet.depositRate;
                planet.depositAt(node, amount, x, y);
                if (planet.erosionHalted) {
                    return;
                }
                sediment -= amount;
            } else {
                // Never dig deeper than the descent, so no pit forms behind the droplet.
                const float amount = std::min((capacity - sediment) * planet.erodeRate, -deltaHeight);
                const std::vector<int32_t>& brush = planet.brushIndices[static_cast<size_t>(node)];
                const std::vector<float>& weights = planet.brushWeights[static_cast<size_t>(node)];
                float eroded = 0.0f;
                for (size_t i = 0; i < brush.size(); ++i) {
                    float take = amount * weights[i];
                    glm::vec3& position = planet.vertices[static_cast<size_t>(brush[i])].position;
                    const float height = glm::length(position);
                    if (height < take) {
                        take = height;
                    }
                    if (!rescale(position, height, height - take)) {
                        haltErosion(planet);
                        return;
                    }
                    eroded += take;
                }
                sediment += eroded;
            }
        }

        speed = std::sqrt(std::fabs(speed * speed + deltaHeight * planet.gravity));
        if (!std::isfinite(speed)) {
            return;
        }
        water = water * (1.0f - planet.evaporateRate);
        x = nextX;
        y = nextY;
        face = nextFace;
    }
}

// A brush that reaches over a face edge: each kernel offset walked with the
// neighbour steps. Walks that cross a face edge can meet near a cube corner; a
// vertex already in the brush keeps its first weight and the later one is dropped.
void walkBrush(const Planet& planet, int32_t centre, const std::vector<erosion::KernelEntry>& kernel,
               std::vector<int32_t>& ids, std::vector<float>& weights) {
    for (const erosion::KernelEntry& entry : kernel) {
        int32_t id = centre;
        for (int32_t s = 0; s < entry.dx; ++s) {
            id = planet.rightNeighbour(id);
        }
        for (int32_t s = 0; s > entry.dx; --s) {
            id = planet.leftNeighbour(id);
        }
        for (int32_t s = 0; s < entry.dy; ++s) {
            id = planet.upNeighbour(id);
        }
        for (int32_t s = 0; s > entry.dy; --s) {
            id = planet.downNeighbour(id);
        }
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            ids.push_back(id);
            weights.push_back(entry.weight);
        }
    }
}

} // namespace

std::vector<erosion::KernelEntry> erosion::brushKernel(float radius) {
    std::vector<KernelEntry> kernel;
    if (!(radius > 0.0f) || !(radius < 65536.0f)) {
        return kernel;
    }
    const int32_t start = static_cast<int32_t>(-radius);
    float weightSum = 0.0f;
    for (int32_t dy = start; static_cast<float>(dy) < radius; ++dy) {
        for (int32_t dx = start; static_cast<float>(dx) < radius; ++dx) {
            const int64_t distanceSquared = int64_t{dx} * dx + int64_t{dy} * dy;
            if (static_cast<float>(distanceSquared) < radius * radius) {
                const float weight = 1.0f - std::sqrt(static_cast<float>(distanceSquared)) / radius;
                kernel.push_back({dx, dy, weight});
                weightSum += weight;
            }
        }
    }
    for (KernelEntry& entry : kernel) {
        entry.weight /= weightSum;
    }
    return kernel;
}

int32_t Planet::nextRandom() {
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int32_t>((randomState / 65536u) % 32768u);
}

void Planet::setVertexHeight(int32_t id, float height) {
    glm::vec3& p = vertices[static_cast<size_t>(id)].position;
    if (!rescale(p, glm::length(p), height)) {
        haltErosion(*this);
    }
}

HeightAndGradient Planet::heightAndGradient(float x, float y, int32_t face) {
    assert(face >= 0 && face < sphereGrid::faceCount && "droplet face outside the cube");
    const int32_t a = cellNode(meshDetail, x, y, face);
    const int32_t up = upNeighbour(a);
    const float hA = vertexHeight(vertices, a);
    const float hR = vertexHeight(vertices, rightNeighbour(a));
    const float hU = vertexHeight(vertices, up);
    const float hUR = vertexHeight(vertices, rightNeighbour(up));
    if (std::isnan(hA) || std::isnan(hR) || std::isnan(hU) || std::isnan(hUR)) {
        // The cell cannot be interpolated; erosion stops until the next generation.
        haltErosion(*this);
    }

    const float fx = cellFraction(x, meshDetail);
    const float fy = cellFraction(y, meshDetail);
    HeightAndGradient result;
    result.gradientX = (hR - hA) * (1.0f - fy) + (hUR - hU) * fy;
    result.gradientY = (hU - hA) * (1.0f - fx) + (hUR - hR) * fx;
    result.height =
        hA * (1.0f - fx) * (1.0f - fy) + hR * fx * (1.0f - fy) + hU * (1.0f - fx) * fy + hUR * fx * fy;
    return result;
}

void Planet::depositAt(int32_t node, float amount, float x, float y) {
    const float fx = cellFraction(x, meshDetail);
    const float fy = cellFraction(y, meshDetail);
    const int32_t right = rightNeighbour(node);
    const int32_t up = upNeighbour(node);
    const int32_t upRight = rightNeighbour(up);
    // All four heights are read before any is written: near a cube corner two
    // corners of a cell can be one vertex.
    const float hA = vertexHeight(vertices, node);
    const float hR = vertexHeight(vertices, right);
    const float hU = vertexHeight(vertices, up);
    const float hUR = vertexHeight(vertices, upRight);
    setVertexHeight(node, hA + amount * (1.0f - fx) * (1.0f - fy));
    setVertexHeight(right, hR + amount * fx * (1.0f - fy));
    setVertexHeight(up, hU + amount * (1.0f - fx) * fy);
    setVertexHeight(upRight, hUR + amount * fx * fy);
}

void Planet::buildErosionBrushes() {
    // Inner lists are emptied rather than freed, so a rebuild at the same
    // detail reuses their storage.
    brushIndices.resize(vertices.size());
    brushWeights.resize(vertices.size());

    const std::vector<erosion::KernelEntry> kernel = erosion::brushKernel(brushRadius);
    int32_t minDx = 0, maxDx = 0, minDy = 0, maxDy = 0;
    for (const erosion::KernelEntry& entry : kernel) {
        minDx = std::min(minDx, entry.dx);
        maxDx = std::max(maxDx, entry.dx);
        minDy = std::min(minDy, entry.dy);
        maxDy = std::max(maxDy, entry.dy);
    }
    const int32_t n = meshDetail;
    std::vector<int32_t> faceOffsets;
    std::vector<float> kernelWeights;
    for (const erosion::KernelEntry& entry : kernel) {
        faceOffsets.push_back(entry.dx + entry.dy * n);
        kernelWeights.push_back(entry.weight);
    }

    // Each vertex's brush is built alone, so the vertices are shared out to
    // the worker pool.
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, vertices.size(), 4096), [&](const tbb::blocked_range<size_t>& range) {
            for (size_t v = range.begin(); v != range.end(); ++v) {
                std::vector<int32_t>& ids = brushIndices[v];
                std::vector<float>& weights = brushWeights[v];
                ids.clear();
                weights.clear();
                if (kernel.empty()) {
                    continue;
                }
                const Vertex& centre = vertices[v];
                ids.reserve(kernel.size());
                weights.reserve(kernel.size());
                const bool insideFace = centre.column + minDx >= 0 && centre.column + maxDx <= n - 1 &&
                                        centre.row + minDy >= 0 && centre.row + maxDy <= n - 1;
                if (insideFace) {
                    // Every walk stays on the face: plain id arithmetic, all ids distinct.
                    ids.resize(faceOffsets.size());
                    for (size_t k = 0; k < faceOffsets.size(); ++k) {
                        ids[k] = faceOffsets[k] + centre.id;
                    }
                    weights.assign(kernelWeights.begin(), kernelWeights.end());
                } else {
                    walkBrush(*this, centre.id, kernel, ids, weights);
                }
            }
        });
    brushesDetail = meshDetail;
    brushesRadius = brushRadius;
}

bool Planet::brushesCurrent() const {
    // the lists depend only on the grid (meshDetail; buildVertices gives the
    // grid words) and the radius, and only buildErosionBrushes writes them
    return sphereGrid::validDetail(meshDetail) && brushesDetail == meshDetail &&
           std::bit_cast<uint32_t>(brushesRadius) == std::bit_cast<uint32_t>(brushRadius) &&
           vertices.size() == sphereGrid::vertexCount(meshDetail) && brushIndices.size() == vertices.size() &&
           brushWeights.size() == vertices.size();
}

void Planet::erodeStep() {
    if (dropletsDone >= dropletBudget || erosionHalted) {
        return;
    }
    const int32_t n = meshDetail;
    // note: the grid must still match the arrays it was built with (meshDetail
    // may have been edited since); otherwise there is nothing safe to erode.
    if (!sphereGrid::validDetail(n) || vertices.size() != sphereGrid::vertexCount(n) ||
        brushIndices.size() != vertices.size() || brushWeights.size() != vertices.size()) {
        return;
    }
    // The last batch is cut to what is left of the budget, so the budget is exact.
    const int64_t remaining = int64_t{dropletBudget} - dropletsDone;
    const int32_t batch = static_cast<int32_t>(std::min<int64_t>(dropletsPerUpdate, remaining));
    if (batch <= 0) {
        return;
    }

    int32_t simulated = 0;
    while (simulated < batch && !erosionHalted) {
        simulateDroplet(*this, n);
        ++simulated;
    }

    for (Vertex& v : vertices) {
        v.normal = glm::vec3(0.0f);
    }
    computeNormals();
    refillVertexBuffer(vertices.data());
    updateModelMatrix();
    dropletsDone += simulated;
}
