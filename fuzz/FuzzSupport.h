// Shared checks of the fuzz targets. A failed check aborts with its reason,
// which libFuzzer reports as a crash and saves the input that caused it.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exchange/PlanetPreset.h"
#include "marching/MarchingCubes.h"
#include "params/PlanetParameters.h"
#include "sphere/Planet.h"

namespace fuzzsupport {

// Longest message a refusal may print: the parser cuts what it quotes.
constexpr size_t longestMessage = 1024;

inline void require(bool condition, const char* reason) {
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", reason);
        std::abort();
    }
}

// Messages reach a terminal and the window: printable ASCII only, and short.
inline void requirePrintable(const std::string& message) {
    require(!message.empty(), "a refusal without a message");
    require(message.size() <= longestMessage, "a message longer than 1024 bytes");
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        require(byte >= 0x20 && byte < 0x7f, "a message with a control or non-ASCII byte");
    }
}

inline void requireFinite(const PlanetSettings& settings) {
    for (const PlanetParameter& parameter : planetParameters()) {
        if (!appliesTo(parameter, settings.generator)) {
            continue;
        }
        std::string error;
        require(checkParameterValue(parameter, settings.generator, settings.valueOf(parameter), error),
                "an accepted value is outside its range or not finite");
    }
}

// The defaults of each generator, captured once. The generators are never
// destroyed: their destructors would delete GL objects, and a fuzzer has no
// GL context.
inline const PlanetSettings& defaultSettings(GeneratorKind kind) {
    // held by static pointers, so the leak checker sees them as still in use
    static const MarchingCubes* const marchingCubesPlanet =
        new MarchingCubes(MarchingCubes::InitialBuild::Deferred);
    static const Planet* const spherePlanet = new Planet();
    static const PlanetSettings marchingCubes = captureSettings(*marchingCubesPlanet);
    static const PlanetSettings sphere = captureSettings(*spherePlanet);
    return kind == GeneratorKind::MarchingCubes ? marchingCubes : sphere;
}

} // namespace fuzzsupport
