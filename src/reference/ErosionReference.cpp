// The plain droplet erosion (see ErosionReference.h). Each droplet starts at a
// random grid position, follows the downhill gradient of the bilinearly
// interpolated heights for at most dropletLifetime steps, takes material up
// through its node's brush where it speeds downhill and drops it bilinearly
// where it slows or climbs. Cost per step: two bilinear lookups (eight
// lengths) and at most one pass over a brush; per batch one whole normal pass.
#include "reference/ErosionReference.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "output/LibraryLog.h"
#include "sphere/ErosionCell.h"
#include "sphere/Planet.h"
#include "sphere/SphereGrid.h"

namespace {

using erosion::cellNode;
using erosion::randomMax;
using erosion::seaLevel;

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
                    if (!erosion::alongRadius(position, height, height - take, position)) {
                        if (!planet.erosionHalted) {
                            libraryText("Error in calculating heights!");
                            planet.erosionHalted = true;
                        }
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

} // namespace

void erosionReference::erodeStep(Planet& planet) {
    if (planet.dropletsDone >= planet.dropletBudget || planet.erosionHalted) {
        return;
    }
    const int32_t n = planet.meshDetail;
    // note: the grid must still match the arrays it was built with (meshDetail
    // may have been edited since); otherwise there is nothing safe to erode.
    if (!sphereGrid::validDetail(n) || planet.vertices.size() != sphereGrid::vertexCount(n) ||
        planet.brushIndices.size() != planet.vertices.size() ||
        planet.brushWeights.size() != planet.vertices.size()) {
        return;
    }
    // The last batch is cut to what is left of the budget, so the budget is exact.
    const int64_t remaining = int64_t{planet.dropletBudget} - planet.dropletsDone;
    const int32_t batch = static_cast<int32_t>(std::min<int64_t>(planet.dropletsPerUpdate, remaining));
    if (batch <= 0) {
        return;
    }

    int32_t simulated = 0;
    while (simulated < batch && !planet.erosionHalted) {
        simulateDroplet(planet, n);
        ++simulated;
    }

    for (Vertex& v : planet.vertices) {
        v.normal = glm::vec3(0.0f);
    }
    planet.computeNormals();
    planet.dropletsDone += simulated;
}
