// The bricks of a grid: gridDetail N cut into bricks of B^3 cubes (the last
// brick along an axis takes what is left), M = ceil(N / B) per axis. Which
// bricks the radius bounds of the fast build prove empty, and a relative
// estimate of each brick's work.
//
// Empty proof: along a sample row the fast build settles a sample by its
// radius alone (DensitySampler::signFromRadius: solid inside one sphere,
// empty outside another). r^2 = x^2 + y^2 + z^2, summed in double from the
// floats of the sample positions, grows with each |coordinate| and its
// rounding is monotone, so a brick's least and largest r^2 are at its
// samples nearest to and furthest from the centre on each axis. When both
// give the same settled sign, every sample of the brick has it, no cube is
// cut, and the brick holds no triangle. Cost: O(1) a brick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "marching/CubeBox.h"
#include "marching/DensitySampler.h"

class MarchingCubes;

struct BrickCoords {
    int32_t x, y, z;
    bool operator==(const BrickCoords& other) const = default;
};

class BrickLattice {
public:
    BrickLattice(int32_t gridDetail, int32_t brickCells);

    int32_t gridDetail() const { return n; }
    int32_t brickCells() const { return cells; }
    int32_t bricksPerAxis() const { return perAxis; }
    int64_t brickCount() const { return int64_t{perAxis} * perAxis * perAxis; }
    CubeBox box(const BrickCoords& brick) const;
    bool contains(const BrickCoords& brick) const;

private:
    int32_t n;
    int32_t cells;
    int32_t perAxis;
};

// The radius bounds of one planet over the bricks of a lattice.
class BrickBounds {
public:
    BrickBounds(const MarchingCubes& planet, const BrickLattice& lattice);

    // True when the radius bounds alone prove that no cube of the brick is cut.
    bool provenEmpty(const BrickCoords& brick) const;
    // The brick's estimated work: its cubes, weighted by the share of its
    // samples (probed on a coarse lattice) whose sign the radius cannot settle.
    double estimatedCost(const BrickCoords& brick) const;

private:
    const MarchingCubes& planet;
    BrickLattice lattice;
    DensitySampler sampler;
    // per brick coordinate (the same on every axis): the least and largest
    // square of its samples' positions
    std::vector<double> least, largest;
};

// "X-Y-Z", the brick's name in file names and messages.
std::string brickName(const BrickCoords& brick);
