// Presets: a planet's parameter set as a flat JSON object of member names to
// numbers, booleans or three-number arrays, with the format "version" and the
// "generator" it was made for:
//
//   {"version": 1, "generator": "marching-cubes", "gridDetail": 200, "noiseOffset": [0, 0, 0], ...}
//
// Reading is all or nothing: every key, type and range is checked before a
// single value reaches the settings, so a bad file changes nothing.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "planet/PlanetParameters.h"

constexpr int presetFormatVersion = 1;

// A preset whose form has been checked: known keys, values of the right type.
struct Preset {
    bool hasGenerator = false;                                              // the file named its generator
    GeneratorKind generator = GeneratorKind::MarchingCubes;                 // valid when hasGenerator
    std::vector<std::pair<const PlanetParameter*, ParameterValue>> entries; // in file order
};

// Parses preset text. False with a message on text that is not JSON (with
// the line and column), on a missing or unsupported "version", an unknown
// generator or key, or a value of the wrong type.
bool parsePreset(std::string_view text, Preset& preset, std::string& error);
// Reads and parses a file; the message starts with the path.
bool readPresetFile(const std::string& path, Preset& preset, std::string& error);

// Checks every entry against the settings' generator (it must be the
// preset's, and every value within that generator's ranges), then writes
// them all. Keys the preset leaves out keep their values. The settings are
// unchanged when it returns false.
bool applyPreset(const Preset& preset, PlanetSettings& settings, std::string& error);

// The settings as preset text: version, generator, then every parameter of
// that generator in table order, each float written in its shortest exact form.
std::string presetText(const PlanetSettings& settings);
// Writes presetText to a temporary file beside path, then renames it over path.
bool writePresetFile(const std::string& path, const PlanetSettings& settings, std::string& error);
