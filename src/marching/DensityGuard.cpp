// What a marching-cubes build reports besides its vertex count: how many
// density samples were not finite numbers (see FiniteDensity.h) and whether
// the surface came out empty.

#include "marching/MarchingCubes.h"
#include "output/LibraryLog.h"

void MarchingCubes::reportBuildProblems() const {
    if (nonFiniteSamples > 0) {
        libraryLine("Density: " + std::to_string(nonFiniteSamples) +
                    " samples were not finite numbers (NaN is taken as empty space, an infinity as the "
                    "largest finite value); the parameters push the terrain past what a float holds.");
    }
    if (indices.empty()) {
        libraryLine("The mesh is empty: with these parameters no surface crosses the grid.");
    }
}
