// Whole parameter sets compared and made: which parameters shape the mesh
// (so a change of them needs a rebuild), equality of two sets, and the
// defaults of each generator. Pure CPU; the app's rebuild gate and undo
// history and the File window's preset loading build on it.
#pragma once

#include "params/PlanetParameters.h"

// False for the values that only reach the shader every frame (radius,
// colouring heights and blends, colours); true for every value a rebuild reads.
bool shapesMesh(const PlanetParameter& parameter);

// Every value of the generator's parameters equal (floats compared exactly).
bool sameValues(const PlanetSettings& a, const PlanetSettings& b);
// The values that shape the mesh equal: two sets that give the same mesh.
bool sameShape(const PlanetSettings& a, const PlanetSettings& b);

// A newly constructed generator's parameter set.
PlanetSettings defaultSettings(GeneratorKind kind);
