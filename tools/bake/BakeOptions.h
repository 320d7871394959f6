// The bake tool's command line: what to generate, with which parameters, and
// what to write. Parsing checks the form of every option; the parameter
// values themselves are checked when they are applied (Bake.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exchange/MeshExport.h"
#include "params/PlanetParameters.h"

// Exit codes of the tool.
enum BakeExit : int {
    bakeDone = 0,      // everything asked for was written
    bakeFailed = 1,    // a runtime failure: I/O, memory, no GL context
    bakeBadUsage = 2,  // bad options or bad input; nothing was written
    bakeEmptyMesh = 3, // the parameters give no surface at all; nothing was written
    bakeNotFinite = 4, // a value to be written is not a finite number; nothing was written
};

struct BakeOptions {
    GeneratorKind generator = GeneratorKind::MarchingCubes;
    bool generatorGiven = false;       // --generator was on the command line
    std::string presetPath;            // --preset, empty if none
    std::vector<std::string> settings; // --set NAME=VALUE, in order
    std::optional<uint32_t> seed;      // --seed: the three noise offsets, after the preset, before --set
    int64_t erodeBatches = 0;          // --erode; the whole budget when erodeAll
    bool erodeAll = false;
    std::string outputPath; // -o, empty if none
    MeshFormat outputFormat = MeshFormat::Glb;
    bool raw = false;          // --raw: the mesh exactly as generated, no cleaning, reordering or levels
    int32_t lodLevels = 1;     // --lod: levels of detail, the full mesh included (levels in files beside it)
    std::string heightmapPath; // --heightmap, empty if none
    std::string pngPath;       // --png, empty if none
    int pngWidth = 1900;       // --size
    int pngHeight = 1000;
    std::string savePresetPath;  // --save-preset, empty if none
    std::string shaderDirectory; // --shaders; empty: ./Resources/Shaders, else the source tree's
    size_t maxVertices = 0;  // --max-vertices: a marching-cubes mesh's vertex budget; 0: what memory holds
    bool quiet = false;      // --quiet: no progress on stderr
    bool statsJson = false;  // --stats-json: summary as one JSON object
    std::string tilesPath;   // --tiles: a 3D Tiles tileset into this folder, empty if none
    bool plainTiles = false; // --plain: tiles with float attributes, no compression
    int32_t brickCells = 64; // --brick-cells: cubes per brick edge (a leaf tile each)
};

// Parses the arguments (without the program name). Returns the exit code to
// end with when the run is already over (help, parameter list, bad usage,
// each with its text written), or nothing when the bake should go on.
std::optional<int> parseBakeOptions(const std::vector<std::string>& args, BakeOptions& options,
                                    std::ostream& out, std::ostream& err);
