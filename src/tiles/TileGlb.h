// A tile's content as a glTF 2.0 binary. Plain: the export's own .glb writer
// (float positions, normals and colours, 32-bit indices). Compressed:
// positions as 16-bit integers on the tileset's shared grid (the node scales
// them back by the grid step; KHR_mesh_quantization), normals as normalised
// bytes, colours as linear normalised bytes, each buffer encoded by
// meshoptimizer's vertex and index codecs (EXT_meshopt_compression).
#pragma once

#include <cstdint>
#include <string>

#include "tiles/TileMesh.h"

struct TileContentFormat {
    bool plain = false;            // float attributes, nothing encoded
    float quantisationStep = 0.0f; // compressed: the position grid's step, a power of two
};

// Writes the mesh to path (atomically). False with a message on failure.
bool writeTileContent(const std::string& path, const TileMesh& mesh, const TileContentFormat& format,
                      std::string& error);

// A compressed tile's integer position along one axis.
int32_t quantisedCoordinate(float coordinate, float step);
