// One droplet of the fast erosion, written once for every way of running it:
// the surface it reads and writes is a template parameter (the planet's own
// arrays, or a private overlay when a droplet runs ahead on another thread).
// Step for step the plain droplet (ErosionReference.cpp), with the heights
// read from a table instead of recomputed from positions, cell corners by id
// arithmetic away from face edges, and brushes from the flat table.
//
// A Surface provides height(id) (the length of the vertex's position),
// setHeight(id, h) (moves the vertex along its radius to height h and
// updates its height; false, moving nothing, when that is no finite point,
// see alongRadius), and planet (for the neighbour steps at face edges).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sphere/ErosionCell.h"
#include "sphere/ErosionTables.h"
#include "sphere/Planet.h"
#include "sphere/SphereGrid.h"

namespace erosion {

// The droplet parameters of one batch, copied out of the planet.
struct DropletParameters {
    int32_t n;
    int32_t lifetime;
    float startSpeed, startWater, inertia, capacityFactor, minCapacity;
    float evaporateRate, depositRate, erodeRate, gravity;

    static DropletParameters of(const Planet& p) {
        return {p.meshDetail,     p.dropletLifetime, p.startSpeed,  p.startWater,
                p.dropletInertia, p.capacityFactor,  p.minCapacity, p.evaporateRate,
                p.depositRate,    p.erodeRate,       p.gravity};
    }
};

// How a droplet ended: on its own, or on a cell corner whose height is not a
// number (the whole erosion then halts).
enum class DropletEnd { Ended, Halted };

// The four corners of the cell a droplet position lies in.
struct Cell {
    int32_t a, right, up, upRight;
    int32_t face, column, row; // a's place
    float fx, fy;
};

inline Cell cellAt(const Planet& planet, int32_t n, float x, float y, int32_t face) {
    Cell c;
    c.face = face;
    c.column = cellCoordinate(x, n);
    c.row = cellCoordinate(y, n);
    c.a = sphereGrid::vertexId(n, face, c.row, c.column);
    if (c.column + 1 < n && c.row + 1 < n) {
        c.right = c.a + 1;
        c.up = c.a + n;
        c.upRight = c.a + n + 1;
    } else {
        c.up = planet.upNeighbour(c.a);
        c.right = planet.rightNeighbour(c.a);
        c.upRight = planet.rightNeighbour(c.up);
    }
    c.fx = x - static_cast<float>(c.column);
    c.fy = y - static_cast<float>(c.row);
    return c;
}

// Bilinear height and gradient in a cell; false when a corner is not a number.
template <class Surface> bool heightAndGradient(Surface& s, const Cell& c, HeightAndGradient& out) {
    const float hA = s.height(c.a);
    const float hR = s.height(c.right);
    const float hU = s.height(c.up);
    const float hUR = s.height(c.upRight);
    if (std::isnan(hA) || std::isnan(hR) || std::isnan(hU) || std::isnan(hUR)) {
        return false;
    }
    const float fx = c.fx;
    const float fy = c.fy;
    out.gradientX = (hR - hA) * (1.0f - fy) + (hUR - hU) * fy;
    out.gradientY = (hU - hA) * (1.0f - fx) + (hUR - hR) * fx;
    out.height =
        hA * (1.0f - fx) * (1.0f - fy) + hR * fx * (1.0f - fy) + hU * (1.0f - fx) * fy + hUR * fx * fy;
    return true;
}

// Material added bilinearly over a cell: all four heights read before any is
// written (near a cube corner two corners can be one vertex). All four are
// written; false when one of them could not be (see alongRadius).
template <class Surface> bool depositAt(Surface& s, const Cell& c, float amount) {
    const float hA = s.height(c.a);
    const float hR = s.height(c.right);
    const float hU = s.height(c.up);
    const float hUR = s.height(c.upRight);
    bool sound = s.setHeight(c.a, hA + amount * (1.0f - c.fx) * (1.0f - c.fy));
    sound = s.setHeight(c.right, hR + amount * c.fx * (1.0f - c.fy)) && sound;
    sound = s.setHeight(c.up, hU + amount * (1.0f - c.fx) * c.fy) && sound;
    sound = s.setHeight(c.upRight, hUR + amount * c.fx * c.fy) && sound;
    return sound;
}

// Takes up to amount * weight from each brush vertex (never below zero
// height); the total taken, summed in brush order, goes to eroded. False at
// the first vertex that cannot be moved soundly (see alongRadius); the rest
// of the brush is left as it was.
template <class Surface>
bool erodeBrush(Surface& s, const BrushTable& brushes, const Cell& c, float amount, float& eroded) {
    eroded = 0.0f;
    bool sound = true;
    const auto take = [&](int32_t v, float weight) {
        if (!sound) {
            return;
        }
        float e = amount * weight;
        const float h = s.height(v);
        if (h < e) {
            e = h;
        }
        sound = s.setHeight(v, h - e);
        eroded += e;
    };
    if (brushes.insideFace(c.column, c.row)) {
        const size_t count = brushes.kernelOffset.size();
        const int32_t* offsets = brushes.kernelOffset.data();
        const float* weights = brushes.kernelWeight.data();
        for (size_t k = 0; k < count; ++k) {
            take(c.a + offsets[k], weights[k]);
        }
    } else {
        const size_t border = static_cast<size_t>(brushes.borderIndex(c.face, c.row, c.column));
        const uint32_t end = brushes.edgeFirst[border + 1];
        for (uint32_t k = brushes.edgeFirst[border]; k < end; ++k) {
            take(brushes.edgeIds[k], brushes.edgeWeights[k]);
        }
    }
    return sound;
}

// One droplet from the random state `random` (advanced by its draws).
template <class Surface>
DropletEnd runDroplet(const DropletParameters& p, const BrushTable& brushes, Surface& s, uint32_t& random) {
    const int32_t n = p.n;
    const int32_t r1 = nextRandom(random);
    const int32_t r2 = nextRandom(random);
    const int32_t r3 = nextRandom(random);
    float x = (static_cast<float>(n) - 0.001f) * (static_cast<float>(r1) / static_cast<float>(randomMax));
    float y = (static_cast<float>(n - 1) - 0.001f) * (static_cast<float>(r2) / static_cast<float>(randomMax));
    int32_t face = r3 % sphereGrid::faceCount;

    float dirX = 0.0f;
    float dirY = 0.0f;
    float speed = p.startSpeed;
    float water = p.startWater;
    float sediment = 0.0f;
    const float inertia = p.inertia;
    const float last = static_cast<float>(n - 1);

    for (int32_t step = 0; step < p.lifetime; ++step) {
        const Cell cell = cellAt(s.planet, n, x, y, face);
        HeightAndGradient here;
        if (!heightAndGradient(s, cell, here)) {
            return DropletEnd::Halted;
        }

        dirX = dirX * inertia - here.gradientX * (1.0f - inertia);
        dirY = dirY * inertia - here.gradientY * (1.0f - inertia);
        float length = std::sqrt(dirX * dirX + dirY * dirY);
        if (length == 0.0f) {
            dirX = static_cast<float>(nextRandom(random));
            dirY = static_cast<float>(nextRandom(random));
            length = std::sqrt(dirX * dirX + dirY * dirY);
        }
        dirX /= length;
        dirY /= length;
        if (!std::isfinite(dirX) || !std::isfinite(dirY)) {
            return DropletEnd::Ended;
        }

        float nextX = x + dirX;
        float nextY = y + dirY;
        int32_t nextFace = face;
        const int32_t outside = (nextX < 0.0f) + (nextY < 0.0f) + (nextX >= last) + (nextY >= last);
        if (outside >= 2) {
            return DropletEnd::Ended;
        }
        if (outside == 1) {
            sphereGrid::crossFaceEdge(n, nextX, nextY, nextFace);
        }

        HeightAndGradient there;
        if (!heightAndGradient(s, cellAt(s.planet, n, nextX, nextY, nextFace), there)) {
            return DropletEnd::Halted;
        }
        if (there.height <= seaLevel) {
            return DropletEnd::Ended;
        }

        const float deltaHeight = there.height - here.height;
        if (deltaHeight > 0.0f) {
            const float amount = std::min(sediment, deltaHeight);
            if (!depositAt(s, cell, amount)) {
                return DropletEnd::Halted;
            }
            sediment -= amount;
        } else {
            const float capacity = std::max(-deltaHeight * speed * water * p.capacityFactor, p.minCapacity);
            if (!std::isfinite(capacity)) {
                return DropletEnd::Ended;
            }
            if (sediment > capacity) {
                const float amount = (sediment - capacity) * p.depositRate;
                if (!depositAt(s, cell, amount)) {
                    return DropletEnd::Halted;
                }
                sediment -= amount;
            } else {
                const float amount = std::min((capacity - sediment) * p.erodeRate, -deltaHeight);
                float eroded = 0.0f;
                if (!erodeBrush(s, brushes, cell, amount, eroded)) {
                    return DropletEnd::Halted;
                }
                sediment += eroded;
            }
        }

        speed = std::sqrt(std::fabs(speed * speed + deltaHeight * p.gravity));
        if (!std::isfinite(speed)) {
            return DropletEnd::Ended;
        }
        water = water * (1.0f - p.evaporateRate);
        x = nextX;
        y = nextY;
        face = nextFace;
    }
    return DropletEnd::Ended;
}

} // namespace erosion
