// The marching-cubes parameter sets a designer reaches first: mountains of
// each roughness, height, detail and power, caves with and without them, many
// layers and rough base shapes. Benchmarks time the fast build against the
// straightforward one over this table, and the tests hold the two to the same
// bytes over it.
#pragma once

#include <span>
#include <string>

class MarchingCubes;

struct DesignerSet {
    const char* name;
    const char* assignments; // "name=value" pairs separated by spaces, as veltrane-bake --set takes them
};

std::span<const DesignerSet> designerSets();

// Writes the set's values into planet (every other value is left as it is);
// false with a message when an assignment is refused.
bool applyDesignerSet(const DesignerSet& set, MarchingCubes& planet, std::string& error);
