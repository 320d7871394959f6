// One brick's file: its mesh as the brick's build made it, the parameters
// hash it was built for, and a hash of the whole file. The layout is in
// README.md. Written through an AtomicFile, so a file is whole or absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bricks/BrickLattice.h"
#include "marching/CubeBox.h"
#include "mesh/Vertex.h"

struct BrickData {
    uint64_t parametersHash = 0;
    BrickCoords brick{0, 0, 0};
    CubeBox box{};
    BoxMesh mesh;
};

// Writes the brick to path; contentHash gets the hash stored at its end.
bool writeBrickFile(const std::string& path, const BrickData& data, uint64_t& contentHash,
                    std::string& error);

enum class BrickFileStatus {
    Read,
    Missing, // no such file
    Damaged, // cannot be read, too short, not a brick, or its hash does not match its bytes
};
// Reads and checks a whole brick file. The message names the path.
BrickFileStatus readBrickFile(const std::string& path, BrickData& data, uint64_t& contentHash,
                              std::string& error);

// One brick for other tools (tiles, viewers): its vertices as Vertex records
// (colour and the rest as the single build makes them; normals summed from
// the brick's own triangles and normalised: exact inside the brick, partial
// where a vertex also has triangles in a neighbouring brick), its indices
// into them, and its brick coordinates. False with a message naming the path
// when the file is missing or damaged.
bool readBrickMesh(const std::string& path, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices,
                   BrickCoords& brick, std::string& error);
