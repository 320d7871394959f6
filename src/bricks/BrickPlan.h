// The plan of a bricked bake, kept in DIR/manifest.json (README.md): the
// parameters and their hash, the lattice, the bricks the surface may cross
// with their estimated work, and the runs of bricks proven empty. Every task
// and the merge read the plan, so they all build the same planet.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bricks/BrickLattice.h"
#include "params/PlanetParameters.h"

class MarchingCubes;

constexpr int32_t defaultBrickCells = 256;

struct BrickPlan {
    std::string parametersText; // the preset text of the parameters
    uint64_t parametersHash = 0;
    int32_t gridDetail = 0;
    int32_t brickCells = 0;
    struct Entry {
        BrickCoords brick;
        double cost;
    };
    std::vector<Entry> bricks;                     // to build, X outermost, then Y, then Z
    std::vector<std::array<int32_t, 4>> emptyRuns; // X, Y, Zfrom, Zto (inclusive): proven empty
    int64_t emptyCount = 0;

    BrickLattice lattice() const { return BrickLattice(gridDetail, brickCells); }
};

// The plan of a marching-cubes planet with these settings.
bool makeBrickPlan(const PlanetSettings& settings, int32_t brickCells, BrickPlan& plan, std::string& error);
std::string manifestText(const BrickPlan& plan);
// Reads DIR/manifest.json; checks that its parameters are a valid preset
// with the hash it names. The message names the file.
bool readManifest(const std::string& directory, BrickPlan& plan, std::string& error);
// Applies the plan's parameters to a marching-cubes generator.
bool applyPlanParameters(const BrickPlan& plan, MarchingCubes& planet, std::string& error);
// The hash of a parameter set, as the plan names it.
uint64_t parametersHashOf(const PlanetSettings& settings);

std::string manifestPath(const std::string& directory);
std::string bricksFolder(const std::string& directory);
std::string brickFilePath(const std::string& directory, const BrickCoords& brick);
std::string brickRecordPath(const std::string& directory, const BrickCoords& brick);
std::string brickFailurePath(const std::string& directory, const BrickCoords& brick);
