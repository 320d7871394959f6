// Droplet erosion on the cube-sphere grid: the planet's own operations. The
// primitives a droplet is made of (a bilinear lookup, a deposit, a height
// change, a random draw) as the plain erosion uses them, the brushes (built as
// one flat table per generation, see ErosionBrushes.cpp) and the batch run
// once per update (the fast droplets of ErosionBatch.cpp, then the vertex
// buffer refill).
//
// Material is a change of a vertex's distance from the centre, so vertices only
// ever move along their own radius.
#include <bit>
#include <cassert>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "output/LibraryLog.h"
#include "sphere/ErosionBatch.h"
#include "sphere/ErosionBrushes.h"
#include "sphere/ErosionCell.h"
#include "sphere/ErosionKernel.h"
#include "sphere/Planet.h"
#include "sphere/SphereGrid.h"

namespace {

using erosion::cellFraction;
using erosion::cellNode;

float vertexHeight(const std::vector<Vertex>& vertices, int32_t id) {
    return glm::length(vertices[static_cast<size_t>(id)].position);
}

// A height that cannot be written soundly (see erosion::alongRadius) or a
// cell that cannot be interpolated stops the erosion until the next
// generation, with one line, so no vertex is ever given a non-finite position.
void haltErosion(Planet& planet) {
    if (!planet.erosionHalted) {
        libraryText("Error in calculating heights!");
        planet.erosionHalted = true;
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
    return erosion::nextRandom(randomState);
}

void Planet::setVertexHeight(int32_t id, float height) {
    glm::vec3& p = vertices[static_cast<size_t>(id)].position;
    if (!erosion::alongRadius(p, glm::length(p), height, p)) {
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
        // The cell cannot be interpolated.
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
    erosion::buildBrushTable(*this, erosionBrushes);
    brushesDetail = meshDetail;
    brushesRadius = brushRadius;
}

bool Planet::brushesCurrent() const {
    // the lists depend only on the grid (meshDetail; buildVertices gives the
    // grid words) and the radius, and only buildErosionBrushes writes them
    return sphereGrid::validDetail(meshDetail) && brushesDetail == meshDetail &&
           std::bit_cast<uint32_t>(brushesRadius) == std::bit_cast<uint32_t>(brushRadius) &&
           erosionBrushes.builtFor(meshDetail, vertices.size());
}

void Planet::erodeStep() {
    erosion::runBatch(*this);
}
