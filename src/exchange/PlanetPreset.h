// Presets: a planet's parameter set as a flat JSON object of member names to
// numbers, booleans or three-number arrays, with the format "version" and the
// "generator" it was made for:
//
//   {"version": 2, "generator": "marching-cubes", "gridDetail": 200, "grassCol": [19, 118, 0], ...}
//
// Colours are 0 to 255 per component, as the panels show them. Version 1
// files, which held colours as 0 to 1, are still read as such.
//
// Reading is all or nothing: every key, type and range is checked before a
// single value reaches the settings, so a bad file changes nothing.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/PlanetParameters.h"

constexpr int presetFormatVersion = 2;
constexpr int oldestPresetVersion = 1; // colours 0 to 1

// A preset whose form has been checked: known keys, values of the right type.
struct Preset {
    bool unitColours = false;                                               // version 1: colours 0 to 1
    bool hasGenerator = false;                                              // the file named its generator
    GeneratorKind generator = GeneratorKind::MarchingCubes;                 // valid when hasGenerator
    std::vector<std::pair<const PlanetParameter*, ParameterValue>> entries; // in file order
};

// Parses preset text. False with a message on text that is not JSON (with
// the line and column), nested deeper than a preset can be, with a key given
// twice, a missing or unsupported "version", an unknown generator or key, or
// a value of the wrong type or one that does not fit its type. Whatever the
// message quotes from the text is escaped and cut (printableExcerpt).
bool parsePreset(std::string_view text, Preset& preset, std::string& error);

enum class PresetFileStatus {
    Loaded,     // read and parsed
    Unreadable, // cannot be opened or read, or is not a regular file: a failure of the world
    Invalid,    // read, but too large or not a valid preset: bad input
};
// Reads a regular file of at most 1 MiB (opened without blocking, so a FIFO
// is refused at once, as are devices and directories) and parses it. The
// message starts with the path.
PresetFileStatus loadPresetFile(const std::string& path, Preset& preset, std::string& error);
// loadPresetFile, true when Loaded.
bool readPresetFile(const std::string& path, Preset& preset, std::string& error);

// Checks every entry against the settings' generator (it must be the
// preset's, and every value within that generator's ranges), then writes
// them all. Keys the preset leaves out keep their values. The settings are
// unchanged when it returns false.
bool applyPreset(const Preset& preset, PlanetSettings& settings, std::string& error);

// The settings as preset text: version, generator, then every parameter of
// that generator in table order, each float written in its shortest exact form.
std::string presetText(const PlanetSettings& settings);
// Whether every value of the settings could be saved and loaded again: each
// finite and within its range. False with a message naming the first that is not.
bool presetWritable(const PlanetSettings& settings, std::string& error);

// Writes presetText through an AtomicFile. Refuses, writing nothing, when a
// value is not finite or outside its range: such a preset could never be
// loaded again.
bool writePresetFile(const std::string& path, const PlanetSettings& settings, std::string& error);
