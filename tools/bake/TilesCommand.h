// --tiles: the built marching-cubes mesh cut into bricks of the lattice and
// written as a 3D Tiles tileset (src/tiles), on one machine; and `tiles DIR`,
// the same from a folder of baked bricks (the reduce step after the brick tasks).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class MarchingCubes;
class Planet;
struct BrickPlan;

struct TilesRequest {
    std::string folder;      // the tileset's folder (created when missing)
    bool plain = false;      // float attributes, no compression
    int32_t brickCells = 64; // cubes per brick edge
    bool report = true;      // a summary line per level on the error stream
};

struct TilesWritten {
    size_t leafVertices = 0;
    size_t leafTriangles = 0;
};

// Whether the folder can take a tileset: creates it when missing. False with a message.
bool checkTilesFolder(const std::string& folder, std::string& error);

// Writes the tileset of the planet's mesh (which must be the marching-cubes
// generator's). False with a message on any failure.
bool writePlanetTiles(const Planet& planet, const TilesRequest& request, std::ostream& err,
                      TilesWritten& written, std::string& error);

// The tileset of a folder of baked bricks (`veltrane-bake tiles DIR -o OUT`):
// each brick is read, coloured and added as a leaf in turn, so memory is that
// of one brick plus the tiles being joined. planet carries the plan's
// parameters (for the colours). False with a message naming a missing or
// damaged brick.
bool writeBrickTiles(const std::string& directory, const BrickPlan& plan, const MarchingCubes& planet,
                     const TilesRequest& request, std::ostream& err, TilesWritten& written,
                     std::string& error);
