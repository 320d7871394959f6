// The two planet generators. A planet answers which one it is through
// Planet::kind; nothing else asks.
#pragma once

enum class GeneratorKind { MarchingCubes, Sphere };
