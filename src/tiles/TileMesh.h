// A tile's mesh while the tileset is built: attributes per vertex and a
// triangle list. Between levels it waits in a work file of its own, so a
// parent reads its children's meshes and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "tiles/LeafBrick.h"

struct TileMesh {
    std::vector<glm::vec3> positions; // mesh space, the planet's centre at the origin
    std::vector<glm::vec3> normals;   // unit
    std::vector<glm::vec3> colours;   // display colour (sRGB 0..1)
    std::vector<uint32_t> indices;    // triangle list
};

// A brick's mesh as a tile's: its vertices' position, normal and colour.
TileMesh tileMeshOf(const LeafBrick& brick);

// Raw little-endian arrays with their counts; false with a message naming the path.
bool writeTileMesh(const std::string& path, const TileMesh& mesh, std::string& error);
bool readTileMesh(const std::string& path, TileMesh& mesh, std::string& error);
